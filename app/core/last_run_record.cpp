/*
 * Reads and writes the last-run file. read() takes at most kLongestRecord bytes, accepts only a
 * UTC ISO time, and otherwise logs one line and returns nullopt. write() replaces the file through
 * QSaveFile and logs any failure. keepWriting() writes at once and starts a repeating coarse timer
 * whose timeout calls writeNow(), which writes Clock::now(), so the record is refreshed for as
 * long as the object lives.
 */
#include "last_run_record.h"

#include "clock.h"
#include "folder_lookup.h"
#include "log_sink.h"

#include <QFile>
#include <QSaveFile>

namespace dayvane {

namespace {

// A damaged file of any size must not be read whole.
constexpr qint64 kLongestRecord = 64;

void logLine(const QString& line) { writeLine(line.toStdString()); }

}  // namespace

LastRunRecord::LastRunRecord(QString path) : _path(std::move(path)) {
    // Whole-second accuracy is plenty for a five-minute refresh, and a very coarse timer lets the
    // system batch its wake-ups.
    _refresh.setTimerType(Qt::VeryCoarseTimer);
    connect(&_refresh, &QTimer::timeout, this, &LastRunRecord::writeNow);
}

std::optional<QString> LastRunRecord::defaultPath() {
    const std::optional<QString> folder = userSettingsFolder();
    if (!folder) return std::nullopt;
    return *folder + QStringLiteral("/last-run");
}

std::optional<LocalDateTime> LastRunRecord::read() const {
    QFile file(_path);
    // A missing file is the first start and is not logged; only a file that exists but cannot be
    // opened or parsed writes a line.
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("The last-run time cannot be read (") + file.errorString() +
                QStringLiteral("); no missed reminders are looked for"));
        return std::nullopt;
    }
    // Reading at most kLongestRecord bytes bounds the work on a damaged file; trimmed() drops the
    // newline that write() appends.
    const QString text = QString::fromUtf8(file.read(kLongestRecord)).trimmed();
    const std::optional<LocalDateTime> time = LocalDateTime::parseIso(text);
    // A local time (no "Z") is rejected as well, since write() only ever stores UTC text.
    if (!time || !time->isUtc()) {
        logLine(QStringLiteral("The last-run time in ") + _path +
                QStringLiteral(" is not a time; no missed reminders are looked for"));
        return std::nullopt;
    }
    return time;
}

bool LastRunRecord::write(const LocalDateTime& time) {
    const QByteArray text = time.toUtc().toIso().toUtf8() + '\n';
    QSaveFile file(_path);
    // The checks short-circuit in order; on any failure the error is logged and the pending write
    // is discarded, so the old record stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        logLine(QStringLiteral("The last-run time cannot be written to ") + _path + QStringLiteral(" (") +
                file.errorString() + QStringLiteral(")"));
        file.cancelWriting();
        return false;
    }
    return true;
}

void LastRunRecord::keepWriting() {
    writeNow();
    // The first write comes before the timer starts, so the record is fresh at once rather than
    // five minutes later.
    _refresh.start(kRefreshIntervalMs);
}

void LastRunRecord::writeNow() { write(Clock::now()); }

}  // namespace dayvane
