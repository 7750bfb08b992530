#!/usr/bin/perl
# relay.pl MARK [COPY]: passes its standard input on to its standard output as it comes, CR LF made
# LF, up to MARK and the line end after it; appends the same bytes to COPY when given. Used by
# relay.sh.
#
# It reads in large blocks and passes on whole lines, each in one write: the runner's standard
# output and error go to one reader (ctest), and a line that a program writes in two parts (Wine's
# cmd writes the text and then its line end) must not take another stream's line in between. An
# unfinished line is passed on once nothing more has come for a second, and at the end. Bytes pass
# as they are, whatever the locale: a Windows program's message in its code page is not text in
# the locale's character set. Exits 3 when nothing came before the mark, 0 otherwise (also when the
# input ends without it).
use strict;
use warnings;
use Errno qw(EINTR);

my ($mark, $copy_path) = @ARGV;
die "usage: relay.pl MARK [COPY]\n" unless defined $mark && length $mark;
$mark .= "\n";
binmode STDIN;
binmode STDOUT;
my $copy;
if (defined $copy_path && length $copy_path) {
    open($copy, '>>', $copy_path) or die "relay.pl: $copy_path: $!\n";
    binmode $copy;
}
$SIG{PIPE} = 'IGNORE';

my $quiet = 1.0;           # seconds without input before an unfinished line is passed on
my $longest = 1 << 16;     # an unfinished line this long is passed on at once

sub put {
    my ($fh, $data) = @_;
    my $done = 0;
    while ($done < length $data) {
        my $n = syswrite($fh, $data, length($data) - $done, $done);
        if (!defined $n) {
            next if $! == EINTR;
            return 0;
        }
        $done += $n;
    }
    return 1;
}

# A CR at the end of what is passed on is held until the next bytes tell whether an LF follows it.
my $held_cr = 0;
my $out_open = 1;

sub emit {
    my ($data) = @_;
    if ($held_cr && length $data) {
        $data = "\r" . $data unless substr($data, 0, 1) eq "\n";
        $held_cr = 0;
    }
    $data =~ s/\r\n/\n/g;
    if (length $data && substr($data, -1) eq "\r") {
        chop $data;
        $held_cr = 1;
    }
    return unless length $data;
    # A reader that went away leaves the copy to go on.
    $out_open = put(\*STDOUT, $data) if $out_open;
    put($copy, $data) if $copy;
}

my $pending = '';    # the unfinished line, as it came
my $before = 0;      # bytes that came before the mark

sub finish {
    emit($pending);
    if ($held_cr) {
        put(\*STDOUT, "\r") if $out_open;
        put($copy, "\r") if $copy;
    }
    exit($before > 0 ? 0 : 3);
}

# The mark is written at once and a read takes everything the pipe holds, so it comes in one
# block; the last bytes of the block before are kept all the same, to find one that does not.
my $keep = length($mark) - 1;
my $tail = '';
while (1) {
    if (length $pending) {
        my $ready = '';
        vec($ready, fileno(STDIN), 1) = 1;
        my $n = select($ready, undef, undef, $quiet);
        if ($n == 0) {
            emit($pending);
            $pending = '';
            next;
        }
        next if $n < 0 && $! == EINTR;
    }
    my $block;
    my $n = sysread(STDIN, $block, 1 << 20);
    if (!defined $n) {
        next if $! == EINTR;
        last;
    }
    last if $n == 0;
    my $at = index($tail . $block, $mark);
    if ($at >= 0) {
        my $mine = $at - length $tail;
        $before += $mine;
        if ($mine >= 0) {
            $pending .= substr($block, 0, $mine);
        } else {
            # The mark began in the block before: what of it is still unfinished is not passed on.
            $pending = substr($pending, 0, length($pending) + $mine > 0 ? length($pending) + $mine : 0);
        }
        finish();
    }
    $before += $n;
    $pending .= $block;
    my $end = rindex($pending, "\n");
    if ($end >= 0) {
        emit(substr($pending, 0, $end + 1));
        $pending = substr($pending, $end + 1);
    }
    if (length $pending >= $longest) {
        emit($pending);
        $pending = '';
    }
    if ($n >= $keep) {
        $tail = substr($block, -$keep);
    } else {
        $tail .= $block;
        $tail = substr($tail, length($tail) - $keep) if length($tail) > $keep;
    }
}
finish();
