#include "ui/system_desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#elif defined(Q_OS_WIN)
#include <QProcess>
#endif

#include "terminal/view/open_link.h"
#include "util/fs_path.h"
#include "viewmodel/settings_page.h"

namespace korvix {

namespace {

PathKind path_kind(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path_from_utf8(path), ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return PathKind::Missing;
    if (status.type() == std::filesystem::file_type::directory) return PathKind::Folder;
    if (status.type() == std::filesystem::file_type::regular) return PathKind::File;
    return PathKind::Other;
}

// Asks the file manager to show the file selected in its folder: the one on the session bus on
// Linux, Explorer on Windows.
bool show_item_selected(const std::string& path) {
#if defined(Q_OS_WIN)
    // Explorer reads "/select,<path>" itself rather than as separate arguments, so the command line
    // is written as it expects; a Windows path cannot hold a quotation mark.
    const QString native = QDir::toNativeSeparators(QString::fromStdString(path));
    if (native.contains(QLatin1Char('"'))) return false;
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"") + native + QLatin1Char('"'));
    return explorer.startDetached();
#elif defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.interface()->isServiceRegistered(service)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    // The path becomes a file URL; its text is never read as an address.
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    return bus.send(call);
#else
    (void)path;
    return false;
#endif
}

bool reveal_file(const std::string& path) {
    const auto target = store_reveal_target(path, path_kind);
    if (!target) return false;
    if (target->select_file && show_item_selected(target->path)) return true;
    const std::string folder = target->select_file ? parent_folder(target->path) : target->path;
    // Only an existing absolute folder, turned into a file URL; the file itself is never opened.
    return perform_link_open(LinkOpenDecision{LinkOpenKind::RevealFolder, folder});
}

}  // namespace

Desktop system_desktop() {
    Desktop d;
    d.reveal_folder = [](const std::string& folder) {
        // Only an existing absolute folder, turned into a file URL, never parsed as an address.
        return perform_link_open(LinkOpenDecision{LinkOpenKind::RevealFolder, folder});
    };
    d.reveal_file = reveal_file;
    d.open_product_page = [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductWebPage))); };
    d.open_link = [](std::string_view url) {
        // Fixed addresses, still through the opener that admits only web and mail links.
        perform_link_open(LinkOpenDecision{LinkOpenKind::OpenUrl, std::string(url)});
    };
    d.choose_folder = [](QWidget* parent, const QString& prompt,
                         std::function<void(std::optional<std::string>)> answer) {
        // open(), not exec(): no nested event loop. The dialog dies with its parent window.
        auto* dialog = new QFileDialog(parent, prompt);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        auto done = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer, done](const QString& path) {
            if (*done) return;
            *done = true;
            // Characters that do not convert become U+FFFD. The dialog answers with forward slashes
            // on Windows too; the folder is shown and handed to shells as the system writes it.
            answer(path.isEmpty() ? std::nullopt
                                  : std::optional<std::string>(QDir::toNativeSeparators(path).toStdString()));
        });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer, done] {
            if (*done) return;
            *done = true;
            answer(std::nullopt);
        });
        dialog->open();
    };
    return d;
}

Desktop complete_desktop(Desktop desktop) {
    Desktop real = system_desktop();
    if (!desktop.reveal_folder) desktop.reveal_folder = std::move(real.reveal_folder);
    if (!desktop.reveal_file) desktop.reveal_file = std::move(real.reveal_file);
    if (!desktop.open_product_page) desktop.open_product_page = std::move(real.open_product_page);
    if (!desktop.open_link) desktop.open_link = std::move(real.open_link);
    if (!desktop.choose_folder) desktop.choose_folder = std::move(real.choose_folder);
    return desktop;
}

}  // namespace korvix
