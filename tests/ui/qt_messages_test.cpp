// Qt's own messages reach standard error through the program's handler.
#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QString>

#include "ui/qt_messages.h"

namespace korvix {
namespace {

Q_LOGGING_CATEGORY(lcSample, "qt.sample")

// Each message comes out as one line, control characters escaped as in the program's own lines,
// with Qt's category in front as Qt writes it.
TEST(QtMessages, ComeOutEscapedOneLineEach) {
    // The runtime folder as Qt reads it from the environment: ESC, BEL, CR, a C1 control in UTF-8,
    // and bytes that are not UTF-8 (Qt decodes each to U+FFFD).
    const QString runtime =
        QFile::decodeName(QByteArray("/tmp/run\x1b]0;owned\x07\r\xc2\x9b"
                                     "2J\x9b\xff"));
    const QtMessageHandler before = install_qt_message_handler();
    ::testing::internal::CaptureStderr();
    qWarning("QStandardPaths: wrong permissions on runtime directory %ls, 0755 instead of 0700",
             qUtf16Printable(runtime));
    qWarning("two\nlines\tand a NUL %c here", 0);
    qCWarning(lcSample, "from a category \x1b[2J");
    qCritical("critical\r");
    qInfo("info\x7f");
    qWarning("OpenType support missing for \"Sans\", script 11");
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-x'");
    const std::string out = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(before);

    EXPECT_EQ(out,
              "QStandardPaths: wrong permissions on runtime directory "
              "/tmp/run\\u001b]0;owned\\u0007\\r\\u009b2J\xef\xbf\xbd\xef\xbf\xbd, 0755 instead of 0700\n"
              "two\\nlines\\tand a NUL \\u0000 here\n"
              "qt.sample: from a category \\u001b[2J\n"
              "critical\\r\n"
              "info\\u007f\n");
}

}  // namespace
}  // namespace korvix
