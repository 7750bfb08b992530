#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

#include "terminal/view/open_link.h"

namespace korvix {

Desktop system_desktop() {
    Desktop d;
    d.reveal_folder = [](const std::string& folder) {
        // Only an existing absolute folder, turned into a file URL, never parsed as an address.
        return perform_link_open(LinkOpenDecision{LinkOpenKind::RevealFolder, folder});
    };
    d.open_product_page = [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductWebPage))); };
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
            // Characters that do not convert become U+FFFD.
            answer(path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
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
    if (!desktop.open_product_page) desktop.open_product_page = std::move(real.open_product_page);
    if (!desktop.choose_folder) desktop.choose_folder = std::move(real.choose_folder);
    return desktop;
}

}  // namespace korvix
