/*
 * Maps store errors to a StorageProblem and a user sentence: SQLite exceptions by their result
 * code, folder errors by their system error, and anything else to none. userMessageFor falls back
 * to an "Unexpected error" line, so a dialog always has words to show.
 */
#include "storage_failure.h"

#include "desktop_database_factory.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace dayvane {

namespace {

QString sentenceFor(StorageProblem problem) {
    switch (problem) {
    case StorageProblem::NotADatabase:
        return QStringLiteral("The calendar file is damaged or is not a Dayvane calendar.");
    case StorageProblem::Damaged:
        return QStringLiteral("The calendar file is damaged.");
    case StorageProblem::CannotOpen:
        return QStringLiteral("The calendar file cannot be opened. Check that it is a file and that you may "
                              "read and change it, and that its disk is connected.");
    case StorageProblem::FolderNotCreatable:
        return QStringLiteral("The folder for the calendar file cannot be made. Check that the folders above "
                              "it exist as folders and that you may write in them.");
    case StorageProblem::Busy:
        // The busy sentence states the factory's busy timeout in whole seconds; integer division
        // drops any fraction, so a timeout of 2500 ms would read as 2.
        return QStringLiteral("Another program is using the calendar file and did not let go of it within %1 "
                              "seconds. Close that program (or wait for it to finish) and try again.")
            .arg(DesktopDatabaseFactory::kBusyTimeoutMs / 1000);
    case StorageProblem::DiskFull:
        return QStringLiteral("The disk is full. Free some space and try again; nothing was changed.");
    case StorageProblem::IoError:
        return QStringLiteral("The calendar file could not be read or written (input/output error). The disk "
                              "may be failing or have been removed; try again once it is back.");
    case StorageProblem::ReadOnly:
        return QStringLiteral("The calendar file cannot be changed: you may not write to it, or its disk is "
                              "read-only.");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

std::optional<StorageProblem> problemForSqlite(int extendedCode) {
    // Masking with 0xFF keeps the primary result code of an extended code, so SQLITE_IOERR_WRITE
    // is classified as SQLITE_IOERR and SQLITE_BUSY_SNAPSHOT as SQLITE_BUSY.
    switch (extendedCode & 0xFF) {
    case SQLITE_NOTADB: return StorageProblem::NotADatabase;
    case SQLITE_CORRUPT: return StorageProblem::Damaged;
    case SQLITE_CANTOPEN: return StorageProblem::CannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StorageProblem::Busy;
    case SQLITE_FULL: return StorageProblem::DiskFull;
    case SQLITE_IOERR:
        // An I/O error whose extended code is the out-of-memory one points at memory, not the
        // disk, so it is not a storage failure.
        return extendedCode == SQLITE_IOERR_NOMEM ? std::nullopt : std::optional(StorageProblem::IoError);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StorageProblem::ReadOnly;
    // Any other code, such as a constraint failure, is not a storage failure.
    default: return std::nullopt;
    }
}

StorageProblem problemForFolder(std::error_code error) {
    // Comparing with std::errc matches the portable condition whatever category the error came
    // from; anything unmatched, such as permission denied, becomes FolderNotCreatable.
    if (error == std::errc::no_space_on_device) return StorageProblem::DiskFull;
    if (error == std::errc::read_only_file_system) return StorageProblem::ReadOnly;
    if (error == std::errc::io_error) return StorageProblem::IoError;
    return StorageProblem::FolderNotCreatable;
}

}  // namespace

DatabaseFolderError::DatabaseFolderError(const QString& folder, std::error_code error)
    : std::runtime_error("cannot create the databases folder " + folder.toStdString() + ": " + error.message()),
      _folder(folder),
      _error(error) {}

std::optional<StorageFailure> classifyStorageFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception& e) {
        int code = e.getExtendedErrorCode();
        // When the exception carries no extended code (-1), the primary code is used instead; the
        // mask in problemForSqlite accepts either.
        if (code == -1) code = e.getErrorCode();
        const std::optional<StorageProblem> problem = problemForSqlite(code);
        if (!problem) return std::nullopt;
        return StorageFailure{*problem, sentenceFor(*problem), QString::fromUtf8(e.what())};
    } catch (const DatabaseFolderError& e) {
        const StorageProblem kind = problemForFolder(e.error());
        return StorageFailure{kind, sentenceFor(kind), QString::fromUtf8(e.what())};
    } catch (...) {
        return std::nullopt;
    }
}

QString userMessageFor(std::exception_ptr error) {
    // Storage failures give their prepared sentence; only other errors are rethrown here to read
    // their text.
    if (const std::optional<StorageFailure> failure = classifyStorageFailure(error)) return failure->sentence;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error.");
    }
}

}  // namespace dayvane
