// The desktop's real "Show in folder" and fixed-link opener, with Qt's URL handlers catching what
// would reach the file manager or the browser.
#include "ui/system_desktop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <fstream>
#include <vector>

namespace korvix {
namespace {

// Stands in for the file manager and browser: each URL that Qt hands to a registered handler is
// recorded here instead of opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every scheme the tests could produce is caught, including ones that must be refused, so
        // a wrongly admitted link shows up as an extra recorded URL.
        for (const char* scheme : {"file", "https", "http", "mailto", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        ASSERT_TRUE(dir.isValid());
    }
    // The handlers are removed before catcher is destroyed, so no later code routes a URL to a
    // dead object.
    void TearDown() override {
        for (const char* scheme : {"file", "https", "http", "mailto", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    UrlCatcher catcher;
    QTemporaryDir dir;
    Desktop desktop = system_desktop();
};

TEST_F(DesktopTest, ShowInFolderOpensOnlyAnExistingAbsoluteFolder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // When FileManager1 is on the session bus, the reveal would show the file itself, so the
    // folder URLs expected below would not arrive.
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager on the session bus would show the file itself";

    const std::string store = path("korvix-native.json");
    // No store yet: its folder.
    EXPECT_TRUE(desktop.reveal_file(store));
    std::ofstream(store) << "{}";
    // The store: its folder, never the file itself.
    EXPECT_TRUE(desktop.reveal_file(store));
    // Both calls, before and after the file exists, opened the same URL: the temporary folder.
    ASSERT_EQ(catcher.urls.size(), 2u);
    for (const QUrl& url : catcher.urls) EXPECT_EQ(url, QUrl::fromLocalFile(dir.path()));

    // A missing parent folder and a relative path both fail and open nothing.
    EXPECT_FALSE(desktop.reveal_file(path("gone/korvix-native.json")));
    EXPECT_FALSE(desktop.reveal_file("korvix/korvix-native.json"));
    EXPECT_EQ(catcher.urls.size(), 2u);
}

TEST_F(DesktopTest, OpenLinkAdmitsOnlyWebAndMailAddresses) {
    desktop.open_link("https://korvix.example/");
    desktop.open_link("mailto:hello@korvix.example");
    desktop.open_link("javascript:alert(1)");
    // A file URL and a web URL with no host are both refused, leaving only the https and mailto
    // links recorded.
    desktop.open_link(std::string("file://") + path(""));
    desktop.open_link("https://");
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[0], QUrl("https://korvix.example/"));
    EXPECT_EQ(catcher.urls[1], QUrl("mailto:hello@korvix.example"));
}

}  // namespace
}  // namespace korvix

#include "desktop_test.moc"
