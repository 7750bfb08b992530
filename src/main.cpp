// korvix: a terminal workspace.
#include <QApplication>

#include "ui/app_program.h"
#include "ui/parts.h"
#include "ui/terminal_launcher.h"

int main(int argc, char** argv) {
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
