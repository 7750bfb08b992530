#pragma once
// Process-wide settings that writing files and starting child programs rely on.

namespace korvix::platform {

// Writes to a closed pipe or socket, and writes past the file-size limit (`ulimit -f`), then fail
// with EPIPE or EFBIG, which the caller reports, instead of ending the program with SIGPIPE or
// SIGXFSZ. Children get the default dispositions back before exec (SIGXFSZ is caught, so even
// programs started by others do). Safe to call more than once.
void ignore_write_failure_signals();

}  // namespace korvix::platform
