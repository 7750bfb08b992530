#include "ui/qt_messages.h"

#include <QString>

#include "state/system_ports.h"

namespace korvix {
namespace {

// Warnings about nothing the user can act on stay off standard error:
// - shaping text in scripts the fonts do not cover makes Qt warn once per font and script, and a
//   terminal showing arbitrary output would fill standard error with it;
// - a session without XDG_RUNTIME_DIR (a console login, su, ssh -X) makes Qt say so at every start,
//   though it then uses a private folder of its own.
bool quiet_warning(const QString& message) {
    const QString text = message.trimmed();
    return text.startsWith(QLatin1String("OpenType support missing for")) ||
           text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

// Qt's texts quote names from outside (a runtime folder from the environment, a font's family, a
// file's name), so they are escaped as every other line is. Qt itself still ends the program after
// a fatal message.
void write_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && quiet_warning(message)) return;
    const QString line = qFormatLogMessage(type, context, message);
    if (line.isNull()) return;  // a message pattern that leaves this kind of message out
    StderrSink().line(line.toStdString());
}

}  // namespace

QtMessageHandler install_qt_message_handler() { return qInstallMessageHandler(write_qt_message); }

}  // namespace korvix
