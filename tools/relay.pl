#!/usr/bin/perl
# relay.pl MARK [COPY]: passes its standard input on to its standard output as it comes, a block
# at a time, CR LF made LF, up to MARK and the line end after it; appends the same bytes to COPY
# when given. Bytes pass as they are, whatever the locale: a Windows program's message in its code
# page is not text in the locale's character set. Exits 3 when nothing came before the mark, 0
# otherwise (also when the input ends without it). Used by relay.sh.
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

# A CR at the end of a block is held until the next block tells whether an LF follows it; it is
# passed on at the end whatever comes.
my $held_cr = 0;
my $out_open = 1;

sub pass {
    my ($data) = @_;
    if ($held_cr) {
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

sub finish {
    my ($status) = @_;
    if ($held_cr) {
        $held_cr = 0;
        put(\*STDOUT, "\r") if $out_open;
        put($copy, "\r") if $copy;
    }
    exit $status;
}

$SIG{PIPE} = 'IGNORE';
# The mark is written at once and a read takes everything the pipe holds, so it comes in one
# block; the last bytes of the block before are kept all the same, to find one that does not.
my $keep = length($mark) - 1;
my $tail = '';
my $before = 0;
while (1) {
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
        pass(substr($block, 0, $mine)) if $mine > 0;
        finish($before > 0 ? 0 : 3);
    }
    $before += $n;
    pass($block);
    if ($n >= $keep) {
        $tail = substr($block, -$keep);
    } else {
        $tail .= $block;
        $tail = substr($tail, length($tail) - $keep) if length($tail) > $keep;
    }
}
finish($before > 0 ? 0 : 3);
