// What went wrong with the calendar file, in the user's words.
//
// Store errors arrive as SQLite::Exception (from the worker, rethrown at the co_await) or as
// DatabaseFolderError (the databases folder could not be made). classifyStorageFailure turns
// them into a StorageFailure: a kind, a sentence a user understands (what is wrong and what can
// be done), and SQLite's or the system's own text for the diagnostic line. Any other error is
// not a storage failure (none).
//
// The sentences are the store's: every screen and dayvane-ics shows the same words; the windows
// that show them (titles, buttons) belong to app/ui.
// Thread: any; pure functions.
#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace dayvane {

enum class StorageProblem {
    NotADatabase,        // the file holds something else than a SQLite database
    Damaged,             // a SQLite database whose pages are broken
    CannotOpen,          // missing rights, a folder where the file should be, a vanished disk
    FolderNotCreatable,  // the databases folder (or one above it) cannot be made
    Busy,                // another program held its lock past the busy timeout
    DiskFull,
    IoError,
    ReadOnly,            // no permission to write, or a read-only disk
};

struct StorageFailure {
    StorageProblem problem;
    QString sentence;  // for the user: what is wrong and what they can do
    QString detail;    // SQLite's or the system's text, for the diagnostic line

    // A damaged file can be kept aside and replaced by an empty calendar; the other problems
    // lie outside the file (space, rights, another program) and are fixed there.
    bool fileIsDamaged() const {
        return problem == StorageProblem::NotADatabase || problem == StorageProblem::Damaged;
    }
    // Trying again can help without the user changing anything but the world around the file.
    bool worthRetrying() const { return !fileIsDamaged(); }
};

// Thrown by the desktop factory when the folder of a database file cannot be made.
class DatabaseFolderError : public std::runtime_error {
public:
    DatabaseFolderError(const QString& folder, std::error_code error);
    const QString& folder() const { return _folder; }
    std::error_code error() const { return _error; }

private:
    QString _folder;
    std::error_code _error;
};

std::optional<StorageFailure> classifyStorageFailure(std::exception_ptr error);

// The sentence of a storage failure, otherwise "Unexpected error: <what()>": for messages shown
// in a dialog, where the user needs words either way.
QString userMessageFor(std::exception_ptr error);

}  // namespace dayvane
