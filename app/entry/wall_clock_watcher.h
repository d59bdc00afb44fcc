// Tells when the wall clock was set (time synchronisation, a manual change) or the system's time
// zone file changed, without polling.
//
//  - Clock: a timerfd on CLOCK_REALTIME, armed at an absolute instant far in the future with
//    TFD_TIMER_CANCEL_ON_SET; the kernel cancels it whenever the clock is set (and on resume), the
//    descriptor turns readable (QSocketNotifier), and the watcher re-arms it.
//  - Zone: only when the process has no TZ of its own, an inotify watch (QFileSystemWatcher) on
//    /etc; when /etc/localtime then reads differently, tzset() re-reads the zone before the signal.
//
// Owner: the app entry; lives until the process ends. Thread: the UI thread.
// Failure: start() returns false when the timerfd cannot be made (the zone watch may still run);
// the app then misses clock changes until the next wake or midnight.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace dayvane {

class WallClockWatcher : public QObject {
    Q_OBJECT
public:
    explicit WallClockWatcher(QObject* parent = nullptr);
    ~WallClockWatcher() override;

    // `zoneFile` is watched only when `watchZone` (the process has no TZ).
    bool start(bool watchZone, const QString& zoneFile = QStringLiteral("/etc/localtime"));

signals:
    // The wall clock was set or the zone changed (already re-read).
    void wallClockChanged();

private:
    bool armTimer();
    void onTimerReadable();
    void onZoneFolderChanged();
    QByteArray readZone() const;

    int _fd = -1;
    QSocketNotifier* _notifier = nullptr;
    QFileSystemWatcher* _zoneWatcher = nullptr;
    QString _zoneFile;
    QByteArray _zone;
};

}  // namespace dayvane
