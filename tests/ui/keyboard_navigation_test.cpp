// The whole app from the keyboard alone: every key goes to the widget that has the focus, as it
// would from a real keyboard, and a filter proves that no mouse event reached the app. Also the
// focus ring (keyboard only, in the scheme's colours) and what Qt's accessibility layer reports.
#include "dayvane_app.h"

#include "app_test_fixture.h"
#include "appointment_list.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_header.h"
#include "calendar_home_page.h"
#include "calendar_menu_cell.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "dialog_test_util.h"
#include "edit_event_dialog.h"
#include "focus_ring.h"
#include "fresh_store.h"
#include "modal_dialog.h"
#include "preferences_store.h"
#include "settings_dialog.h"
#include "store_test_util.h"
#include "ui_test_util.h"
#include "uncaught_errors.h"
#include "url_launcher.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

// Writes a QString in double quotes, and a QStringList as its items joined by ", ", for assertion
// failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(QStringLiteral(", ")).toStdString(); }

namespace {

// Counts the mouse events that reach any object of the application.
class MouseCounter : public QObject {
public:
    // The filter sits on the application object, so it sees events for every widget, including
    // dialogs, before they are delivered. The destructor removes it, so it never outlives the
    // fixture.
    MouseCounter() { qApp->installEventFilter(this); }
    ~MouseCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // Only button presses, releases and double clicks are counted; moves and wheel events are not.
    // Returning false passes every event on unchanged, so counting never alters what the app does.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: ++count; break;
            default: break;
        }
        return false;
    }
};

// Records each call as "canLaunch <url>" or "launch <url>" and reports success without opening
// anything. The settings test expects exactly two entries, the second a launch.
class FakeLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QString url) override {
        calls << QStringLiteral("canLaunch ") + url;
        co_return true;
    }
    QCoro::Task<bool> launch(QString url) override {
        calls << QStringLiteral("launch ") + url;
        co_return true;
    }
    QStringList calls;
};

