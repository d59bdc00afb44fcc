// The dayvane-ics command line:
//   dayvane-ics [--database FILE] export FILE|-
//   dayvane-ics [--database FILE] import FILE|-
// "-" is standard output (export) or standard input (import). Without --database the file is
// the program's own: "dayvane.db" in the databases folder below the working directory. Import
// creates that file when it is missing; export of a missing file fails.
//
// The tool opens its own connection to the file and, like every connection the desktop factory
// opens, waits up to DesktopDatabaseFactory::kBusyTimeoutMs for a lock that the running program
// holds; the program sees imported rows at its next refresh and arms their reminders at its next
// start.
//
// Thread: the main thread, inside a running QCoreApplication (it awaits the SQLite worker).
// Result: the exit code, 0 on success. On failure one line "dayvane-ics: ..." goes to
// `errors` and the code is 1; a database file that cannot be used (damaged, locked past the busy
// timeout, a full disk, ...) is named with the store's sentence for the problem. An import writes its summary line
// ("Imported 12 appointments, 2 simplified") to `output`; an export to a file writes
// "Exported 12 appointments"; an export to "-" writes only the calendar.
#pragma once

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace dayvane {

namespace ics_tool {

// `arguments` without the program's name.
QCoro::Task<int> run(QStringList arguments, std::FILE* output, std::FILE* errors);

}  // namespace ics_tool

}  // namespace dayvane
