#include "wall_clock_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace dayvane {

namespace {
// Far enough ahead never to expire, inside the kernel's range of timer values.
constexpr time_t kFarFuture = time_t(8'000'000'000);
}  // namespace

WallClockWatcher::WallClockWatcher(QObject* parent) : QObject(parent) {}

WallClockWatcher::~WallClockWatcher() {
    if (_fd >= 0) ::close(_fd);
}

bool WallClockWatcher::start(bool watchZone, const QString& zoneFile) {
    if (watchZone) {
        _zoneFile = zoneFile;
        _zone = readZone();
        _zoneWatcher = new QFileSystemWatcher(this);
        // The folder, not the file: the zone is changed by replacing the link, and a watch on the
        // link would follow it to the old zone's data file.
        _zoneWatcher->addPath(QFileInfo(zoneFile).absolutePath());
        connect(_zoneWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { onZoneFolderChanged(); });
    }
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

QByteArray WallClockWatcher::readZone() const {
    QFile file(_zoneFile);
    const QByteArray target = QFileInfo(_zoneFile).symLinkTarget().toUtf8();
    return target + '\n' + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

void WallClockWatcher::onZoneFolderChanged() {
    const QByteArray zone = readZone();
    if (zone == _zone) return;  // something else in the folder changed
    _zone = zone;
    // Without TZ the C library re-reads the zone file in tzset() when the file changed.
    tzset();
    emit wallClockChanged();
}

}  // namespace dayvane