class KeyboardTest : public test::AppTestFixture {
protected:
    // The fixture is given 10:30 on December 15, 2026, and the tests treat that day as today. Home
    // returns to it, and a new appointment's time shows as 10:30 AM.
    KeyboardTest() : AppTestFixture(LocalDateTime::local(2026, 12, 15, 10, 30)) {}
    void TearDown() override {
        // Any dialog still open is closed and settled before the app is destroyed. The test then
        // fails if errors_ holds anything, with one entry per line.
        if (app_) test::closeOpenDialogsAndSettle(*app_);
        app_.reset();
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('\n')).toStdString();
    }

    // Shows the app as the host does: a window whose content takes the focus.
    void start(ColorMode mode = ColorMode::pink) {
        // Pink needs no file. Any other mode is written to path_ as JSON, with the enum's integer
        // under "dayvane.colorMode", before the store is installed, so the new app starts in that
        // mode.
        if (mode != ColorMode::pink) {
            QFile file(path_);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArrayLiteral("{\"dayvane.colorMode\":") + QByteArray::number(int(mode)) + "}");
        }
        installPreferencesStore([this]() -> std::optional<QString> { return path_; });  // read afresh
        app_ = std::make_unique<DayvaneApp>();
        app_->resize(420, 720);
        app_->show();
        // The window is activated and focus is given to the app itself. The wait then shows that
        // the content passed the focus on to a day cell within 2 s.
        QApplication::setActiveWindow(app_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(app_.get()));
        app_->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedDay() != nullptr; }, 2000));
        settle();
    }
    CalendarHomePage& page() const { return *app_->homePage(); }
    void settle() {
        // Waits up to 5 s until neither the state's marks query nor the list's query is pending,
        // so later checks see finished data rather than a half-built page.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !page().state().isMarksQueryPending() && !page().list()->isQueryPending(); }, 5000));
    }
    // Waits until the editor has closed and the page's rebuild after it has its results.
    void waitForEditorClosed() {
        // Two waits in order: first the editor is no longer modally open, then the page has built
        // more often than when noteBuilds last ran. noteBuilds must be called before the key that
        // closes the editor. Called after the rebuild, it would make the second wait time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !openDialog<EditEventDialog>(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().state().buildCount() > buildsBefore_; }, 5000));
        settle();
    }
    void noteBuilds() { buildsBefore_ = page().state().buildCount(); }
    QWidget* focus() const { return QApplication::focusWidget(); }
    QString focusName() const {
        if (!focus()) return QStringLiteral("<none>");
        return qobject_cast<CalendarDayWidget*>(focus()) ? QStringLiteral("day") : focus()->objectName();
    }
    // A key press and release where the focus is, as a keyboard gives them.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focus(), nullptr);
        // QTest sends the key to the focused widget, as a real keyboard would. That is why every
        // step first checks that some widget has the focus.
        QTest::keyClick(focus(), key, modifiers);
    }
    // Tabs (or Shift+Tabs) until `name` has the focus; gives up after a round's worth.
    void tabTo(const QString& name, bool backwards = false) {
        // At most 20 presses. If `name` never gets the focus, the assertion fails and shows where
        // the focus ended up.
        for (int i = 0; i < 20 && focusName() != name; ++i) press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focusName(), name);
    }
    template <typename Dialog>
    Dialog* openDialog() const {
        // Only dialogs that isModalDialogOpen reports as open count. A dialog of that type that
        // exists but is closed is skipped, and null means none is open.
        for (Dialog* d : app_->findChildren<Dialog*>())
            if (isModalDialogOpen(d)) return d;
        return nullptr;
    }
    CalendarDayWidget* focusedDay() const { return qobject_cast<CalendarDayWidget*>(focus()); }
    QList<Appointment> stored() const {
        QList<Appointment> result;
        // Reads the rows straight from the database through the test helper, so the checks see
        // what was saved rather than what the page shows.
        for (const Row& row : test::allAppointmentRows()) result << Appointment::fromMap(row);
        return result;
    }
    // Blocks until the insert task has finished, so the data is there before the app starts.
    void insert(const Appointment& a) { test::awaitTask(DatabaseHelper::instance().insertAppointment(a)); }

    // Members are constructed in declaration order. The launcher therefore exists before
    // launcherSlot_ takes its address, and it is destroyed after the slot.
    FakeLauncher launcher_;
    ScopedUrlLauncher launcherSlot_{&launcher_};
    MouseCounter mouse_;
    std::unique_ptr<DayvaneApp> app_;
    quint64 buildsBefore_ = 0;
};

TEST_F(KeyboardTest, FocusStartsOnTheSelectedDay) {
    start();
    ASSERT_NE(focusedDay(), nullptr) << focusName().toStdString();
    // The day that starts with the focus is the fixture's today.
    EXPECT_EQ(focusedDay()->day().date, LocalDateTime::local(2026, 12, 15));
    EXPECT_EQ(mouse_.count, 0);
}

