// korvix: a terminal workspace.
#include <QApplication>
#include <QFont>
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
#ifdef Q_OS_WIN
    // Windows' interface font by name. Qt's default there is the dialog alias "MS Shell Dlg 2",
    // which only the system's own font mapping resolves; where none of the names exists Qt takes
    // the first family it knows, a serif one under Wine. The later names are for Wine, which
    // offers the host's fonts.
    QFont ui_font = QApplication::font();
    ui_font.setFamilies(
        {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    QApplication::setFont(ui_font);
#endif
    korvix::install_tip_bubbles(&app);

    korvix::ProgramOptions options;
    options.handle_signals = true;
    options.start_terminal = korvix::terminal_starter();
    korvix::Program program(std::move(options));
    program.start();
#ifdef Q_OS_WIN
    // Menus take the system's menu font by class, set again when the program installs its style:
    // they get the same names once that is done.
    for (const char* menu_class : {"QMenuBar", "QMenu"}) {
        QFont f = QApplication::font(menu_class);
        f.setFamilies(ui_font.families());
        QApplication::setFont(f, menu_class);
    }
#endif
    return QApplication::exec();
}
