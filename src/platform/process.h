#pragma once
// Process-wide settings that starting child programs relies on.

namespace korvix::platform {

// Writes to a closed pipe or socket then fail with EPIPE instead of ending the program. Children
// get the default disposition back before exec. Safe to call more than once.
void ignore_broken_pipe_signal();

}  // namespace korvix::platform