TEST_F(KeyboardTest, ArrowsAndPageKeysMoveTheSelectionAcrossMonths) {
    struct Case {
        const char* name;
        LocalDateTime from;
        Qt::Key key;
        LocalDateTime selected;
        const char* title;
    };
    // Each case names a start day, a key, and the selection and header title that must follow. For
    // example, Down from December 29 adds 7 days and lands on January 5, so the title becomes
    // January 2027.
    const Case cases[] = {
        {"right within the month", LocalDateTime::local(2026, 12, 15), Qt::Key_Right, LocalDateTime::local(2026, 12, 16), "December 2026"},
        {"right off the last day", LocalDateTime::local(2026, 12, 31), Qt::Key_Right, LocalDateTime::local(2027, 1, 1), "January 2027"},
        {"left off the first day", LocalDateTime::local(2026, 12, 1), Qt::Key_Left, LocalDateTime::local(2026, 11, 30), "November 2026"},
        {"down off the last week", LocalDateTime::local(2026, 12, 29), Qt::Key_Down, LocalDateTime::local(2027, 1, 5), "January 2027"},
        {"up off the first week", LocalDateTime::local(2026, 12, 3), Qt::Key_Up, LocalDateTime::local(2026, 11, 26), "November 2026"},
        {"up within the month", LocalDateTime::local(2026, 12, 15), Qt::Key_Up, LocalDateTime::local(2026, 12, 8), "December 2026"},
        {"page down is next month", LocalDateTime::local(2026, 12, 15), Qt::Key_PageDown, LocalDateTime::local(2027, 1, 1), "January 2027"},
        {"page up is previous month", LocalDateTime::local(2026, 12, 15), Qt::Key_PageUp, LocalDateTime::local(2026, 11, 1), "November 2026"},
        {"home is today", LocalDateTime::local(2026, 12, 2), Qt::Key_Home, LocalDateTime::local(2026, 12, 15), "December 2026"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reach the starting day with the arrows too.
        page().state()._resetToCurrentMonth();
        // Each case starts again from the current month. The arrow presses cover the distance from
        // December 15. For example, December 2 gives offset −13, which is 13 Left presses, and
        // December 31 gives 16 Right presses.
        const int offset = static_cast<int>(QDate(2026, 12, 15).daysTo(QDate(c.from.year(), c.from.month(), c.from.day())));
        for (int i = 0; i < std::abs(offset); ++i) press(offset < 0 ? Qt::Key_Left : Qt::Key_Right);
        // ASSERT_EQ here stops the whole test, since later cases would start from a wrong day.
        ASSERT_EQ(page().state()._selectedDay, c.from);
        press(c.key);
        settle();
        EXPECT_EQ(page().state()._selectedDay, c.selected);
        EXPECT_EQ(page().header()->titleText(), QString::fromLatin1(c.title));
        // The focus must follow the selection onto the new day's widget, even when the grid was
        // rebuilt for another month.
        ASSERT_NE(focusedDay(), nullptr) << focusName().toStdString();
        EXPECT_EQ(focusedDay()->day().date, c.selected);
        EXPECT_TRUE(focusedDay()->day().isSelected);
    }
    EXPECT_EQ(mouse_.count, 0);
}

TEST_F(KeyboardTest, TabGoesRoundTheHomePageAndTheEditor) {
    start();
    // Diagnostic only. When DUMP_CHAIN is set, it walks at most 200 widgets of the focus chain and
    // logs each one that can take the focus or has a proxy.
    if (qEnvironmentVariableIsSet("DUMP_CHAIN")) {
        QWidget* w = app_.get();
        for (int i = 0; i < 200; ++i) {
            w = w->nextInFocusChain();
            if (w == app_.get()) break;
            if (w->focusPolicy() != Qt::NoFocus || w->focusProxy())
                qWarning() << w << w->objectName() << w->focusPolicy() << w->focusProxy();
        }
    }
    QStringList order;
    // Starting on a day, the sixth Tab comes back to a day, so the home page has five other stops
    // in this order.
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        order << focusName();
    }
    EXPECT_EQ(order, (QStringList{"menuCell", "appointmentList", "previousMonth", "monthTitle", "nextMonth", "day"}));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("nextMonth"));
    // Tab brings the focus back from nextMonth to the day, so Return below acts on the day.
    press(Qt::Key_Tab);

    press(Qt::Key_Return);
    EditEventDialog* editor = openDialog<EditEventDialog>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("detailsField"); }, 2000));
    QStringList names;
    // Eleven Tabs from the details field: ten stops, then back to deleteButton, which shows the
    // editor's chain is closed.
    for (int i = 0; i < 11; ++i) {
        press(Qt::Key_Tab);
        names << focusName();
    }
    EXPECT_EQ(names, (QStringList{"deleteButton", "notificationButton", "repeatButton", "musicButton", "bellButton",
                                  "saveButton", "dateButton", "timeButton", "earlyField", "detailsField", "deleteButton"}));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), QStringLiteral("detailsField"));
    // An empty text proves that Tab moved the focus rather than typing a tab character.
    EXPECT_EQ(editor->findChild<QPlainTextEdit*>(QStringLiteral("detailsField"))->toPlainText(), QString())
        << "Tab typed into the details";
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openDialog<EditEventDialog>(); }, 2000));
    // After Escape the focus must come back to a day cell, not be left with nothing.
    ASSERT_NE(focusedDay(), nullptr) << "the focus did not come back to the day";
    EXPECT_EQ(mouse_.count, 0);
}

