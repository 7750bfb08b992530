#pragma once
// What the workspace interface asks of the desktop: show a folder or a file in the file manager,
// open the product's web page or another fixed link, ask for a folder. Tests replace each with a
// recorder; the real one is in ui/system_desktop.h.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace korvix {

// The product's web page, opened by the brand mark. Never built from stored text.
inline constexpr char kProductWebPage[] = "https://korvix.example/";

struct Desktop {
    // Shows an existing absolute folder in the file manager; anything else is refused (false).
    std::function<bool(const std::string& folder)> reveal_folder;
    // Shows a file selected in its folder, or its folder while the file does not exist yet; only
    // for an absolute path whose file or folder exists. The file itself is never opened.
    std::function<bool(const std::string& path)> reveal_file;
    // Opens the product's web page in the default browser.
    std::function<void()> open_product_page;
    // Opens one of the program's fixed web or mail links (never text from outside).
    std::function<void(std::string_view url)> open_link;
    // Asks for one folder without blocking; the answer (none when cancelled) arrives later on the
    // UI thread, and never after `parent` is gone.
    std::function<void(QWidget* parent, const QString& prompt, std::function<void(std::optional<std::string>)> answer)>
        choose_folder;
};

}  // namespace korvix
