// The real program on a private desktop with a calendar file it cannot use: the window that says
// which file and what is wrong appears, the file is left as it was, quitting ends with code 1,
// and for a damaged file "keep it aside" starts an empty calendar with the damaged file kept
// beside the new one.
#include "desktop_session.h"
#include "file_contents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif

namespace {

// Relative to the program's working directory; databaseFile() adds the calendar file's name.
const QString kDatabases = QStringLiteral("/.dayvane/storage/databases");

using test::readAll;
using test::writeAll;

// Each test gets its own working directory and desktop session; the program's standard output is
// discarded, while its standard error stays in a pipe that errors() reads.
class StorageFailureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workingDirectory_.isValid());
        ASSERT_EQ(session_.start(), QString());
    }
    // Only a program still running is ended: terminate, then kill if it has not finished within 5
    // s.
    void TearDown() override {
        if (program_.state() == QProcess::NotRunning) return;
        program_.terminate();
        if (!program_.waitForFinished(5000)) program_.kill();
        program_.waitForFinished(2000);
    }

    QString databaseFile() const { return workingDirectory_.path() + kDatabases + QStringLiteral("/dayvane.db"); }

    void startProgram() {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(workingDirectory_.path());
        program_.setStandardOutputFile(QProcess::nullDevice());
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        // Waits only for the process to start; its windows are awaited separately with
        // waitForWindow.
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Waits for a visible window whose name matches; returns its id (empty when none came).
    QString waitForWindow(const QString& pattern, int timeoutMs) {
        QString id;
        // The id is assigned inside the predicate so the found one is kept; when the time runs out
        // it stays empty.
        QTest::qWaitFor([&] { return !(id = session_.findVisibleWindow(pattern)).isEmpty(); }, timeoutMs);
        return id;
    }

    void press(const QString& window, const QString& keys) {
        // --sync waits until the window has the focus, so the key command, which names no window,
        // goes to it.
        session_.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session_.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    }

    QString errors() {
        // Reading drains the pipe, so the text is kept in errors_ and each call returns everything
        // seen so far.
        errors_ += QString::fromLocal8Bit(program_.readAllStandardError());
        return errors_;
    }

    QTemporaryDir workingDirectory_;
    test::DesktopSession session_;
    QProcess program_;
    QString errors_;
};

// A calendar file with one appointment, written without the program.
void writeCalendar(const QString& path) {
    // The folder is made first because the database is only created in a folder that exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // A complete calendar with user_version 1 and one row, so in the locked case only the lock can
    // make the file unusable.
    db.exec("CREATE TABLE appointments (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT NOT NULL, wann TEXT NOT "
            "NULL, text TEXT, hasNotification INTEGER, bell INTEGER, repeats INTEGER, origRepeats INTEGER, minutes "
            "INTEGER, dayOfWeek INTEGER, dayOfMonth INTEGER, week INTEGER, month INTEGER, done INTEGER, music "
            "INTEGER, early INTEGER, uri TEXT)");
    db.exec("PRAGMA user_version = 1");
    db.exec("INSERT INTO appointments (datum, wann, text) VALUES ('2099-05-04T09:00:00.000', '9:0', 'Dentist')");
}

