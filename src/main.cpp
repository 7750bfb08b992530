// korvix: a terminal workspace.
#include <QApplication>

#include "ui/app_program.h"
#include "ui/parts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvix");
    korvix::install_tip_bubbles(&app);

    korvix::ProgramOptions options;
    options.handle_signals = true;
    korvix::Program program(std::move(options));
    program.start();
    return QApplication::exec();
}
