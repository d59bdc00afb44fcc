// The fields of the notifier channel's "show" message ("dayvane/notifier"), as the Linux side of
// the plugin reads them. The app does not link this type: it sends the same fields as JSON
// (app/entry/channel_notification_service.cpp), so the plugin and the app share only the message.
//
// Plain value type; Qt text types because the D-Bus client sends them as they are. The Windows
// plugin reads the same JSON fields without Qt (plugins/notifier/windows/notifier_plugin.cpp).
#pragma once

#include <QString>
#include <QStringList>

namespace dayvane {

struct NotifierShowRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    bool silent = false;
    // Pairs of key and label, in order ("snooze", "Snooze 10 minutes", ...); "default" is the
    // notification's own activation. Sent only to servers that offer actions.
    QStringList actions;
    // Empty: the name given at set-up.
    QString appName;
};

}  // namespace dayvane
