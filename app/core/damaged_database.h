// Keeping a damaged database file aside, so that the program can start with an empty one.
//
// The file is renamed beside itself, never copied, changed or deleted: "dayvane.db" becomes
// "dayvane.db.damaged-2026-12-17" (then "...-2", "-3" when that name is taken). SQLite's
// companion files ("-journal", "-wal", "-shm") move with it under the new name, so a journal
// stays with the file it belongs to and is never applied to the new, empty one.
//
// Thread: any (plain file operations). Failure: std::runtime_error naming the file when a rename
// fails; files renamed before the failing one are moved back.
#pragma once

#include <QDate>
#include <QString>

namespace dayvane {

// The first free set-aside name for `path` on `day`.
QString setAsideName(const QString& path, QDate day);

// Renames `path` and its companions to setAsideName(path, day); returns the new path.
QString setAsideDamagedDatabase(const QString& path, QDate day);

}  // namespace dayvane
