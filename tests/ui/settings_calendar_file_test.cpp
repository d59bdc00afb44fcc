// The settings dialog's calendar file entries in the running app: import arms the reminders and
// refreshes the home page, export writes the file, and a broken file is reported in the dialog.
#include "alarm_helper.h"
#include "calendar_grid.h"
#include "calendar_home_page.h"
#include "calendar_menu_cell.h"
#include "clock.h"
#include "dayvane_app.h"
#include "dialog_test_util.h"
#include "fresh_store.h"
#include "hostile_calendars.h"
#include "modal_dialog.h"
#include "preferences_store.h"
#include "settings_dialog.h"
#include "settings_dialog_state.h"
#include "store_test_util.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace dayvane {

namespace {

// Two events. Dentist has a display alarm 30 minutes before a 10:00 start. Gym repeats weekly 20
// times and has no alarm. Cut just before END:VCALENDAR, the text is exactly 20 lines long, ending
// with the second END:VEVENT, which is the line the broken-file error names.
const QByteArray kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
    "BEGIN:VEVENT\r\nUID:dentist\r\nDTSTAMP:20260401T000000Z\r\nDTSTART:20260505T100000\r\nSUMMARY:Dentist\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:gym\r\nDTSTAMP:20260401T000000Z\r\nDTSTART:20260401T180000\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\n"
    "SUMMARY:Gym\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Members are built in declaration order: the fake clock is installed, then the fresh store, then
// the temporary directory and the preferences path inside it, then the locator. All of this is in
// place before SetUp creates the app.
class SettingsCalendarFileTest : public ::testing::Test {
public:
    void SetUp() override {
        app_ = std::make_unique<DayvaneApp>();
        ASSERT_TRUE(test::showApp(*app_));
    }
    void TearDown() override {
        // Open dialogs are closed and pending work is allowed to finish while the app still
        // exists. Only then is the app destroyed.
        if (app_) test::closeOpenDialogsAndSettle(*app_);
        app_.reset();
    }

    // Opens the dialog with a chooser that answers `path` (empty: the user cancels).
    SettingsDialog* openSettings(const QString& path) {
        SettingsDialog* dialog = test::openSettingsFromMenu(*app_);
        if (dialog) {
            // The chooser records whether it was asked for an export and returns `path`. Import
            // passes false and export passes true, as the chooserCalls_ checks expect.
            dialog->setCalendarFileChooser([this, path](QWidget*, bool forExport) {
                chooserCalls_ << forExport;
                return path;
            });
        }
        return dialog;
    }

    // Writes `data` into the temporary directory and returns the full path. Open and write results
    // are not checked.
    QString write(const char* name, const QByteArray& data) {
        const QString path = dir_.filePath(QLatin1String(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return path;
    }

    static QLabel* message(SettingsDialog* dialog) { return dialog->findChild<QLabel*>(QStringLiteral("calendarFileMessage")); }
    static void click(SettingsDialog* dialog, const char* name) {
        QTest::mouseClick(dialog->findChild<QWidget*>(QLatin1String(name)), Qt::LeftButton);
    }

    // A fixed clock makes "next occurrence" and alarm fire times deterministic.
    FakeClock clock_{LocalDateTime::local(2026, 5, 2, 9, 0)};
    ScopedClock scoped_{&clock_};
    test::FreshStore store_;
    QTemporaryDir dir_;
    // Relies on dir_ being declared above, so the directory exists before its path is taken.
    QString preferences_ = dir_.filePath(QStringLiteral("preferences.json"));
    // Points the app's preferences at the temporary file instead of the user's real one.
    ScopedPreferencesLocator locator_{[this]() -> std::optional<QString> { return preferences_; }};
    QList<bool> chooserCalls_;
    std::unique_ptr<DayvaneApp> app_;
};

TEST_F(SettingsCalendarFileTest, ImportArmsRemindersAndRefreshesTheHomePage) {
    SettingsDialog* dialog = openSettings(write("in.ics", kCalendar));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>("importCalendarFile")->findChild<QLabel*>()->text(), "Import calendar file…");
    EXPECT_EQ(dialog->findChild<QWidget*>("exportCalendarFile")->findChild<QLabel*>()->text(), "Export calendar file…");
    EXPECT_FALSE(message(dialog)->isVisible());
    const LocalDateTime dentistDay = LocalDateTime::local(2026, 5, 5);
    EXPECT_FALSE(app_->homePage()->state().appointmentDays().contains(dentistDay));
    // The build count is taken before the import so the later check can show that the home page
    // was rebuilt.
    const quint64 builds = app_->homePage()->state().buildCount();

    click(dialog, "importCalendarFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(dialog)->isVisible(); }, 10000));
    EXPECT_EQ(message(dialog)->text(), "Imported 2 appointments, 1 simplified");
    EXPECT_EQ(chooserCalls_, QList<bool>{false});

    const QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 2);
    for (const Row& row : rows) {
        const qint64 id = std::get<qint64>(*row.find("id"));
        const std::optional<AlarmHelper::PendingAlarm> alarm = AlarmHelper::instance().pendingAlarm(id);
        ASSERT_TRUE(alarm) << id;
        if (alarm->appointment.text == "Dentist") {
            // A start of 10:00 with TRIGGER -PT30M gives a fire time of 9:30 on the same day.
            EXPECT_EQ(alarm->fireTime, LocalDateTime::local(2026, 5, 5, 9, 30));
        } else {
            // Gym has no VALARM, yet it still gets a pending alarm, at its 18:00 start.
            EXPECT_EQ(alarm->fireTime, LocalDateTime::local(2026, 5, 6, 18, 0));  // the gym's next Wednesday
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return app_->homePage()->state().appointmentDays().contains(dentistDay); }, 5000));
    EXPECT_GT(app_->homePage()->state().buildCount(), builds);
    // AlarmHelper is a process-wide instance, so the armed alarms are cancelled to keep them out
    // of later tests.
    for (const Row& row : rows) AlarmHelper::instance().cancelAlarm(std::get<qint64>(*row.find("id")));
}

TEST_F(SettingsCalendarFileTest, ExportWritesEveryAppointment) {
    test::awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(LocalDateTime::local(2026, 5, 3), 8, 0, "one")));
    test::awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(LocalDateTime::local(2026, 5, 4), 8, 0, "two", 3)));
    const QString path = dir_.filePath(QStringLiteral("out.ics"));
    SettingsDialog* dialog = openSettings(path);
    ASSERT_NE(dialog, nullptr);
    click(dialog, "exportCalendarFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(dialog)->isVisible(); }, 10000));
    EXPECT_EQ(message(dialog)->text(), "Exported 2 appointments");
    EXPECT_EQ(chooserCalls_, QList<bool>{true});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 2);
    // The export must carry a weekly rule with no COUNT for the appointment inserted with the
    // extra argument.
    EXPECT_TRUE(text.contains("RRULE:FREQ=WEEKLY\r\n"));
}

