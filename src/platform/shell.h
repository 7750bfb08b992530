#pragma once
// The platform's part of choosing a shell.
#include <string>

namespace korvix::platform {

// The shell started when the setting is empty: the user's login shell on POSIX ($SHELL when it
// names an executable file, else the password entry, else /bin/sh); "powershell.exe" on Windows.
std::string default_shell();

// Whether the file-system metadata of the path can be read (a file or a folder).
bool path_metadata_readable(const std::string& path);

}  // namespace korvix::platform
