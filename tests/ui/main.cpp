// Widget tests need a QApplication; ctest runs them with QT_QPA_PLATFORM=offscreen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home folder of the run's own: the program starts a shell there when nothing else names a
    // folder, and says so in a line when it cannot enter it (a package builder's HOME that does not
    // exist). The tests expect only the lines they cause, and touch nothing of the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        fprintf(stderr, "cannot make a temporary home folder: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    // Qt's runtime folder, which it would otherwise make in /tmp and leave there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = (home.path() + "/run").toLocal8Bit();
        ::mkdir(runtime.constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
