// The two settings about running without the window, both off by default and kept in the
// preferences file with the display settings: "keepRemindingWhenClosed" (closing the window hides
// it and reminders go on) and "startAtLogin" (the desktop starts the program at login, without its
// window).
//
// Each setter stores the value first and then hands it to the BackgroundService; at start the
// entry sequence hands both stored values over once (applyStored), so the host's close behaviour
// and the login entry follow the file whatever happened to them meanwhile.
//
// Thread: the UI thread. Failure: a value that cannot be stored is logged by the store and still
// handed over; without an installed service nothing is handed over; an error of the service goes
// to the caller.
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace dayvane {

struct BackgroundSettings {
    static inline const QString kKeepRemindingKey = QStringLiteral("keepRemindingWhenClosed");
    static inline const QString kStartAtLoginKey = QStringLiteral("startAtLogin");

    bool keepRemindingWhenClosed = false;
    bool startAtLogin = false;

    // The stored values (absent or not a boolean: off).
    static QCoro::Task<BackgroundSettings> load();
    static QCoro::Task<void> setKeepRemindingWhenClosed(bool enabled);
    static QCoro::Task<void> setStartAtLogin(bool enabled);
    // Hands both stored values to the service.
    static QCoro::Task<void> applyStored();
};

}  // namespace dayvane