TEST_F(KeyboardTest, AddEditAndDeleteAnAppointmentWithKeysOnly) {
    start();
    // Enter on a day: select it and add.
    press(Qt::Key_Right);
    // Right selects December 16, and Return opens the editor for a new appointment on that day.
    press(Qt::Key_Return);
    EditEventDialog* editor = openDialog<EditEventDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page().state()._selectedDay, LocalDateTime::local(2026, 12, 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("detailsField"); }, 2000));
    QTest::keyClicks(focus(), QStringLiteral("Dentist at the corner"));
    // Tab to Save and press it with Enter.
    tabTo(QStringLiteral("saveButton"));
    // Taken before Return, so the wait below can see the rebuild that saving causes.
    noteBuilds();
    press(Qt::Key_Return);
    waitForEditorClosed();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].text, QStringLiteral("Dentist at the corner"));
    EXPECT_EQ(stored()[0].datum, LocalDateTime::local(2026, 12, 16));
    ASSERT_NE(focusedDay(), nullptr);

    // Into the list: the first row is "Tap to add...", Down reaches the appointment, Enter opens it.
    press(Qt::Key_Tab);
    // Two Tabs from the day reach menuCell and then the list, the order the Tab test checks.
    press(Qt::Key_Tab);
    QListView* list = page().list()->view();
    ASSERT_EQ(focus(), list);
    // Heading rows have a non-empty accessible description, so an empty one means the current row
    // is not a heading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().data(Qt::AccessibleDescriptionRole).toString().isEmpty(); }, 2000))
        << "the focus stayed on a heading";
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleTextRole).toString(), QStringLiteral("Add an appointment on December 16"));
    press(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleTextRole).toString(), QStringLiteral("10:30 AM, Dentist at the corner"));
    press(Qt::Key_Down);  // nothing below: stays
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleTextRole).toString(), QStringLiteral("10:30 AM, Dentist at the corner"));
    press(Qt::Key_Return);
    editor = openDialog<EditEventDialog>();
    ASSERT_NE(editor, nullptr);
    // A value here shows that the stored appointment was opened for editing, not a new one.
    ASSERT_TRUE(editor->appointment().has_value());

    // Space on a focused toggle, Ctrl+Enter saves from the details.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("detailsField"); }, 2000));
    // Space turns on the music toggle. Shift+Tab then goes back to the details, where Ctrl+Enter
    // saves.
    tabTo(QStringLiteral("musicButton"));
    press(Qt::Key_Space);
    tabTo(QStringLiteral("detailsField"), true);
    noteBuilds();
    press(Qt::Key_Return, Qt::ControlModifier);
    waitForEditorClosed();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored()[0].music);
    // The bell must be off after turning music on, as the accessibility test also expects for the
    // editor's toggles.
    EXPECT_FALSE(stored()[0].bell);
    // The unchanged text shows that Ctrl+Enter saved rather than adding a new line to the details.
    EXPECT_EQ(stored()[0].text, QStringLiteral("Dentist at the corner")) << "Ctrl+Enter typed into the details";

    // Back in the list after the rebuild: find the row again, open it and delete it.
    ASSERT_EQ(focus(), list);
    // After the rebuild the list's current row is again the add row, so one Down reaches the
    // appointment.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_NE(openDialog<EditEventDialog>(), nullptr);
    // Backwards from the details, the chain passes earlyField and the buttons before reaching
    // deleteButton, nine presses within tabTo's limit of 20.
    tabTo(QStringLiteral("deleteButton"), true);
    noteBuilds();
    press(Qt::Key_Return);
    waitForEditorClosed();
    // Deleting through the editor leaves the database empty.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(mouse_.count, 0);
}

