/*
 * Reports whether the desktop prefers a light appearance. On Windows it reads the per-user
 * AppsUseLightTheme registry value. Elsewhere it asks the desktop portal's Settings interface over
 * the session bus, with a timeout. Each desktop query returns nullopt when it has no answer, and
 * system_is_light then falls back to the lightness of the application palette's window colour.
 */
#include "ui/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVariant>

#if defined(Q_OS_WIN)
#include <QSettings>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#endif

#include "theme/appearance.h"

namespace korvix {

#if defined(Q_OS_WIN)

// The personalisation setting Windows itself reads for applications: 1 light, 0 dark.
std::optional<bool> desktop_prefers_light(int) {
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    bool ok = false;
    const uint light = value.toUInt(&ok);
    // A missing value or one that does not convert to a number counts as no answer, not as dark.
    if (!value.isValid() || !ok) return std::nullopt;
    return light != 0;
}

#else

namespace {

// Without an address and without the usual socket, connecting would try to auto-launch a bus.
bool session_bus_expected() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

std::optional<bool> desktop_prefers_light(int timeout_ms) {
    // Returns before sessionBus() is touched, so no bus is launched just to read a setting.
    if (!session_bus_expected()) return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // A blocking call bounded by timeout_ms; an error reply, a timeout or a reply with no
    // arguments all give nullopt.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // The value comes as a variant inside a variant; unwrap however deep it is.
    QVariant v = reply.arguments().constFirst();
    // The depth is capped at four so the unwrapping always ends; a value still wrapped after that
    // goes to toUInt as it is.
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
        v = qvariant_cast<QDBusVariant>(v).variant();
    }
    bool ok = false;
    const uint value = v.toUInt(&ok);
    if (!ok) return std::nullopt;
    return color_scheme_is_light(value);
}

#endif

bool palette_is_light() {
    // The palette fallback classifies the lightness of the window colour with
    // window_lightness_is_light.
    return window_lightness_is_light(QGuiApplication::palette().color(QPalette::Window).lightness());
}

bool system_is_light() {
    // The desktop setting wins whenever it answers; the palette is read only when it gives
    // nullopt.
    if (const auto desktop = desktop_prefers_light()) return *desktop;
    return palette_is_light();
}

}  // namespace korvix
