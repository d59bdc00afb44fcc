/*
 * Runs the dayvane-ics command. parse turns the arguments into a Command, and execute resolves the
 * database path and reads the import input or the password from standard input. transfer then
 * opens the database and exports, imports or syncs. run turns every std::exception into one error
 * line and exit code 1. Store failures are reworded with the file's path, and the database factory
 * is removed at the end so its worker can close the file.
 */
#include "ics_tool.h"

#include "calendar_sync.h"
#include "calendar_transfer.h"
#include "password_store.h"
#include "database_helper.h"
#include "icalendar_file.h"
#include "sqlite_binding.h"
#include "storage_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace dayvane {

namespace ics_tool {
namespace {

const char* const kUsage =
    "usage: dayvane-ics [--database FILE] export FILE|-  or  import FILE|-  or  sync [--url URL --user NAME --password-stdin]";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    QString action;  // "export", "import" or "sync"
    QString file;    // "-" for standard input or output
    QString database;
    // sync without the program's account: the calendar's address, the user, the password on stdin
    QString url;
    QString user;
    bool passwordFromStdin = false;
};

// Options may come anywhere, and every argument without a leading "--" is a positional word: for
// example ["--database", "a.db", "export", "-"] gives database a.db, action export and file "-".
Command parse(const QStringList& arguments) {
    Command command;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--database")) {
            if (i + 1 >= arguments.size()) throw UsageError("--database needs a file");
            command.database = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--database="))) {
            // Drops the 11 characters of "--database=", so "--database=x.db" gives "x.db".
            command.database = argument.mid(11);
        } else if (argument == QLatin1String("--url") || argument == QLatin1String("--user")) {
            if (i + 1 >= arguments.size()) throw UsageError(argument.toStdString() + " needs a value");
            (argument == QLatin1String("--url") ? command.url : command.user) = arguments[++i];
        } else if (argument == QLatin1String("--password-stdin")) {
            command.passwordFromStdin = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            throw UsageError("unknown option " + argument.toStdString());
        } else {
            rest << argument;
        }
    }
    // sync takes the three account options together or not at all: "sync" alone uses the stored
    // account, "sync --url U --user N --password-stdin" uses these values, and "sync --url U"
    // fails.
    if (rest.size() == 1 && rest[0] == QLatin1String("sync")) {
        const bool any = !command.url.isEmpty() || !command.user.isEmpty() || command.passwordFromStdin;
        if (any && (command.url.isEmpty() || command.user.isEmpty() || !command.passwordFromStdin))
            throw UsageError("sync needs all of --url, --user and --password-stdin, or none of them");
        command.action = rest[0];
        return command;
    }
    // The sync options with export or import are an error, and this is checked before the word
    // count so that the message names the real problem.
    if (!command.url.isEmpty() || !command.user.isEmpty() || command.passwordFromStdin)
        throw UsageError("--url, --user and --password-stdin belong to sync");
    if (rest.size() != 2 || (rest[0] != QLatin1String("export") && rest[0] != QLatin1String("import")))
        throw UsageError(kUsage);
    // "--database" followed by an empty argument leaves database empty, which would otherwise fall
    // back to the default file.
    if (command.database.isEmpty() && arguments.contains(QLatin1String("--database")))
        throw UsageError("--database needs a file");
    command.action = rest[0];
    command.file = rest[1];
    return command;
}

QByteArray readInput(const QString& name) {
    // Reads at most one byte more than ICalendarFile::kMaxFileBytes, so input over the limit
    // arrives longer than the limit instead of being cut to exactly the limit.
    if (name != QLatin1String("-")) return CalendarTransfer::readFile(name);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) throw std::runtime_error("cannot read standard input");
    return in.read(ICalendarFile::kMaxFileBytes + 1);
}

void writeOutput(const QString& name, const QByteArray& data, std::FILE* output) {
    // Standard output gets the bytes unchanged; a short write or a failed flush becomes an error,
    // so a cut calendar is not reported as written.
    if (name != QLatin1String("-")) return CalendarTransfer::writeFile(name, data);
    if (std::fwrite(data.constData(), 1, size_t(data.size()), output) != size_t(data.size()) || std::fflush(output) != 0)
        throw std::runtime_error("cannot write to standard output");
}

QCoro::Task<void> transfer(const Command& command, const QString& path, const QByteArray& input, std::FILE* output);

// The password: standard input's first line, without its line end.
QByteArray readPassword() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) throw std::runtime_error("cannot read standard input");
    // Only the first line is read, up to 64 KiB, and both \n and \r endings are removed, so
    // "secret\r\n" gives "secret".
    QByteArray line = in.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) throw std::runtime_error("no password on standard input");
    return line;
}

