// korvix: a terminal workspace.
#include <QApplication>
#include <QFont>
#include <QString>

#include "platform/process.h"
#include "ui/app_program.h"
#include "ui/kit/parts.h"
#include "ui/qt_messages.h"
#include "ui/terminal_launcher.h"
#include "updater/http.h"

int main(int argc, char** argv) {
    // Before any thread: a save past `ulimit -f` or a write to a closed pipe must fail with its
    // line, not end the program with the session unsaved.
    korvix::platform::ignore_write_failure_signals();
    // The network library's global set-up must precede every thread.
    korvix::updater::init_network();
    korvix::install_qt_message_handler();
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
