// The settings dialog's Sync section: reachable by keyboard and named for screen readers; "Find
// calendars" offers what the server has; "Save account" hands the chosen calendar and the password
// to the account service; "Sync now" and the state line go through the app's scheduler.
#include "settings_dialog.h"

#include "clock.h"
#include "color_scheme_provider.h"
#include "dialog_test_util.h"
#include "modal_dialog.h"
#include "settings_dialog_state.h"
#include "sync_account_service.h"
#include "sync_scheduler.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace {

// The two calendars the fake's discover offers by default, in this order, so index 0 is Personal
// and index 1 is Work in the combo box.
const QUrl kHome(QStringLiteral("https://dav.example.org/calendars/ann/"));
const CalendarChoice kPersonal{QUrl(QStringLiteral("https://dav.example.org/calendars/ann/personal/")), QStringLiteral("Personal")};
const CalendarChoice kWork{QUrl(QStringLiteral("https://dav.example.org/calendars/ann/work/")), QStringLiteral("Work")};

// The fake records each call as one line in `calls`, with its arguments joined by spaces, so tests
// compare whole call sequences; `stored`, `choices` and `discoverError` decide what load and
// discover give back.
class FakeAccountService final : public SyncAccountService {
public:
    // Returns whatever `stored` holds; an empty optional stands for no account, and the
    // stored-account test fills it before opening the dialog.
    QCoro::Task<std::optional<SyncAccount>> load() override { co_return stored; }
    // The call is logged before any throw, so a refused discovery still shows in `calls`.
    QCoro::Task<QList<CalendarChoice>> discover(QUrl address, QString user, QString password) override {
        calls << QStringLiteral("discover %1 %2 %3").arg(address.toString(), user, password);
        if (discoverError) throw *discoverError;
        co_return choices;
    }
    QCoro::Task<void> save(SyncAccount account, QString password) override {
        calls << QStringLiteral("save %1 %2 %3 %4").arg(account.calendarUrl.toString(), account.userName, account.calendarName, password);
        stored = account;
        co_return;
    }
    QCoro::Task<void> remove() override {
        calls << QStringLiteral("remove");
        stored.reset();
        co_return;
    }
    std::optional<SyncAccount> stored;
    QList<CalendarChoice> choices{kPersonal, kWork};
    // When set, every discover throws this error instead of returning `choices`.
    std::optional<SyncError> discoverError;
    QStringList calls;
};

class SettingsSyncTest : public ::testing::Test {
public:
    // Done before the window is shown, so the dialog opened later finds a scheduler that reports
    // an account.
    void SetUp() override {
        scheduler_.setHasAccount(true);
        // A failed ASSERT here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(test::showProviderWindow(window_, QSize(455, 768), {getColorScheme(ColorMode::pink), ColorMode::pink, {}},
                                             &provider_, &page_));
    }
    // gtest runs TearDown even after a fatal failure ends the body early, so a dialog left open by
    // a failed test is handed here with its pending task.
    void TearDown() override { test::closeOpenDialogs(window_, pending_); }

    // Each call overwrites `pending_`, so a test that reopens the dialog first waits until the
    // earlier task is ready.
    SettingsDialog* open() {
        auto* dialog = new SettingsDialog(16, [](double) {});
        pending_ = showModalDialog(page_, dialog);
        EXPECT_TRUE(dialog->isVisible());
        return dialog;
    }

    template <typename T = QWidget>
    static T* find(SettingsDialog* dialog, const char* name) {
        return test::child<T>(dialog, name);
    }

    // Fixed at 10:42 so the state line reads "Last synced 10:42 AM". The scoped members are
    // declared after what they install and before `window_`, so they are destroyed after the
    // window and before the objects they point to.
    FakeClock clock_{LocalDateTime::local(2026, 5, 2, 10, 42)};
    ScopedClock scopedClock_{&clock_};
    FakeAccountService service_;
    ScopedSyncAccountService scopedService_{&service_};
    int syncs_ = 0;
    // Counts runs in `syncs_` and returns an empty report, so a test can tell whether "Sync now"
    // reached this scheduler.
    SyncScheduler scheduler_{[this]() -> QCoro::Task<SyncReport> {
        ++syncs_;
        co_return SyncReport{};
    }};
    ScopedSyncScheduler scopedScheduler_{&scheduler_};
    QWidget window_;
    ColorSchemeProvider* provider_ = nullptr;
    QWidget* page_ = nullptr;
    QCoro::Task<void> pending_;
};