TEST_F(StorageFailureEndToEnd, AFileThatCannotBeUsedIsNamedAndLeftAsItWasWhenTheUserQuits) {
    struct Case {
        const char* name;
        // Prepares the working directory; returns the path whose bytes must not change, and may
        // keep something alive (a writer holding its lock) through `keep`.
        std::function<QString(const QString& workingDirectory, std::shared_ptr<void>& keep)> prepare;
        const char* words;
    };
    const Case cases[] = {
        {"a damaged file (not a database)",
         [](const QString& dir, std::shared_ptr<void>&) {
             const QString file = dir + kDatabases + QStringLiteral("/dayvane.db");
             // 52 bytes of text repeated 20 times: 1040 bytes with no database header.
             writeAll(file, QByteArray("These are not the appointments you are looking for.\n").repeated(20));
             return file;
         },
         "is damaged or is not a Dayvane calendar"},
        {"a folder that cannot be made (a file is in its way)",
         [](const QString& dir, std::shared_ptr<void>&) {
             // A plain file where the storage folder should be, so the databases folder beneath it
             // cannot be made; the blocking file is what must stay unchanged.
             const QString blocker = dir + QStringLiteral("/.dayvane/storage");
             writeAll(blocker, "in the way");
             return blocker;
         },
         "folder for the calendar file cannot be made"},
        {"a file another program holds locked while it writes",
         [](const QString& dir, std::shared_ptr<void>& keep) {
             const QString file = dir + kDatabases + QStringLiteral("/dayvane.db");
             writeCalendar(file);
             // Another process: a lock of this one would go with any descriptor of the file it
             // closes (POSIX record locks), such as the test's own read of the bytes.
             auto writer = std::shared_ptr<QProcess>(new QProcess, [](QProcess* p) {
                 p->kill();
                 p->waitForFinished(5000);
                 delete p;
             });
             writer->start(QStringLiteral("sqlite3"), {file});
             // ".print locked" runs only after BEGIN EXCLUSIVE and the UPDATE, so seeing "locked"
             // on its output means the lock is held.
             writer->write("BEGIN EXCLUSIVE;\nUPDATE appointments SET text = 'being changed';\n.print locked\n");
             QTest::qWaitFor([&] { return writer->readAllStandardOutput().contains("locked"); }, 10000);
             keep = writer;
             return file;
         },
         "Another program is using the calendar file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A previous case may have left .dayvane as a folder or, in the blocked-folder case, as a
        // file; both removals run so either is gone.
        QDir(workingDirectory_.path() + QStringLiteral("/.dayvane")).removeRecursively();
        QFile::remove(workingDirectory_.path() + QStringLiteral("/.dayvane"));
        errors_.clear();
        std::shared_ptr<void> keep;
        const QString guarded = c.prepare(workingDirectory_.path(), keep);
        // The bytes are taken before the program starts and compared after it has quit.
        const QByteArray before = readAll(guarded);
        startProgram();

        // The busy timeout (5 s) runs before a locked file is given up.
        const QString window = waitForWindow(QStringLiteral("^Dayvane could not start$"), 20000);
        ASSERT_FALSE(window.isEmpty()) << "no failure window; standard error:\n" << errors().toStdString();
        // The explanation may reach standard error after the window appears, so it is polled for
        // up to 5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors().contains(QLatin1String(c.words)); }, 5000))
            << errors().toStdString();
        EXPECT_TRUE(errors().contains(databaseFile())) << "names the file: " << errors().toStdString();
        EXPECT_TRUE(session_.findVisibleWindow(QStringLiteral("^Dayvane$")).isEmpty()) << "no calendar behind it";

        // Escape closes the failure window, which must end the program normally with exit code 1.
        press(window, QStringLiteral("Escape"));
        ASSERT_TRUE(program_.waitForFinished(10000));
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 1);
        EXPECT_EQ(readAll(guarded), before) << "the file is left as it was";
        // No "*.damaged-*" copy may appear unless the user chose to keep the file aside.
        EXPECT_EQ(QDir(QFileInfo(databaseFile()).absolutePath())
                      .entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 0);
    }
}

TEST_F(StorageFailureEndToEnd, KeepingADamagedFileAsideStartsAnEmptyCalendarBesideIt) {
    // 16 bytes of SQLite's header text and a NUL, then 4080 filler bytes: 4096 bytes that start
    // like a database but are not one.
    const QByteArray damaged = QByteArray("SQLite format 3").append('\0').append(QByteArray(4080, '\x5a'));
    writeAll(databaseFile(), damaged);
    startProgram();
    const QString window = waitForWindow(QStringLiteral("^Dayvane could not start$"), 20000);
    ASSERT_FALSE(window.isEmpty()) << errors().toStdString();
    EXPECT_EQ(readAll(databaseFile()), damaged) << "nothing happens to the file before the user chooses";

    // alt+k chooses to keep the damaged file aside, after which the calendar window must appear.
    press(window, QStringLiteral("alt+k"));
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Dayvane$"), 20000).isEmpty())
        << "the calendar did not start; standard error:\n" << errors().toStdString();
    const QDir folder(QFileInfo(databaseFile()).absolutePath());
    const QStringList kept = folder.entryList({QStringLiteral("dayvane.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << folder.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    // The kept file's suffix is a date as four, two and two digits with no time part, for example
    // dayvane.db.damaged-2099-05-04.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dayvane\\.db\\.damaged-\\d{4}-\\d{2}-\\d{2}$")).match(kept[0]).hasMatch())
        << kept[0].toStdString();
    EXPECT_EQ(readAll(folder.filePath(kept[0])), damaged) << "the damaged file is kept as it was";
    // Standard error must name where the damaged file was kept.
    EXPECT_TRUE(errors().contains(folder.filePath(kept[0]))) << errors().toStdString();

    // The new file is opened read-only so the check cannot change it: a fresh calendar with
    // user_version 1, no appointments and a clean integrity check.
    SQLite::Database fresh(databaseFile().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(fresh.execAndGet("PRAGMA user_version").getInt(), 1);
    EXPECT_EQ(fresh.execAndGet("SELECT count(*) FROM appointments").getInt(), 0);
    EXPECT_EQ(fresh.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

}  // namespace

}  // namespace dayvane
