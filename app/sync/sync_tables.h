// The sync's side tables in the calendar's database file, and the statements on them.
//
//   syncAccount (one row, id 1): the account, the collection's last sync-token and ctag, how the
//       last sync ended.
//   syncItems: one row per calendar object resource of the collection. `appointmentId` links it to
//       its appointment (NULL for an object Dayvane does not show, `ignored` = 1); `etag` is the
//       server's version that `object` holds (NULL: a create sent but not confirmed yet); the
//       base* columns are the appointment's own fields as last synced, so a local change is a
//       difference from them.
//
// Thread: the SQLite worker (inside jobs of AppDatabase::withConnection).
#pragma once

#include "appointment.h"
#include "row.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

namespace dayvane::sync_tables {

inline constexpr const char* kAccount = "syncAccount";
inline constexpr const char* kItems = "syncItems";

bool exist(SQLite::Database& db);
void create(SQLite::Database& db);

// A column of a row read from these tables: text (a BLOB read as UTF-8), bytes, or an integer;
// empty (none) when the column is absent or NULL.
QString textOf(const Row& row, const char* key);
QByteArray bytesOf(const Row& row, const char* key);
std::optional<qint64> intOf(const Row& row, const char* key);

// The fields a sync owns in each direction: text, appointment time, repeat code, alarm.
bool sameOwnFields(const Appointment& a, const Appointment& b);

// Keeps a link on the appointment's new id when a reschedule replaces its row, and takes the
// moved date as the synced one: the server's series already holds the next occurrence.
void followMove(SQLite::Database& db, qint64 oldId, qint64 newId);

}  // namespace dayvane::sync_tables