TEST_F(SettingsSyncTest, FieldsAndButtonsAreTabStopsNamedForScreenReaders) {
    SettingsDialog* dialog = open();
    auto* server = find<QLineEdit>(dialog, "syncServerAddress");
    auto* password = find<QLineEdit>(dialog, "syncPassword");
    ASSERT_TRUE(server && password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    struct Named {
        const char* object;
        QAccessible::Role role;
        const char* name;
    };
    const Named named[] = {
        {"syncServerAddress", QAccessible::EditableText, "Server address"},
        {"syncUserName", QAccessible::EditableText, "User name"},
        {"syncPassword", QAccessible::EditableText, "Password"},
        {"findCalendars", QAccessible::Button, "Find calendars"},
        {"syncCalendar", QAccessible::ComboBox, "Calendar"},
        {"saveSyncAccount", QAccessible::Button, "Save account"},
        {"removeSyncAccount", QAccessible::Button, "Remove account"},
        {"syncNow", QAccessible::Button, "Sync now"},
    };
    // SCOPED_TRACE puts the object name on any failure in this pass of the loop.
    for (const Named& n : named) {
        SCOPED_TRACE(n.object);
        QWidget* w = find(dialog, n.object);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), n.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(n.name));
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(password)->state().passwordEdit);
    // A sighted user sees the same names beside the fields.
    QStringList labels;
    // Only labels with a buddy are kept, in child order, so the expected list also checks that
    // each visible name is attached to its field.
    for (QLabel* label : find(dialog, "syncSection")->findChildren<QLabel*>())
        if (label->buddy()) labels << label->text();
    EXPECT_EQ(labels, QStringList({"Server address", "User name", "Password", "Calendar"}));

    // Tab goes through the section in reading order; what cannot be used yet is skipped.
    server->setFocus(Qt::TabFocusReason);
    QStringList order;
    // Four Tabs from the server field. The combo box is not among the stops because it is disabled
    // until calendars are found, so Tab goes from findCalendars straight to saveSyncAccount.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"syncUserName", "syncPassword", "findCalendars", "saveSyncAccount"}));
}

TEST_F(SettingsSyncTest, FindCalendarsThenSaveStoresTheChosenCalendarAndThePassword) {
    SettingsDialog* dialog = open();
    auto* combo = find<QComboBox>(dialog, "syncCalendar");
    auto* password = find<QLineEdit>(dialog, "syncPassword");
    ASSERT_TRUE(combo && password);
    EXPECT_FALSE(combo->isEnabled());

    // Typed by keyboard; Enter in the password field looks for the calendars and keeps the dialog.
    find<QLineEdit>(dialog, "syncServerAddress")->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dav.example.org"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ann"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s3cret pass"));
    QTest::keyClick(password, Qt::Key_Return);
    // Two items means both calendars from the fake have arrived; the wait allows up to 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 2; }, 5000));
    EXPECT_TRUE(isModalDialogOpen(dialog));
    EXPECT_EQ(service_.calls, QStringList({"discover http://dav.example.org ann s3cret pass"}));
    EXPECT_EQ(combo->itemText(0), "Personal");
    EXPECT_EQ(combo->itemText(1), "Work");
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(password->text().isEmpty()) << "what was typed stays";

    // The second calendar, chosen by keyboard; then Save account by keyboard.
    combo->setFocus(Qt::TabFocusReason);
    // Down moves the selection from index 0 (Personal) to 1 (Work), and the dialog state follows
    // at once.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(dialog->state().chosenCalendar(), 1);
    QTest::keyClick(combo, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "saveSyncAccount");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* message = find<QLabel>(dialog, "syncMessage");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->text() == "Account saved"; }, 5000)) << message->text().toStdString();
    // value(1) is the call after the discover at index 0; if it is missing, value returns an empty
    // string and the comparison fails instead of reading out of range.
    EXPECT_EQ(service_.calls.value(1), "save https://dav.example.org/calendars/ann/work/ ann Work s3cret pass");
    EXPECT_TRUE(isModalDialogOpen(dialog));

    // Sync now runs the scheduler's sync; the state line shows its words.
    auto* syncNow = find<QPushButton>(dialog, "syncNow");
    ASSERT_TRUE(syncNow->isEnabled());
    // `before` is read after start(), so only the sync caused by the click is counted.
    scheduler_.start();
    const int before = syncs_;
    test::click(syncNow);
    // Checked with no wait, so the click must start the scheduler's sync synchronously.
    EXPECT_EQ(syncs_, before + 1);
    auto* state = find<QLabel>(dialog, "syncState");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->isVisible(); }, 5000));
    EXPECT_EQ(state->text(), "Last synced 10:42 AM");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(state)->text(QAccessible::Name), "Last synced 10:42 AM");
}

