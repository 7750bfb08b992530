#pragma once
// Qt's own messages on standard error.
#include <QtGlobal>

namespace korvix {

// Sends every message of Qt to standard error as one line escaped like the program's own lines,
// in Qt's format (its category, or QT_MESSAGE_PATTERN), and keeps the ones about nothing the user
// can act on off it. Called before the application object is made, so no message of Qt escapes
// it. Gives the handler it replaced.
QtMessageHandler install_qt_message_handler();

}  // namespace korvix
