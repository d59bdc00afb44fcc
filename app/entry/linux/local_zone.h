// Where the process's local time zone comes from, and reading it again after that changed.
//
// The C library (glibc) takes the local zone from TZ: unset, it reads /etc/localtime; a path
// (":/path" or "/path") names a zone file; anything else is a zone name (read once from the
// zone database, ":Europe/Berlin" or "Europe/Berlin") or a rule ("CET-1CEST,M3.5.0,M10.5.0/3"),
// and "" or ":" is UTC. localtime_r, mktime and Qt's local time all follow the C library.
//
// Thread: the UI thread. reloadLocalZone() changes TZ for a moment; nothing else in the process
// changes TZ while it runs.
#pragma once

#include <QString>

#include <optional>

namespace dayvane {

// The file whose changes change the local zone for a process whose TZ is `tz` (nullptr: unset):
// unset → /etc/localtime; ":/path" or "/path" → that path; a zone name, a rule, "" or ":" → none,
// as such a zone does not follow the system's setting.
std::optional<QString> zoneFileForTz(const char* tz);

// Makes the C library read the local zone again now, whatever it believes about the zone file.
void reloadLocalZone();

}  // namespace dayvane
