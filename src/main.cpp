// korvix: a terminal workspace.
#include <QApplication>
#include <QString>

#include "ui/app_program.h"
#include "ui/kit/parts.h"
#include "ui/terminal_launcher.h"
#include "updater/http.h"

namespace {

QtMessageHandler qt_default_handler = nullptr;

// Shaping text in scripts the fonts do not cover makes Qt warn once per font and script; a
// terminal showing arbitrary output would fill standard error with it.
void quiet_font_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.trimmed().startsWith(QLatin1String("OpenType support missing for"))) return;
    if (qt_default_handler) qt_default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // The network library's global set-up must precede every thread.
    korvix::updater::init_network();
    qt_default_handler = qInstallMessageHandler(quiet_font_warnings);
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
