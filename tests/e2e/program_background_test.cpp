// The real program running without its window, on a private desktop with dunst and a stand-in
// tray host (a StatusNotifierWatcher owned by the test, as a panel owns it): closing the window
// with "keep reminding" on leaves the process and its reminders running; the tray's D-Bus menu
// opens the window and quits; a second start shows the first one's window and ends; a start with
// --background shows no window, arms the reminders and writes the login entry, which the setting
// removes again.
//
// The program's wall clock is moved with libfaketime so that a reminder two hours ahead falls due
// some seconds after the start.
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "program_output.h"
#include "store_test_util.h"
#include "x11_close_request.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>


namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef DAYVANE_FAKETIME_LIBRARY
#error "DAYVANE_FAKETIME_LIBRARY must name libfaketimeMT"
#endif

namespace test {

// Stands in for a desktop panel: owns org.kde.StatusNotifierWatcher, says a host is there, and
// remembers the items that register.
class StandInTrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    bool start(QDBusConnection bus) {
        bus_ = bus;
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                  QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties) &&
               bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return items_; }

    // The bus name and menu path of the latest item (waits up to `timeoutMs` for one).
    bool waitForItem(int timeoutMs) { return QTest::qWaitFor([&] { return !items_.isEmpty(); }, timeoutMs); }

    // Clicks the entry labelled `label` in the latest item's D-Bus menu; returns what went wrong.
    QString click(const QString& label) {
        if (items_.isEmpty()) return QStringLiteral("no tray item registered");
        const QString service = items_.last();
        QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menuReply = bus_.call(get, QDBus::Block, 10000);
        if (menuReply.type() != QDBusMessage::ReplyMessage) return QStringLiteral("Menu: ") + menuReply.errorMessage();
        const QString menu = menuReply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();

        QDBusMessage layout = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage layoutReply = bus_.call(layout, QDBus::Block, 10000);
        if (layoutReply.type() != QDBusMessage::ReplyMessage || layoutReply.arguments().size() < 2)
            return QStringLiteral("GetLayout: ") + layoutReply.errorMessage();
        QMap<QString, int> ids;
        collect(layoutReply.arguments().at(1).value<QDBusArgument>(), ids);
        if (!ids.contains(label)) return QStringLiteral("no entry %1 in %2").arg(label, QStringList(ids.keys()).join(u','));

        QDBusMessage event = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                            QStringLiteral("Event"));
        event << ids.value(label) << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0)))
              << 0u;
        const QDBusMessage eventReply = bus_.call(event, QDBus::Block, 10000);
        if (eventReply.type() != QDBusMessage::ReplyMessage) return QStringLiteral("Event: ") + eventReply.errorMessage();
        return {};
    }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) { items_.append(service); }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private:
    // One (ia{sv}av) layout node and its children.
    static void collect(const QDBusArgument& node, QMap<QString, int>& ids) {
        int id = 0;
        QVariantMap properties;
        node.beginStructure();
        node >> id >> properties;
        node.beginArray();
        while (!node.atEnd()) {
            QDBusVariant child;
            node >> child;
            collect(child.variant().value<QDBusArgument>(), ids);
        }
        node.endArray();
        node.endStructure();
        if (properties.contains(QStringLiteral("label"))) ids.insert(properties.value(QStringLiteral("label")).toString(), id);
    }

    QDBusConnection bus_{QString()};
    QStringList items_;
};

}  // namespace test

namespace {

const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");
const QString kWindowTitle = QStringLiteral("^dayvane$");
const QString kSaved = QStringLiteral("=== WINDOW SAVED TO REGISTRY ===");

class ProgramBackground : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start(), QString());
        ASSERT_TRUE(tray_.start(session_.connection()));
        clockFile_ = session_.home() + QStringLiteral("/faketime");
        setWallClockOffset(0);
    }
    void TearDown() override {
        for (QProcess* program : {&program_, &second_}) {
            if (program->state() == QProcess::NotRunning) continue;
            program->terminate();
            if (!program->waitForFinished(5000)) program->kill();
            program->waitForFinished(2000);
        }
    }

    void setWallClockOffset(qint64 seconds) {
        QFile file(clockFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((seconds < 0 ? QByteArray::number(seconds) : '+' + QByteArray::number(seconds)) + '\n');
    }

    // The preferences file as the settings dialog leaves it.
    void writePreferences(const QByteArray& json) {
        const QString folder = session_.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/com.quenmoor/dayvane");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    QString autostartFile() const {
        return session_.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
               QStringLiteral("/autostart/com.quenmoor.dayvane.desktop");
    }

    // An appointment two hours ahead on a whole minute; the program's clock then stands
    // `secondsBefore` seconds before it.
    qint64 insertDueIn(int secondsBefore, const QString& text) {
        QDateTime at = QDateTime::currentDateTime().addSecs(2 * 3600);
        at.setTime(QTime(at.time().hour(), at.time().minute()));
        setWallClockOffset(QDateTime::currentDateTime().secsTo(at) - secondsBefore);
        const QDate day = at.date();
        Appointment a = test::appointmentAt(LocalDateTime::local(day.year(), day.month(), day.day()), at.time().hour(),
                                            at.time().minute(), text);
        return test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    }

    void start(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DAYVANE_FAKETIME_LIBRARY));
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile_);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(store_.workingDirectory());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(DAYVANE_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    bool waitForLine(const QString& line, int timeoutMs) { return test::waitForOutputLine(program_, output_, line, timeoutMs); }
    std::string transcript() { return (output_ + QString::fromLocal8Bit(program_.readAllStandardError())).toStdString(); }

    QString waitForVisibleWindow() {
        QString window;
        return QTest::qWaitFor([&] { return !(window = session_.findVisibleWindow(kWindowTitle)).isEmpty(); }, 20000)
                   ? window
                   : QString();
    }
    bool waitForNoVisibleWindow() {
        return QTest::qWaitFor([&] { return session_.findVisibleWindow(kWindowTitle).isEmpty(); }, 10000);
    }

    // What a window manager's close button does.
    void requestClose(const QString& window) { test::requestWindowClose(session_.display(), window); }

    test::DesktopSession session_;
    test::StandInTrayWatcher tray_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QProcess second_;
    QString clockFile_;
    QString output_;
};

