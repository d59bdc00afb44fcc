// Tells when the machine woke, the wall clock was set or the time zone changed, from the
// messages Windows sends to top-level windows: a hidden top-level window of its own (message-only
// windows get no broadcasts) receives
//  - WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC: resumed();
//  - WM_TIMECHANGE (the clock, or the zone, was set): the C run time reads the zone again, then
//    wallClockChanged();
//  - WM_SETTINGCHANGE: when the system's zone (its key name and bias) now differs from the one
//    seen before, the same as WM_TIMECHANGE; other settings are ignored.
//
// Owner: the app entry; lives until the process ends. Thread: the UI thread, whose message loop
// (the host's) dispatches the window's messages. Failure: start() returns false when the window
// cannot be made; the app then misses these events until midnight.
#pragma once

#include <QObject>
#include <QString>

#include <windows.h>

namespace dayvane {

class WindowsTimeEvents : public QObject {
    Q_OBJECT
public:
    explicit WindowsTimeEvents(QObject* parent = nullptr);
    ~WindowsTimeEvents() override;

    bool start();
    // The hidden window (tests send it messages).
    HWND window() const { return _window; }

signals:
    void resumed();
    void wallClockChanged();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void onMessage(UINT message, WPARAM wparam);
    static QString currentZone();

    HWND _window = nullptr;
    QString _zone;
};

}  // namespace dayvane