TEST_F(KeyboardTest, RepeatOptionsAreChosenWithKeys) {
    start();
    press(Qt::Key_Right);  // tomorrow: a reminder for now would need a notification service
    press(Qt::Key_Return);
    ASSERT_NE(openDialog<EditEventDialog>(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("detailsField"); }, 2000));
    QTest::keyClicks(focus(), QStringLiteral("Standup"));
    tabTo(QStringLiteral("repeatButton"));
    // Return on the repeat button opens its options.
    press(Qt::Key_Return);  // shows the options, which follow the details
    // Shift+Tab then moves back towards the details field. From there the options follow it in Tab
    // order, so two Tabs reach repeatOption1.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    tabTo(QStringLiteral("detailsField"), true);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("repeatOption1"));
    press(Qt::Key_Space);
    // Choosing an option rebuilds it, and the focus must stay on the rebuilt option.
    EXPECT_EQ(focusName(), QStringLiteral("repeatOption1")) << "the rebuilt option lost the focus";
    press(Qt::Key_Tab);
    press(Qt::Key_Return);  // Enter chooses an option too
    EXPECT_EQ(focusName(), QStringLiteral("repeatOption2"));
    press(Qt::Key_Return, Qt::ControlModifier);
    // Only the dialog's closing is awaited here, not a page rebuild, since the check reads the
    // database directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openDialog<EditEventDialog>(); }, 5000));
    ASSERT_EQ(stored().size(), 1);
    // Option 2 was chosen last, so it wins over option 1 chosen with Space.
    EXPECT_EQ(stored()[0].repeats, 2);
    EXPECT_EQ(mouse_.count, 0);
}

TEST_F(KeyboardTest, SettingsThemeLinkAndOkWithKeysOnly) {
    start();
    press(Qt::Key_Tab);
    // One Tab from the day reaches the menu cell, the first stop on the home page.
    ASSERT_EQ(focus(), page().grid()->menuCell());
    press(Qt::Key_Return);
    SettingsDialog* settings = openDialog<SettingsDialog>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusName() == QStringLiteral("fontSizeSlider"); }, 2000)) << focusName().toStdString();
    // A single Right step raises the font size by 2 and takes effect before OK.
    press(Qt::Key_Right);  // 18 -> 20, applied at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().fontSize() == 20.0; }, 2000));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("themeOption0"));
    // Down moves to the next theme option and chooses it. Up after a second Down comes back, but
    // the scheme itself is not changed until OK.
    press(Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("themeOption1"));
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_EQ(focusName(), QStringLiteral("themeOption1"));
    EXPECT_EQ(app_->provider()->data().colorMode, ColorMode::pink) << "applied before OK";
    // One stop for the group: Tab goes on to the link, Shift+Tab comes back to the chosen option.
    tabTo(QStringLiteral("websiteLink"));
    // Return on the link asks the launcher twice, canLaunch first and then launch, and the dialog
    // stays open.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_.calls.size() == 2; }, 2000));
    EXPECT_TRUE(launcher_.calls[1].startsWith(QStringLiteral("launch "))) << launcher_.calls.join(' ').toStdString();
    EXPECT_TRUE(isModalDialogOpen(settings));
    tabTo(QStringLiteral("themeOption1"), true);
    // Shift+Tab lands on the chosen option, and Return there applies dark, closes the dialog and
    // returns the focus to the menu cell.
    press(Qt::Key_Return);  // Enter on the options is OK
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->provider()->data().colorMode == ColorMode::dark; }, 5000));
    EXPECT_FALSE(isModalDialogOpen(settings));
    ASSERT_NE(focus(), nullptr);
    EXPECT_EQ(focus(), page().grid()->menuCell()) << "the focus did not come back to the menu cell";
    EXPECT_EQ(mouse_.count, 0);
}

