// dayvane-ics as a user runs it: exit codes, the one error line, standard input and output, the
// database below the working directory or named with --database, and what a broken file leaves.
#include "hostile_calendars.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// exitCode stays -1 when the tool did not start, or did not end with a normal exit; outputs are
// then empty or partial.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Each test gets its own QTemporaryDir as the tool's working directory, so the default database
// below it starts absent and no data is shared between tests.
class IcsTool : public ::testing::Test {
protected:
    // The input is written and standard input closed before waiting, so a tool reading "-" sees
    // end of file instead of waiting for more. After 30 s the process is killed, which reports a
    // crash exit and so -1.
    Outcome run(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setWorkingDirectory(directory_.path());
        process.start(QStringLiteral(DAYVANE_ICS_TOOL), arguments);
        if (!process.waitForStarted(10000)) return {};
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000)) process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString path(const QString& name) const { return directory_.filePath(name); }
    // Where the tool keeps its database when --database is not given, relative to the working
    // directory.
    QString defaultDatabase() const { return path(QStringLiteral(".dayvane/storage/databases/dayvane.db")); }

    // Opens the file read-only; this throws when the database or its table does not exist, so it
    // is only called once an import has created them.
    static int rowCount(const QString& database) {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM appointments").getInt();
    }

    static QString data(const char* name) { return QStringLiteral(DAYVANE_ICS_DATA_DIR "/") + QString::fromLatin1(name); }

    QTemporaryDir directory_;
};

// The order matters: the export before any import must fail because no database exists yet. The
// import creates it, and the second import of the same file adds nothing and reports the two as
// already there.
TEST_F(IcsTool, ImportsAndExportsTheDatabaseBelowTheWorkingDirectory) {
    Outcome missing = run({"export", "-"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.err.count('\n'), 1);
    EXPECT_TRUE(missing.err.startsWith("dayvane-ics: no database at ")) << missing.err.toStdString();

    Outcome imported = run({"import", data("google_style.ics")});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, "Imported 2 appointments, 0 simplified\n");
    EXPECT_TRUE(imported.err.isEmpty());
    EXPECT_EQ(rowCount(defaultDatabase()), 2);

    Outcome exported = run({"export", "-"});
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_TRUE(exported.out.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(exported.out.endsWith("END:VCALENDAR\r\n"));
    EXPECT_EQ(exported.out.count("BEGIN:VEVENT"), 2);
    EXPECT_TRUE(exported.out.contains("SUMMARY:Tax return due"));

    // A file name instead of "-" writes the calendar to that file, relative to the working
    // directory, and prints only a count.
    Outcome toFile = run({"export", "out.ics"});
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "Exported 2 appointments\n");
    QFile written(path("out.ics"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count("BEGIN:VEVENT"), 2);

    Outcome again = run({"import", data("google_style.ics")});
    EXPECT_EQ(again.out, "Imported 0 appointments, 0 simplified, 2 already there\n");
    EXPECT_EQ(rowCount(defaultDatabase()), 2);
}

// The named database is relative to the working directory, and the default one must not be created
// alongside it.
TEST_F(IcsTool, ReadsStandardInputIntoANamedDatabase) {
    QFile file(data("outlook_style.ics"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Outcome imported = run({"--database", "my.db", "import", "-"}, file.readAll());
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, "Imported 1 appointment, 1 simplified\n");
    EXPECT_EQ(rowCount(path("my.db")), 1);
    EXPECT_FALSE(QFile::exists(defaultDatabase()));
}

// The first import leaves two rows. Every failing case must leave exactly two, so a failure adds
// no rows.
TEST_F(IcsTool, FailuresGiveOneLineAndExitCodeOne) {
    ASSERT_EQ(run({"import", data("google_style.ics")}).exitCode, 0);
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray input;
        const char* message;
    };
    const Case cases[] = {
        {"malformed file", {"import", data("timezone_rdate.ics")}, {},
         "timezone_rdate.ics: line 50: VEVENT (UID 123): Got a data line"},
        {"truncated input", {"import", "-"}, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n",
         "standard input: line 3: the file ends inside VEVENT"},
        {"missing file", {"import", "nowhere.ics"}, {}, "nowhere.ics: "},
        {"no action", {"frobnicate", "x"}, {}, "usage: dayvane-ics"},
        {"no file", {"import"}, {}, "usage: dayvane-ics"},
        {"unknown option", {"--verbose", "import", "x"}, {}, "unknown option --verbose"},
        {"database without a name", {"import", "x", "--database"}, {}, "--database needs a file"},
        {"30,000 nested components", {"import", "-"}, test::deeplyNestedCalendar(),
         "standard input: line 19: components nested deeper than 16 levels"},
        {"a zone that changes every second", {"import", "-"}, test::everySecondZoneCalendar(),
         "standard input: line 6: STANDARD of VTIMEZONE (TZID Every/Second) repeats"},
    };
    // Each failure must give one line on standard error with the tool's prefix and the case's
    // text, nothing on standard output, exit code 1, and an unchanged row count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.arguments, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("dayvane-ics: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(rowCount(defaultDatabase()), 2);
    }
}

}  // namespace

}  // namespace dayvane
