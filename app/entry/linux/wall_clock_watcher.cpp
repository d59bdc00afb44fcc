#include "wall_clock_watcher.h"

#include "local_zone.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace dayvane {

namespace {
// Far enough ahead never to expire, inside the kernel's range of timer values.
constexpr time_t kFarFuture = time_t(8'000'000'000);
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
}  // namespace

WallClockWatcher::WallClockWatcher(QObject* parent) : QObject(parent) {}

WallClockWatcher::~WallClockWatcher() {
    if (_fd >= 0) ::close(_fd);
    if (_inotifyFd >= 0) ::close(_inotifyFd);
}

bool WallClockWatcher::start(const std::optional<QString>& zoneFile) {
    if (zoneFile) watchZone(*zoneFile);
    _fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (_fd < 0 || !armTimer()) return false;
    _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] { onTimerReadable(); });
    return true;
}

bool WallClockWatcher::armTimer() {
    itimerspec spec{};
    spec.it_value.tv_sec = kFarFuture;
    return timerfd_settime(_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void WallClockWatcher::onTimerReadable() {
    quint64 expirations = 0;
    const ssize_t got = ::read(_fd, &expirations, sizeof expirations);
    const int error = got < 0 ? errno : 0;
    if (error == EAGAIN) return;
    // ECANCELED: the clock was set. Anything else (an expiry) also needs the timer armed again.
    armTimer();
    if (error == ECANCELED) emit wallClockChanged();
}

void WallClockWatcher::watchZone(const QString& zoneFile) {
    _zoneFile = QFileInfo(zoneFile).absoluteFilePath();
    _zoneFileName = QFile::encodeName(QFileInfo(_zoneFile).fileName());
    _inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_inotifyFd < 0) return;
    _folderWatch = inotify_add_watch(_inotifyFd, QFile::encodeName(QFileInfo(_zoneFile).absolutePath()).constData(),
                                     kFolderEvents);
    watchZoneFile();
    _zone = readZone();
    _zoneNotifier = new QSocketNotifier(_inotifyFd, QSocketNotifier::Read, this);
    connect(_zoneNotifier, &QSocketNotifier::activated, this, [this] { onZoneEvents(); });
}

void WallClockWatcher::watchZoneFile() {
    // inotify follows a link to the file it points at now. Adding the same file again gives the
    // same watch; a watch on a file that is no longer the zone's is dropped.
    const int watch = inotify_add_watch(_inotifyFd, QFile::encodeName(_zoneFile).constData(), kFileEvents);
    if (_fileWatch >= 0 && _fileWatch != watch) inotify_rm_watch(_inotifyFd, _fileWatch);
    _fileWatch = watch;  // -1 while there is no such file; the folder watch tells when it comes
}

void WallClockWatcher::onZoneEvents() {
    bool zoneTouched = false;
    bool nameChanged = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(_inotifyFd, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: everything queued has been read
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                zoneTouched = nameChanged = true;  // events were lost: look again
            } else if (event->wd == _folderWatch && event->len > 0 && std::strcmp(event->name, _zoneFileName.constData()) == 0) {
                zoneTouched = nameChanged = true;
            } else if (event->wd == _fileWatch) {
                zoneTouched = true;
                if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED)) nameChanged = true;
            }
        }
    }
    if (nameChanged) watchZoneFile();
    if (!zoneTouched) return;
    const QByteArray zone = readZone();
    if (zone == _zone) return;  // written again with the same zone
    _zone = zone;
    reloadLocalZone();
    emit wallClockChanged();
}

QByteArray WallClockWatcher::readZone() const {
    QFile file(_zoneFile);
    const QByteArray target = QFileInfo(_zoneFile).symLinkTarget().toUtf8();
    return target + '\n' + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

}  // namespace dayvane
