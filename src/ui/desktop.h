#pragma once
// What the workspace interface asks of the desktop: show a folder in the file manager, open the
// product's web page, ask for a folder. Tests replace each with a recorder.
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace korvix {

// The product's web page, opened by the brand mark. Never built from stored text.
inline constexpr char kProductWebPage[] = "https://korvix.dev/";

struct Desktop {
    // Shows an existing absolute folder in the file manager; anything else is refused (false).
    std::function<bool(const std::string& folder)> reveal_folder;
    // Opens the product's web page in the default browser.
    std::function<void()> open_product_page;
    // Asks for one folder without blocking; the answer (none when cancelled) arrives later on the
    // UI thread, and never after `parent` is gone.
    std::function<void(QWidget* parent, const QString& prompt, std::function<void(std::optional<std::string>)> answer)>
        choose_folder;
};

// The real desktop: the file manager through a file URL, the browser, a non-blocking folder dialog.
Desktop system_desktop();

// Fills every empty member of `desktop` with the real one.
Desktop complete_desktop(Desktop desktop);

}  // namespace korvix
