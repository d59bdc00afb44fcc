// Tells when the wall clock was set (time synchronisation, a manual change) or the local time
// zone's file changed, without polling.
//
//  - Clock: a timerfd on CLOCK_REALTIME, armed at an absolute instant far in the future with
//    TFD_TIMER_CANCEL_ON_SET; the kernel cancels it whenever the clock is set (and on resume), the
//    descriptor turns readable (QSocketNotifier), and the watcher re-arms it.
//  - Zone: when given a zone file (zoneFileForTz in local_zone.h decides it from TZ), inotify on
//    its folder, for the name being replaced, created, moved or deleted (the time-date tools swap
//    the link), and on the file itself, following a link to its current target, for a rewrite in
//    place. The file watch is added again after every change of the name, so it follows a new link
//    or file. When the file then reads differently (link target and content), reloadLocalZone()
//    makes the C library read the zone afresh before the signal; a write with the same content, or
//    a change of another file in the folder, is not reported. A rewrite in place is seen when its
//    writer closes the file, so a half-written file is not taken.
//
// Owner: the app entry; lives until the process ends. Thread: the UI thread.
// Failure: start() returns false when the timerfd cannot be made (the zone watch may still run);
// the app then misses clock changes until the next wake or midnight. A zone watch that cannot be
// set up (no inotify, no such folder) leaves zone changes unseen.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

namespace dayvane {

class WallClockWatcher : public QObject {
    Q_OBJECT
public:
    explicit WallClockWatcher(QObject* parent = nullptr);
    ~WallClockWatcher() override;

    // Starts watching the clock, and `zoneFile` when given.
    bool start(const std::optional<QString>& zoneFile);

signals:
    // The wall clock was set or the zone changed (already re-read).
    void wallClockChanged();

private:
    bool armTimer();
    void onTimerReadable();
    void watchZone(const QString& zoneFile);
    void watchZoneFile();
    void onZoneEvents();
    QByteArray readZone() const;

    int _fd = -1;
    QSocketNotifier* _notifier = nullptr;
    int _inotifyFd = -1;
    int _folderWatch = -1;
    int _fileWatch = -1;
    QSocketNotifier* _zoneNotifier = nullptr;
    QString _zoneFile;
    QByteArray _zoneFileName;  // the name in its folder, as folder events give it
    QByteArray _zone;
};

}  // namespace dayvane
