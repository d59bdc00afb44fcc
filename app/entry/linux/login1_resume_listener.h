// Tells when the machine has woken from sleep: the login manager's
// org.freedesktop.login1.Manager.PrepareForSleep(false) signal on the system bus, from the owner of
// org.freedesktop.login1, object /org/freedesktop/login1.
//
// Owner: the app entry (parented to nothing; lives until the process ends). Thread: the UI thread;
// the signal arrives through the event loop, nothing polls.
// Failure: without a system bus, or when no login manager owns its name when start() asks, one
// line says resume detection is off and resumed() is never emitted; everything else works (wall
// clock and day roll are watched elsewhere). A login manager that appears later is still heard.
#pragma once

#include <QObject>

namespace dayvane {

class Login1ResumeListener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Subscribes to the signal and checks (without blocking) that a login manager is there.
    void start();

signals:
    void resumed();

private slots:
    void onPrepareForSleep(bool start);
};

}  // namespace dayvane
