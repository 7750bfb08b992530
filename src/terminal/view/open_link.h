#pragma once
// Opening a link from terminal output with the desktop: only through a decision of
// decide_link_open (terminal/links.h), never through a shell.
#include <string_view>

#include "terminal/links.h"

namespace korvix {

// Carries out a decision. Returns whether the desktop was asked to open something.
bool perform_link_open(const LinkOpenDecision& decision);

// Decides on the real file system, then carries it out.
bool open_link(std::string_view url);

}  // namespace korvix
