// korvix: a terminal workspace.
#include <QApplication>
#include <QString>

#include "ui/app_program.h"
#include "ui/kit/parts.h"
#include "ui/terminal_launcher.h"
#include "updater/http.h"

namespace {

QtMessageHandler qt_default_handler = nullptr;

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

void quiet_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && quiet_warning(message)) return;
    if (qt_default_handler) qt_default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // The network library's global set-up must precede every thread.
    korvix::updater::init_network();
    qt_default_handler = qInstallMessageHandler(quiet_warnings);
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvix");
    korvix::install_tip_bubbles(&app);

    korvix::ProgramOptions options;
    options.handle_signals = true;
    options.start_terminal = korvix::terminal_starter();
    korvix::Program program(std::move(options));
    program.start();
    return QApplication::exec();
}