QCoro::Task<int> execute(Command command, std::FILE* output) {
    installDesktopDatabaseFactory();
    DatabaseFactory& factory = databaseFactory();
    // The default is dayvane.db in the factory's databases folder; a path that is given is made
    // absolute against the working directory.
    const QString path = command.database.isEmpty() ? factory.databasesPath() + QStringLiteral("/dayvane.db")
                                                    : QFileInfo(command.database).absoluteFilePath();
    // Only export checks that the file exists; import and sync go on to openDatabase, which is
    // given DatabaseHelper::_createDB.
    if (command.action == QLatin1String("export") && !QFileInfo::exists(path))
        throw std::runtime_error("no database at " + path.toStdString());

    // Read before the database is opened: a file that cannot be read changes nothing.
    QByteArray input;
    if (command.action == QLatin1String("import")) input = readInput(command.file);
    // With the stored account, input stays empty and sync takes the password from the keyring
    // instead.
    if (command.action == QLatin1String("sync") && command.passwordFromStdin) input = readPassword();

    std::exception_ptr failure;
    try {
        co_await transfer(command, path, input, output);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return 0;
    // A file that cannot be used: one line with the file and the store's words for the problem.
    if (const std::optional<StorageFailure> storage = classifyStorageFailure(failure))
        throw std::runtime_error(path.toStdString() + ": " + storage->sentence.toStdString() + " (" +
                                 storage->detail.toStdString() + ")");
    std::rethrow_exception(failure);
}

// Without --url, the account comes from storage and the empty password argument is replaced by the
// keyring's. A SyncError becomes a one-line runtime error with its user text, plus the detail in
// parentheses when there is one.
QCoro::Task<void> sync(const Command& command, std::shared_ptr<AppDatabase> db, QByteArray password, std::FILE* output) {
    try {
        SyncAccount account;
        if (!command.url.isEmpty()) {
            // The given address serves as both the server address and the calendar address.
            account.serverUrl = QUrl(command.url);
            account.calendarUrl = QUrl(command.url);
            account.userName = command.user;
        } else {
            // With no stored account, the tool ends with "sync failed: No sync account is set up".
            const std::optional<SyncAccount> stored = co_await sync_account::load(db);
            if (!stored) throw SyncError(SyncError::Kind::NoAccount, QStringLiteral("No sync account is set up"));
            account = *stored;
            const QString fromKeyring = co_await password_store::read(account.passwordKey());
            password = fromKeyring.toUtf8();
        }
        QNetworkAccessManager network;
        const SyncReport report = co_await calendar_sync::run(network, db, account, QString::fromUtf8(password));
        std::fprintf(output, "%s\n", calendar_sync::reportSummary(report).toUtf8().constData());
    } catch (const SyncError& error) {
        QString text = QStringLiteral("sync failed: ") + error.userText();
        if (!error.detail().isEmpty()) text += QStringLiteral(" (") + error.detail() + QLatin1Char(')');
        throw std::runtime_error(text.toStdString());
    }
}

QCoro::Task<void> transfer(const Command& command, const QString& path, const QByteArray& input, std::FILE* output) {
    DatabaseFactory& factory = databaseFactory();
    // Opens the file with DatabaseHelper's schema version and creation function.
    std::shared_ptr<AppDatabase> db =
        co_await factory.openDatabase(path, DatabaseHelper::kSchemaVersion, &DatabaseHelper::_createDB);

    if (command.action == QLatin1String("sync")) {
        co_await sync(command, db, input, output);
        co_return;
    }

    if (command.action == QLatin1String("export")) {
        const CalendarTransfer::ExportResult result = co_await CalendarTransfer::exportCalendar(db);
        writeOutput(command.file, result.calendar, output);
        // For "-" the calendar itself fills output, so the summary is printed only when the export
        // goes to a file.
        if (command.file != QLatin1String("-"))
            std::fprintf(output, "%s\n", CalendarTransfer::exportSummary(result).toUtf8().constData());
    } else {
        try {
            const CalendarTransfer::ImportResult result = co_await CalendarTransfer::importCalendar(db, input);
            std::fprintf(output, "%s\n", CalendarTransfer::importSummary(result).toUtf8().constData());
        } catch (const ICalendarError& error) {
            // Import errors are prefixed with their source, for example "standard input: ..." or
            // "cal.ics: ...".
            const QString name = command.file == QLatin1String("-") ? QStringLiteral("standard input") : command.file;
            throw std::runtime_error(name.toStdString() + ": " + error.what());
        }
    }
}

void printError(std::FILE* errors, const char* message) {
    std::fprintf(errors, "dayvane-ics: %s\n", message);
    // Flushed at once so the line is out even if the process ends right after.
    std::fflush(errors);
}

}  // namespace

// Both handlers print through printError and give 1; exceptions that do not derive from
// std::exception are not caught here.
QCoro::Task<int> run(QStringList arguments, std::FILE* output, std::FILE* errors) {
    int code = 0;
    try {
        const Command command = parse(arguments);
        code = co_await execute(command, output);
    } catch (const UsageError& error) {
        printError(errors, error.what());
        code = 1;
    } catch (const std::exception& error) {
        printError(errors, error.what());
        code = 1;
    }
    std::fflush(output);
    // Lets the worker finish and close the file before the process ends.
    installDatabaseFactory(nullptr);
    co_return code;
}

}  // namespace ics_tool

}  // namespace dayvane