TEST_F(SettingsCalendarFileTest, ABrokenFileIsReportedAndStoresNothing) {
    SettingsDialog* dialog = openSettings(write("broken.ics", kCalendar.left(kCalendar.indexOf("END:VCALENDAR"))));
    ASSERT_NE(dialog, nullptr);
    click(dialog, "importCalendarFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(dialog)->isVisible(); }, 10000));
    EXPECT_TRUE(message(dialog)->text().startsWith("Import failed: line 20: the file ends inside VCALENDAR"))
        << message(dialog)->text().toStdString();
    // A failed parse must leave the store empty. No partial import is kept.
    EXPECT_TRUE(test::allAppointmentRows().isEmpty());
}

TEST_F(SettingsCalendarFileTest, ALargeImportShowsProgressAndCancelLeavesTheStoreAsItWas) {
    test::awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(LocalDateTime::local(2026, 5, 3), 8, 0, "kept")));
    // Over the size that shows progress at once, and seconds of repeat rules to work out.
    const QByteArray padding = "X-PADDING:" + QByteArray(SettingsDialogState::kProgressFileBytes, 'p') + "\r\n";
    // The padding goes in before the first event, so the file is larger than kProgressFileBytes:
    // that many 'p' bytes plus the property name and CRLF.
    QByteArray file = test::everyMinuteCalendar(30);
    file.insert(file.indexOf("BEGIN:VEVENT"), padding);
    SettingsDialog* dialog = openSettings(write("large.ics", file));
    ASSERT_NE(dialog, nullptr);
    auto* progressBar = dialog->findChild<QProgressBar*>(QStringLiteral("importProgress"));
    ASSERT_NE(progressBar, nullptr);
    EXPECT_FALSE(progressBar->isVisible());

    click(dialog, "importCalendarFile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progressBar->isVisible(); }, 10000));
    // The store still answers while the file is worked out.
    EXPECT_EQ(test::awaitTask(DatabaseHelper::instance().getUpcomingAppointments(LocalDateTime::local(2026, 5, 2))).size(), 1);
    // The import must still be running when cancel is pressed.
    EXPECT_TRUE(dialog->state().importing());
    click(dialog, "cancelImport");
    // A generous timeout, since cancelling waits for the running import to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(dialog)->isVisible(); }, 60000));
    EXPECT_EQ(message(dialog)->text(), "Import cancelled; nothing was added");
    EXPECT_FALSE(progressBar->isVisible());
    const QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    // Only the appointment stored before the import remains.
    EXPECT_EQ(std::get<QString>(*rows[0].find("text")), "kept");
}

TEST_F(SettingsCalendarFileTest, CancellingTheFileDialogDoesNothing) {
    // An empty path stands for the user cancelling the file chooser.
    SettingsDialog* dialog = openSettings(QString());
    ASSERT_NE(dialog, nullptr);
    click(dialog, "importCalendarFile");
    click(dialog, "exportCalendarFile");
    // Both choosers were asked, in click order, even though neither produced a file.
    EXPECT_EQ(chooserCalls_, (QList<bool>{false, true}));
    QTest::qWait(50);
    EXPECT_FALSE(message(dialog)->isVisible());
    // Passes when there is no database file or when the store has no rows.
    EXPECT_FALSE(QFile::exists(store_.databasePath()) && !test::allAppointmentRows().isEmpty());
}

}  // namespace

}  // namespace dayvane