// The ring shows where the keyboard is, in every scheme, and never for a mouse user.
TEST_F(KeyboardTest, FocusRingOnlyAfterKeysInTheSchemeColours) {
    struct Case {
        const char* name;
        ColorMode mode;
    };
    for (const Case& c : {Case{"pink", ColorMode::pink}, Case{"dark", ColorMode::dark},
                          Case{"professional", ColorMode::professional}}) {
        SCOPED_TRACE(c.name);
        start(c.mode);
        ASSERT_EQ(app_->provider()->data().colorMode, c.mode);
        // A mouse user: a press on a weekday title, which does nothing else.
        QTest::mouseClick(page().grid()->weekdayCells()[0], Qt::LeftButton);
        // The weekday title click puts the app in mouse mode. The mouseOnly image is taken after
        // it, with today still selected.
        const auto schemeRecord = getColorScheme(c.mode);
        const AppColorScheme& scheme = *schemeRecord;
        CalendarDayWidget* today = focusedDay();
        ASSERT_NE(today, nullptr);
        // December 1 is in column 2 of the first row, so December 15 is cell 16 and December 16 is
        // cell 17.
        CalendarDayWidget* tomorrow = page().grid()->dayCells()[17];  // December 1 is a Tuesday
        const QImage mouseOnly = test::grabbed(app_.get());
        EXPECT_EQ(FocusRing::install().target(), nullptr);

        // A mouse user taps a day: no ring, and the page is what it was before any focus work.
        QTest::mouseClick(tomorrow, Qt::LeftButton);
        // Clicking a day selects it without any ring.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().state()._selectedDay == tomorrow->day().date; }, 2000));
        settle();
        EXPECT_EQ(FocusRing::install().target(), nullptr);

        // A key press switches to keyboard mode. Right moves from December 16 to 17, and the ring
        // must target the new focus widget.
        press(Qt::Key_Right);
        settle();
        // Lets pending paint events run so the grab below includes the ring.
        QApplication::processEvents();
        QWidget* focused = focus();
        ASSERT_EQ(FocusRing::install().target(), focused);
        const QImage withRing = test::grabbed(app_.get());
        // Diagnostic only: with DUMP_RING set, saves the image for each scheme.
        if (qEnvironmentVariableIsSet("DUMP_RING")) withRing.save(QStringLiteral("/tmp/ring-%1.png").arg(c.name));
        // The cell's rectangle in app coordinates. Below it, a 1-px strip 2 px under its top edge,
        // inset 8 px on each side, is checked. For example, a 60-px-wide cell gives a 44-px strip,
        // so more than 22 of its pixels must be near primaryText, using 40 as the margin passed to
        // countNear.
        const QRect cell(focused->mapTo(app_.get(), QPoint(0, 0)), focused->size());
        // The outer line, primaryText, 2 px inside the cell's top edge.
        const QRect outerTop(cell.left() + 8, cell.top() + 2, cell.width() - 16, 1);
        EXPECT_GT(test::countNear(withRing, outerTop, scheme.primaryText, 40), outerTop.width() / 2)
            << cell.x() << "," << cell.y() << " " << cell.width() << "x" << cell.height();

        // A mouse press ends keyboard mode: the ring goes and the pixels are those of a mouse session.
        QTest::mouseClick(page().grid()->dayCells()[16], Qt::LeftButton);
        // Cell 16 is December 15, so the selection is back where mouseOnly was taken. An identical
        // grab proves the ring left no trace.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().state()._selectedDay == LocalDateTime::local(2026, 12, 15); }, 2000));
        settle();
        EXPECT_EQ(FocusRing::install().target(), nullptr);
        EXPECT_TRUE(test::grabbed(app_.get()) == mouseOnly) << "the mouse session's pixels changed";
        app_.reset();
        QFile::remove(path_);
    }
}

