/*
 * Serves the embedded files named in kAssetPaths from the Qt resource system and hands the three
 * bundled font files to QFontDatabase; only exact table paths are read.
 */
#include "ui/kit/assets.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <algorithm>

namespace korvix {
namespace {

constexpr std::array<const char*, 3> kFontFiles = {
    ":/fonts/GeistMono-Regular.ttf",
    ":/fonts/GeistMono-Bold.ttf",
    ":/fonts/GeistMono-Italic.ttf",
};

// Nothing when the resource cannot be opened; an empty resource gives empty bytes.
std::optional<QByteArray> read_resource(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

}  // namespace

const std::array<std::string_view, 18>& Assets::paths() { return kAssetPaths; }

std::optional<QByteArray> Assets::load(std::string_view path) {
    // The table decides, not the resource system: Qt would normalise "icons/../icons/x.svg".
    if (std::find(kAssetPaths.begin(), kAssetPaths.end(), path) == kAssetPaths.end()) return std::nullopt;
    // A table path such as "icons/x.svg" is read from the resource root as ":/icons/x.svg".
    return read_resource(QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
}

std::vector<std::string> Assets::list(std::string_view) { return {}; }

// Stops at the first font that fails, with an error naming it; fonts registered before it stay
// registered. Empty data counts as missing, and an id below zero or a font without families counts
// as refused.
Result<void> register_bundled_fonts() {
    for (const char* name : kFontFiles) {
        const auto bytes = read_resource(QString::fromLatin1(name));
        if (!bytes || bytes->isEmpty()) return Error(std::string("missing resource ") + name);
        const int id = QFontDatabase::addApplicationFontFromData(*bytes);
        if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
            return Error(std::string("the text system refused ") + name);
        }
    }
    return {};
}

}  // namespace korvix
