/*
 * Works out whether the desktop prefers dark. A non-empty GTK_THEME fixes the answer, and portal
 * values are then ignored. Otherwise the constructor defers watchPortal to the event loop, which
 * subscribes to SettingChanged and starts three asynchronous Read calls. Both the replies and the
 * change signals go through store, which keeps the three optional values and emits changed() only
 * when the result of Decide moves.
 */
#include "desktop_theme_preference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace dayvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

// Portal values arrive wrapped in one or two variants.
QVariant Unwrap(QVariant value) {
    // The loop peels off one QDBusVariant layer at a time until the value is something else. For
    // example, variant(variant("prefer-dark")) ends as the string.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

DesktopThemePreference::DesktopThemePreference(QObject* parent) : QObject(parent) {
    const QString environmentTheme = QString::fromLocal8Bit(qgetenv("GTK_THEME"));
    if (!environmentTheme.isEmpty()) {
        // Only the theme name is set, and store ignores everything afterwards, so the portal is
        // never asked.
        _fromEnvironment = true;
        _gtkTheme = environmentTheme;
        return;
    }
    // Subscribing waits for the bus connection and asks the bus for the portal's owner; from the
    // event loop that happens while the program waits for other things, not while its window is
    // being opened.
    QTimer::singleShot(0, this, [this] { watchPortal(); });
}

void DesktopThemePreference::watchPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is subscribed or read, so all three values stay nullopt.
    if (!bus.isConnected()) return;
    // Subscribing before the reads means a change made after this point arrives by the signal even
    // when it races a Read reply.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
    readFromPortal(kGnomeInterface, QStringLiteral("color-scheme"));
    readFromPortal(kGnomeInterface, QStringLiteral("gtk-theme"));
    readFromPortal(kAppearance, QStringLiteral("color-scheme"));
}

bool DesktopThemePreference::IsDarkThemeName(const QString& themeName) {
    // The match ignores case: "Adwaita:dark" and "Yaru-Dark" match, while "Adwaita" and "darkmode"
    // do not.
    return themeName.endsWith(QStringLiteral(":dark"), Qt::CaseInsensitive) ||
           themeName.endsWith(QStringLiteral("-dark"), Qt::CaseInsensitive);
}

std::optional<bool> DesktopThemePreference::Decide(const std::optional<QString>& gnomeColorScheme,
                                                   const std::optional<QString>& gtkTheme,
                                                   const std::optional<uint>& appearanceColorScheme) {
    // Any source saying dark wins, whatever the others say. For example, gnome "default" with gtk
    // "Adwaita-dark" returns true at the third test.
    if (gnomeColorScheme && *gnomeColorScheme == QStringLiteral("prefer-dark")) return true;
    if (appearanceColorScheme && *appearanceColorScheme == 1) return true;
    if (gtkTheme && IsDarkThemeName(*gtkTheme)) return true;
    // Light is reported only when at least one value has been read and none says dark; with
    // nothing read the answer stays unknown.
    if (gnomeColorScheme || gtkTheme || appearanceColorScheme) return false;
    return std::nullopt;
}

std::optional<bool> DesktopThemePreference::prefersDark() const {
    return Decide(_gnomeColorScheme, _gtkTheme, _appearanceColorScheme);
}

void DesktopThemePreference::readFromPortal(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Each Read has a 2000 ms timeout. The watcher is parented to this object, so it goes with it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // deleteLater, because the watcher is still emitting the signal being handled.
        watcher->deleteLater();
        QDBusPendingReply<QVariant> reply = *watcher;
        // An error, such as a timeout or a key the portal lacks, leaves that value unread rather
        // than light.
        if (reply.isError()) return;
        store(group, key, Unwrap(reply.value()));
    });
}

void DesktopThemePreference::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // Messages without exactly the three arguments namespace, key and value are ignored.
    if (arguments.size() != 3) return;
    store(arguments[0].toString(), arguments[1].toString(), Unwrap(arguments[2]));
}

void DesktopThemePreference::store(const QString& group, const QString& key, const QVariant& value) {
    if (_fromEnvironment) return;
    // The result before the update is kept so that only an actual change is signalled, including
    // unknown→false.
    const std::optional<bool> before = prefersDark();
    if (group == kGnomeInterface && key == QStringLiteral("color-scheme")) {
        _gnomeColorScheme = value.toString();
    } else if (group == kGnomeInterface && key == QStringLiteral("gtk-theme")) {
        _gtkTheme = value.toString();
    } else if (group == kAppearance && key == QStringLiteral("color-scheme")) {
        // A value that is not a number converts to 0, which Decide treats as not dark.
        _appearanceColorScheme = value.toUInt();
    } else {
        // Keys outside the three watched ones change nothing and emit nothing.
        return;
    }
    if (prefersDark() != before) emit changed();
}

}  // namespace dayvane