TEST_F(SettingsSyncTest, WhatGoesWrongIsSaidInTheDialog) {
    SettingsDialog* dialog = open();
    auto* message = find<QLabel>(dialog, "syncMessage");
    find<QLineEdit>(dialog, "syncServerAddress")->setText("https://dav.example.org");
    find<QLineEdit>(dialog, "syncUserName")->setText("ann");
    find<QLineEdit>(dialog, "syncPassword")->setText("wrong");

    // Save before any discovery gives the message and no save call.
    test::click(find(dialog, "saveSyncAccount"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 5000));
    EXPECT_EQ(message->text(), "Find the calendars first, then choose one");

    service_.discoverError = SyncError(SyncError::Kind::PasswordRefused, "The server refused the password");
    test::click(find(dialog, "findCalendars"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->text() == "The server refused the password"; }, 5000));
    // After a refused password the combo box stays empty, and the check below confirms that
    // nothing was saved.
    EXPECT_EQ(find<QComboBox>(dialog, "syncCalendar")->count(), 0);
    EXPECT_FALSE(service_.calls.join(' ').contains("save"));

    // A server without a calendar for appointments.
    service_.discoverError.reset();
    service_.choices.clear();
    test::click(find(dialog, "findCalendars"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->text() == "The server offers no calendar for appointments"; }, 5000));

    // The scheduler's own failure shows in the state line.
    SyncScheduler failing([]() -> QCoro::Task<SyncReport> {
        throw SyncError(SyncError::Kind::Unreachable, "Could not reach the server");
        co_return SyncReport{};
    });
    // Installed until the end of the test body; the dialog is then closed and reopened so the new
    // one is built while `failing` is the scheduler.
    ScopedSyncScheduler scoped(&failing);
    closeModalDialog(dialog);
    // Waiting until the task is ready keeps open() from overwriting `pending_` while the first
    // dialog is still closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending_.isReady(); }, 5000));
    dialog = open();
    failing.setHasAccount(true);
    failing.start();
    auto* state = find<QLabel>(dialog, "syncState");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->isVisible(); }, 5000));
    EXPECT_EQ(state->text(), "Could not reach the server");
    // Closed here because `failing` and `scoped` are destroyed at the end of the body, before
    // TearDown runs.
    closeModalDialog(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending_.isReady(); }, 5000));
}

TEST_F(SettingsSyncTest, AStoredAccountIsShownAndCanBeRemoved) {
    // A stored Work account; the scheduler is started before the dialog opens, so the state line
    // already has a time when the dialog is shown.
    service_.stored = SyncAccount{QUrl("https://dav.example.org"), kWork.url, "ann", "Work"};
    scheduler_.start();
    SettingsDialog* dialog = open();
    auto* combo = find<QComboBox>(dialog, "syncCalendar");
    // One item: only the stored calendar is listed, because no discovery has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 1; }, 5000));
    EXPECT_EQ(combo->currentText(), "Work");
    EXPECT_EQ(find<QLineEdit>(dialog, "syncServerAddress")->text(), "https://dav.example.org");
    EXPECT_EQ(find<QLineEdit>(dialog, "syncUserName")->text(), "ann");
    EXPECT_EQ(find<QLineEdit>(dialog, "syncPassword")->text(), "") << "the password is never shown";
    EXPECT_EQ(find<QLabel>(dialog, "syncState")->text(), "Last synced 10:42 AM");

    // Runs only when DAYVANE_SCREENSHOTS names a folder. The password field is filled for the
    // image after the empty-field check has passed.
    if (const QString folder = qEnvironmentVariable("DAYVANE_SCREENSHOTS"); !folder.isEmpty()) {
        find<QLineEdit>(dialog, "syncPassword")->setText("password");
        QDir().mkpath(folder);
        window_.grab().save(folder + "/sync-account.png");
    }

    test::click(find(dialog, "removeSyncAccount"));
    auto* message = find<QLabel>(dialog, "syncMessage");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->text() == "Account removed; the appointments stay"; }, 5000));
    // Removal is the only call to the service: opening the dialog called load, which the fake does
    // not log.
    EXPECT_EQ(service_.calls, QStringList({"remove"}));
    EXPECT_EQ(combo->count(), 0);
    // With the account gone, Sync now is disabled.
    EXPECT_FALSE(find<QPushButton>(dialog, "syncNow")->isEnabled());
}

// No fixture, so no account service or scheduler is installed, and the section stays hidden.
TEST(SettingsSyncAbsent, NoServiceNoSection) {
    QWidget window;
    ColorSchemeProvider* provider = nullptr;
    QWidget* page = nullptr;
    ASSERT_TRUE(test::showProviderWindow(window, QSize(455, 768), {getColorScheme(ColorMode::pink), ColorMode::pink, {}},
                                         &provider, &page));
    auto* dialog = new SettingsDialog(16, [](double) {});
    QCoro::Task<void> pending = showModalDialog(page, dialog);
    EXPECT_FALSE(dialog->findChild<QWidget*>("syncSection")->isVisible());
    test::closeOpenDialogs(window, pending);
}

}  // namespace

}  // namespace dayvane