// Fetches the accessibility interface Qt reports for a widget.
QAccessibleInterface* accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

TEST_F(KeyboardTest, AccessibleRolesNamesAndStates) {
    // Inserted before start, so the first build already marks December 17.
    insert(test::appointmentAt(LocalDateTime::local(2026, 12, 17), 5, 33, QStringLiteral("Dentist at the corner")));
    start();

    // The grid: a table of weeks and weekdays; today's cell named by its date.
    QAccessibleInterface* grid = accessible(page().grid());
    // Six rows of weeks and seven weekday columns. Today, December 15, sits at row 2, column 2,
    // and the last cell, at row 5, column 6, is the settings button.
    ASSERT_EQ(grid->role(), QAccessible::Table);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->columnCount(), 7);
    QAccessibleInterface* today = table->cellAt(2, 2);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->text(QAccessible::Name), QStringLiteral("Tuesday, December 15, 2026"));
    EXPECT_EQ(today->text(QAccessible::Description), QStringLiteral("today, selected"));
    EXPECT_TRUE(today->state().selected);
    // The day that holds the keyboard focus reports it through the accessibility layer too.
    EXPECT_TRUE(today->state().focused);
    ASSERT_NE(today->tableCellInterface(), nullptr);
    EXPECT_EQ(today->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(today->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Tuesday"));
    QAccessibleInterface* marked = table->cellAt(2, 4);
    EXPECT_EQ(marked->text(QAccessible::Name), QStringLiteral("Thursday, December 17, 2026"));
    EXPECT_EQ(marked->text(QAccessible::Description), QStringLiteral("has appointments"));
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("other month"));
    EXPECT_EQ(table->cellAt(5, 6)->text(QAccessible::Name), QStringLiteral("Settings and about"));
    EXPECT_EQ(table->cellAt(5, 6)->role(), QAccessible::Button);

    // The header's buttons, pressed through the accessibility layer.
    CalendarHeader* header = page().header();
    // Each header control must be a focusable button with the given name.
    struct Named {
        QWidget* widget;
        const char* name;
    };
    for (const Named& n : {Named{header->previousButton(), "Previous month"}, Named{header->nextButton(), "Next month"},
                           Named{header->titleArea(), "December 2026, go to current month"}}) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(accessible(n.widget)->role(), QAccessible::Button);
        EXPECT_EQ(accessible(n.widget)->text(QAccessible::Name), QString::fromUtf8(n.name));
        EXPECT_TRUE(accessible(n.widget)->state().focusable);
    }
    // The next-month action changes the title's name to January. Pressing the title then returns
    // to December before the list is read.
    accessible(header->nextButton())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(accessible(header->titleArea())->text(QAccessible::Name), QStringLiteral("January 2027, go to current month"));
    accessible(header->titleArea())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();

    // The list: headings and rows by their spoken text.
    QAccessibleInterface* list = accessible(page().list()->view());
    // Only ListItem children are collected, as "name|description". Headings carry "heading",
    // appointment and add rows an empty description.
    QStringList rows;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row->role() == QAccessible::ListItem) rows << row->text(QAccessible::Name) + QLatin1Char('|') + row->text(QAccessible::Description);
    }
    EXPECT_EQ(rows, (QStringList{"December 15 - Tuesday|heading", "Add an appointment on December 15|",
                                 "December 17 - Thursday|heading", "5:33 AM, Dentist at the corner|"}));

    // The editor: the six buttons by what they do, with their toggle states.
    press(Qt::Key_Return);
    // Return acts on the day that still holds the focus, opening a new appointment for December 15
    // at 10:30.
    EditEventDialog* editor = openDialog<EditEventDialog>();
    ASSERT_NE(editor, nullptr);
    // The lookup runs on every call, so each state check reads a fresh interface after the
    // actions.
    auto button = [&](const char* name) { return accessible(editor->findChild<QWidget*>(QString::fromLatin1(name))); };
    struct Toggle {
        const char* object;
        const char* name;
        bool checkable;
        bool checked;
    };
    // A new appointment starts with notification and bell checked. Delete and Save are plain
    // buttons.
    const Toggle toggles[] = {{"deleteButton", "Delete", false, false},      {"notificationButton", "Notification", true, true},
                              {"repeatButton", "Repeat", true, false},       {"musicButton", "Sound", true, false},
                              {"bellButton", "Bell", true, true},            {"saveButton", "Save", false, false}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(button(t.object)->role(), QAccessible::Button);
        EXPECT_EQ(button(t.object)->text(QAccessible::Name), QString::fromLatin1(t.name));
        EXPECT_EQ(bool(button(t.object)->state().checkable), t.checkable);
        EXPECT_EQ(bool(button(t.object)->state().checked), t.checked);
    }
    // Pressing Sound through the accessibility layer checks it and clears Bell, as the keyboard
    // test also shows.
    button("musicButton")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(button("musicButton")->state().checked);
    EXPECT_FALSE(button("bellButton")->state().checked);
    EXPECT_EQ(button("dateButton")->text(QAccessible::Name), QStringLiteral("Date, 12/15/2026"));
    EXPECT_EQ(button("timeButton")->text(QAccessible::Name), QStringLiteral("Time, 10:30 AM"));
    EXPECT_EQ(button("earlyField")->text(QAccessible::Name), QStringLiteral("Remind early, minutes"));
    EXPECT_EQ(button("detailsField")->text(QAccessible::Name), QStringLiteral("Details"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openDialog<EditEventDialog>(); }, 2000));

    // The settings: the slider by its font size, the theme options, the link, OK.
    page().state()._showAboutDialog();
    // Opens the settings directly, not by keys, since only the reported roles and names are
    // checked here.
    SettingsDialog* settings = openDialog<SettingsDialog>();
    ASSERT_NE(settings, nullptr);
    QAccessibleInterface* slider = accessible(settings->findChild<QSlider*>(QStringLiteral("fontSizeSlider")));
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Font size"));
    ASSERT_NE(slider->valueInterface(), nullptr);
    // The slider spans 10 to 28 and starts at 18. Setting 22 through the value interface applies
    // at once.
    EXPECT_EQ(slider->valueInterface()->currentValue().toDouble(), 18.0);
    EXPECT_EQ(slider->valueInterface()->minimumValue().toDouble(), 10.0);
    EXPECT_EQ(slider->valueInterface()->maximumValue().toDouble(), 28.0);
    slider->valueInterface()->setCurrentValue(22.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().fontSize() == 22.0; }, 2000));
    QStringList options;
    // Each of the three theme options is a radio button, and only the first, pink, is checked.
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* option = accessible(settings->findChild<QWidget*>(QStringLiteral("themeOption%1").arg(i)));
        EXPECT_EQ(option->role(), QAccessible::RadioButton);
        options << option->text(QAccessible::Name) + (option->state().checked ? QStringLiteral(" (checked)") : QString());
    }
    EXPECT_EQ(options, (QStringList{QStringLiteral("🌸 Pink (Default) (checked)"), QStringLiteral("🌙 Dark"),
                                    QStringLiteral("💼 Professional")}));
    QAccessibleInterface* link = accessible(settings->findChild<QWidget*>(QStringLiteral("websiteLink")));
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_FALSE(link->text(QAccessible::Name).isEmpty());
    QAccessibleInterface* ok = accessible(settings->findChild<QWidget*>(QStringLiteral("okButton")));
    EXPECT_EQ(ok->text(QAccessible::Name), QStringLiteral("OK"));
    // Closes the settings, so TearDown finds no dialog left open.
    closeModalDialog(settings);
}

}  // namespace

}  // namespace dayvane
