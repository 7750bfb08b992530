#include "terminal/view/open_link.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "util/fs_path.h"

namespace korvix {

namespace {

// The text goes through Qt's parser; what it parsed must still be a web or mail address
// (a lenient parser might read the text differently from the decision).
bool open_remote(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::TolerantMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty() && QDesktopServices::openUrl(url);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return false;
    return !url.host().isEmpty() && QDesktopServices::openUrl(url);
}

// Local paths become URLs only through fromLocalFile: the path text is never parsed as a URL.
bool open_local(const std::string& path, bool must_be_directory) {
    const std::filesystem::path p = path_from_utf8(path);
    std::error_code ec;
    if (!p.is_absolute()) return false;
    const bool is_dir = std::filesystem::is_directory(p, ec);
    if (ec) return false;
    if (must_be_directory ? !is_dir : !std::filesystem::is_regular_file(p, ec)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace

bool perform_link_open(const LinkOpenDecision& decision) {
    switch (decision.kind) {
        case LinkOpenKind::OpenUrl: return open_remote(decision.target);
        case LinkOpenKind::OpenFile: return open_local(decision.target, false);
        case LinkOpenKind::RevealFolder: return open_local(decision.target, true);
        case LinkOpenKind::Refuse: break;
    }
    return false;
}

bool open_link(std::string_view url) { return perform_link_open(decide_link_open(url)); }

}  // namespace korvix
