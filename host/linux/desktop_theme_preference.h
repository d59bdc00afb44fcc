// Whether the desktop prefers dark window decorations.
//
// Read from the GTK_THEME environment variable when it is set (a theme name ending in ":dark" or
// "-dark"), otherwise from the desktop's settings portal (GNOME's color-scheme 'prefer-dark', a
// gtk-theme ending in "-dark", or the freedesktop appearance color-scheme), which is subscribed to
// and asked from the event loop once it runs (the constructor never waits for the bus) and then
// watched for changes.
//
// Thread: the UI thread. Failure: when nothing can be read (no portal, no session bus),
// prefersDark() stays nullopt and changed() is never emitted.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace dayvane {

class DesktopThemePreference : public QObject {
    Q_OBJECT
public:
    explicit DesktopThemePreference(QObject* parent = nullptr);

    // true: dark, false: light, nullopt: unknown.
    std::optional<bool> prefersDark() const;

    // The rule over the values read (each nullopt when unread).
    static std::optional<bool> Decide(const std::optional<QString>& gnomeColorScheme,
                                      const std::optional<QString>& gtkTheme,
                                      const std::optional<uint>& appearanceColorScheme);
    static bool IsDarkThemeName(const QString& themeName);

signals:
    void changed();

private slots:
    // SettingChanged (namespace, key, value).
    void onSettingChanged(const QDBusMessage& message);

private:
    void watchPortal();
    void readFromPortal(const QString& group, const QString& key);
    void store(const QString& group, const QString& key, const QVariant& value);

    bool _fromEnvironment = false;
    std::optional<QString> _gnomeColorScheme;
    std::optional<QString> _gtkTheme;
    std::optional<uint> _appearanceColorScheme;
};

}  // namespace dayvane