TEST_F(ProgramBackground, ClosedWindowKeepsRemindingAndTheTraysQuitEndsWithThePlacementSaved) {
    writePreferences(R"({"dayvane.keepRemindingWhenClosed":true})");
    const qint64 id = insertDueIn(25, QStringLiteral("Feed the cat"));
    start(program_, {});
    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Windows timer scheduled for %1").arg(id), 20000)) << transcript();
    ASSERT_TRUE(tray_.waitForItem(20000)) << "no tray icon registered\n" << transcript();
    const QString window = waitForVisibleWindow();
    ASSERT_FALSE(window.isEmpty()) << transcript();

    requestClose(window);
    ASSERT_TRUE(waitForNoVisibleWindow());
    ASSERT_TRUE(waitForLine(kSaved, 10000)) << transcript();
    EXPECT_EQ(program_.state(), QProcess::Running);

    // The reminder comes with the window closed.
    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Windows notification shown for %1").arg(id), 60000)) << transcript();
    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session_.dunstHistory()).isEmpty(); }, 10000));
    EXPECT_EQ(history.value(0).body, QStringLiteral("Feed the cat"));
    EXPECT_TRUE(session_.findVisibleWindow(kWindowTitle).isEmpty());

    // Quit from the tray ends the program as closing does without the setting.
    const int savedBefore = output_.count(kSaved);
    ASSERT_EQ(tray_.click(QStringLiteral("Quit")), QString());
    ASSERT_TRUE(program_.waitForFinished(15000)) << transcript();
    output_ += QString::fromLocal8Bit(program_.readAllStandardOutput());
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(output_.count(kSaved), savedBefore + 1) << transcript();
    EXPECT_TRUE(QFile::exists(session_.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                              QStringLiteral("/dayvane/window-placement")));
}

TEST_F(ProgramBackground, SecondStartShowsTheRunningWindowAndEndsWithoutTouchingTheCalendar) {
    writePreferences(R"({"dayvane.keepRemindingWhenClosed":true})");
    start(program_, {});
    ASSERT_TRUE(waitForLine(QStringLiteral("Found and scheduled"), 20000)) << transcript();
    const QString window = waitForVisibleWindow();
    ASSERT_FALSE(window.isEmpty()) << transcript();
    requestClose(window);
    ASSERT_TRUE(waitForNoVisibleWindow());

    start(second_, {});
    ASSERT_TRUE(second_.waitForFinished(20000));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0) << second_.readAllStandardError().toStdString();
    const QString secondOutput = QString::fromLocal8Bit(second_.readAllStandardOutput());
    EXPECT_FALSE(secondOutput.contains(QStringLiteral("[DEBUG DB]"))) << secondOutput.toStdString();
    EXPECT_FALSE(secondOutput.contains(kTag)) << secondOutput.toStdString();

    // The first one shows its window again and still owns the name.
    EXPECT_EQ(waitForVisibleWindow(), window);
    EXPECT_EQ(program_.state(), QProcess::Running);
    const QDBusReply<uint> owner =
        session_.connection().interface()->servicePid(QStringLiteral("com.quenmoor.dayvane"));
    ASSERT_TRUE(owner.isValid());
    EXPECT_EQ(qint64(owner.value()), program_.processId());
}

TEST_F(ProgramBackground, StartAtLoginRunsWithoutAWindowUntilTheTrayOpensItAndTheSettingRemovesTheEntry) {
    writePreferences(R"({"dayvane.startAtLogin":true})");
    const qint64 id = insertDueIn(3600, QStringLiteral("Dentist"));
    start(program_, {QStringLiteral("--background")});
    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Windows timer scheduled for %1").arg(id), 20000)) << transcript();
    // The entry is written after the first frame, so by then a window would have been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autostartFile()); }, 20000)) << transcript();
    EXPECT_TRUE(session_.findVisibleWindow(kWindowTitle).isEmpty());
    ASSERT_TRUE(tray_.waitForItem(20000)) << "no tray icon registered\n" << transcript();

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {autostartFile()});
    ASSERT_TRUE(validate.waitForFinished(20000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    QFile entry(autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + QStringLiteral(DAYVANE_PROGRAM) + QStringLiteral(" --background\n")))
        << text.toStdString();

    ASSERT_EQ(tray_.click(QStringLiteral("Open Dayvane")), QString());
    EXPECT_FALSE(waitForVisibleWindow().isEmpty());
    ASSERT_EQ(tray_.click(QStringLiteral("Quit")), QString());
    ASSERT_TRUE(program_.waitForFinished(15000)) << transcript();
    EXPECT_EQ(program_.exitCode(), 0);

    // The setting turned off (as the settings dialog stores it): the next start removes the entry.
    writePreferences(R"({"dayvane.startAtLogin":false})");
    output_.clear();
    start(program_, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(autostartFile()); }, 20000)) << transcript();
}

}  // namespace

}  // namespace dayvane

#include "program_background_test.moc"
