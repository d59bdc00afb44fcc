// When the program was last known to run: a small file ("last-run" in the per-user settings
// folder, folder_lookup.h) holding one UTC time ("2026-12-17T10:00:00.000Z"). The start reads it
// to find the reminders missed while the program was closed (missed_reminders.h); while the
// program runs the time is written again every five minutes and when it ends, so a crash or a
// power cut loses at most those minutes (their reminders count as missed at the next start).
//
// Each write replaces the file atomically (QSaveFile: written aside, synced, renamed), so a reader
// sees the old time or the new one, never a torn file.
//
// Owner: whoever makes it (the app entry keeps one for the process). Thread: the UI thread.
// Failure: nothing throws. An unreadable file (damaged, not a time) counts as no record, with one
// line on standard output, and the next write replaces it; a failed write writes one line and the
// next write tries again.
#pragma once

#include "local_date_time.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace dayvane {

class LastRunRecord : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 5 * 60 * 1000;

    explicit LastRunRecord(QString path);

    // "last-run" in userSettingsFolder(); nullopt when there is no settings folder.
    static std::optional<QString> defaultPath();

    const QString& path() const { return _path; }
    // The recorded time (UTC); nullopt when there is no file (the very first start) or it cannot
    // be read.
    std::optional<LocalDateTime> read() const;
    // Replaces the file with `time`. False (and one line) when it could not be written.
    bool write(const LocalDateTime& time);
    // Writes Clock::now() now and then every kRefreshIntervalMs until the object goes.
    void keepWriting();
    // Writes Clock::now() once (at exit).
    void writeNow();

private:
    QString _path;
    QTimer _refresh;
};

}  // namespace dayvane
