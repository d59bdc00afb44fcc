/*
 * Tests the appointment editor at two levels: the static label, ordinal, last-day and parsing
 * helpers of EditEventDialogState, then the state object alone, then the full EditEventDialog
 * shown as a modal over a themed page with a fresh store, a fixed clock and the alarm scheduler.
 * The dialog tests drive real widgets found by object name, wait on the modal's coroutine to learn
 * when the dialog has closed, and check the stored rows, the armed reminders and the debug lines
 * written to stdout. A FakeClock fixed at 14:37:12 on the 7th sets what "now" means for every
 * dialog test, so new appointments start at 2:37 PM and anything dated earlier counts as past.
 */
#include "edit_event_dialog.h"

#include "alarm_helper.h"
#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "dialog_test_util.h"
#include "database_helper.h"
#include "date_picker_dialog.h"
#include "edit_event_dialog_state.h"
#include "fresh_store.h"
#include "modal_dialog.h"
#include "pending_alarms_cleanup.h"
#include "small_disk.h"
#include "store_test_util.h"
#include "time_picker_dialog.h"
#include "uncaught_errors.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QApplication>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <utility>
#include <optional>

namespace dayvane {

namespace {

using State = EditEventDialogState;

// ---------------------------------------------------------------------------------------------
// Labels and the last-day rule: no widgets needed.

TEST(EditEventDialogLabels, RepeatLabelsFollowTheSelectedDay) {
    // One table row: a trace name, the selected day, the repeat code to label, and the exact label
    // expected back.
    struct Case {
        const char* name;
        LocalDateTime date;
        qint64 code;
        const char* label;
    };
    // The 31st is the fifth Friday of its month, so one date covers both "(best effort)" forms:
    // codes 5 and 6 gain that suffix on days 29 to 31 and on a 5th weekday, while the 28th and 4th
    // weekdays do not.
    const LocalDateTime jan31 = LocalDateTime::local(2025, 1, 31);  // a Friday
    const LocalDateTime mar3 = LocalDateTime::local(2025, 3, 3);    // a Monday
    // Codes outside the list shown, such as 9, -1 and 31, fall back to the "Does not repeat" label
    // rather than failing.
    const Case cases[] = {
        {"none", jan31, 0, "Does not repeat"},
        {"daily", jan31, 1, "Daily"},
        {"weekdays", jan31, 2, "Weekdays"},
        {"weekly", jan31, 3, "Every Friday"},
        {"every other week", jan31, 4, "Every other Friday"},
        {"monthly by day, 31st", jan31, 5, "Every month on the 31st (best effort)"},
        {"monthly by weekday, 5th", jan31, 6, "5th Friday of the month (best effort)"},
        {"yearly", jan31, 7, "Every year on the 31st of January"},
        {"last day", jan31, 8, "Last day of the month"},
        {"unknown code 9", jan31, 9, "Does not repeat"},
        {"negative code", jan31, -1, "Does not repeat"},
        {"code above 28", jan31, 31, "Does not repeat"},
        {"weekly on a Monday", mar3, 3, "Every Monday"},
        {"monthly by day, 3rd", mar3, 5, "Every month on the 3rd"},
        {"monthly by weekday, 1st", mar3, 6, "1st Monday of the month"},
        {"yearly in March", mar3, 7, "Every year on the 3rd of March"},
        {"day 28 is not best effort", LocalDateTime::local(2025, 2, 28), 5, "Every month on the 28th"},
        {"day 28 is the 4th weekday", LocalDateTime::local(2025, 2, 28), 6, "4th Friday of the month"},
        {"day 29", LocalDateTime::local(2024, 2, 29), 5, "Every month on the 29th (best effort)"},
        {"day 29, 5th Thursday", LocalDateTime::local(2024, 2, 29), 6, "5th Thursday of the month (best effort)"},
        {"day 30", LocalDateTime::local(2025, 4, 30), 5, "Every month on the 30th (best effort)"},
        {"day 30, 5th Wednesday", LocalDateTime::local(2025, 4, 30), 6, "5th Wednesday of the month (best effort)"},
        {"day 22, 4th Sunday", LocalDateTime::local(2025, 6, 22), 6, "4th Sunday of the month"},
        {"day 8, 2nd Saturday", LocalDateTime::local(2025, 11, 8), 6, "2nd Saturday of the month"},
        {"day 15, 3rd Monday", LocalDateTime::local(2025, 12, 15), 6, "3rd Monday of the month"},
        {"yearly in December", LocalDateTime::local(2025, 12, 15), 7, "Every year on the 15th of December"},
    };
    // SCOPED_TRACE attaches the case name to any failure inside the loop, so one failing row is
    // identified without stopping the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(State::_getRepeatLabel(c.code, c.date), QString::fromUtf8(c.label));
    }
}

TEST(EditEventDialogLabels, OrdinalSuffixes) {
    // The teens are the trap: 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21,
    // 22, 23 and 31 return to "st", "nd" and "rd".
    const std::pair<qint64, const char*> cases[] = {
        {1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {5, "th"},  {10, "th"}, {11, "th"}, {12, "th"},
        {13, "th"}, {14, "th"}, {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {31, "st"},
    };
    for (const auto& [n, suffix] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(State::_getOrdinalSuffix(n), QString::fromLatin1(suffix));
    }
}

TEST(EditEventDialogLabels, LastDayOfTheMonthOffersCodeEightBeforeSeven) {
    // A date and whether it is the final day of its month; the same flag decides which repeat
    // options the state offers.
    struct Case {
        const char* name;
        LocalDateTime date;
        bool lastDay;
    };
    // The 28th of February is the last day only outside a leap year; in a leap year the 29th
    // follows it, so the flag is false there.
    const Case cases[] = {
        {"28 Feb 2025", LocalDateTime::local(2025, 2, 28), true},
        {"28 Feb 2024 (leap year)", LocalDateTime::local(2024, 2, 28), false},
        {"29 Feb 2024", LocalDateTime::local(2024, 2, 29), true},
        {"30 Apr 2025", LocalDateTime::local(2025, 4, 30), true},
        {"30 Jan 2025", LocalDateTime::local(2025, 1, 30), false},
        {"31 Dec 2025", LocalDateTime::local(2025, 12, 31), true},
        {"1 Mar 2025", LocalDateTime::local(2025, 3, 1), false},
        {"31 Mar 2025 (DST month in Europe)", LocalDateTime::local(2025, 3, 31), true},
        {"5 Oct 2025", LocalDateTime::local(2025, 10, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(State::_isLastDayOfMonth(c.date), c.lastDay);
        // A state built with no appointment is a new one; its repeat list depends only on the date
        // passed in.
        State state(c.date, std::nullopt);
        // On a last day, code 8 is inserted before 7 rather than appended, so the dialog shows it
        // between the monthly and yearly rows.
        const QList<qint64> expected =
            c.lastDay ? QList<qint64>{0, 1, 2, 3, 4, 5, 6, 8, 7} : QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(state.repeatOptions(), expected);
    }
}

TEST(EditEventDialogLabels, EarlyOffsetTextSavesAsWholeMinutesOrZero) {
    // Whole numbers parse with leading zeros, a leading space and either sign, so "-5" stays -5;
    // anything with a decimal point or trailing letter, and empty text, gives 0.
    const std::pair<const char*, qint64> cases[] = {
        {"", 0}, {"20", 20}, {"5", 5}, {"007", 7}, {" 15", 15}, {"-5", -5}, {"abc", 0}, {"1.5", 0}, {"12a", 0}, {"+3", 3},
    };
    for (const auto& [text, minutes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(State::earlyMinutes(QString::fromLatin1(text)), minutes);
    }
}

TEST(EditEventDialogLabels, TimeTextIsUsEnglish) {
    // Twelve-hour clock with no leading zero on the hour: hour 0 shows as 12 AM, hour 12 as 12 PM,
    // and minutes keep two digits.
    EXPECT_EQ(State::timeText({14, 37}), QStringLiteral("2:37 PM"));
    EXPECT_EQ(State::timeText({0, 5}), QStringLiteral("12:05 AM"));
    EXPECT_EQ(State::timeText({12, 0}), QStringLiteral("12:00 PM"));
    EXPECT_EQ(State::timeText({9, 5}), QStringLiteral("9:05 AM"));
}

// ---------------------------------------------------------------------------------------------
// State without a dialog.

TEST(EditEventDialogState, NewAppointmentStartsAtTheCurrentTimeWithBubbleAndBellOn) {
    // The fake clock supplies "now" to the state while ScopedClock is alive; the seconds are
    // dropped, so 14:37:12 becomes the selected time 14:37.
    FakeClock clock(LocalDateTime::local(2025, 3, 7, 14, 37, 12));
    ScopedClock scoped(&clock);
    const LocalDateTime day = LocalDateTime::local(2025, 3, 9);
    // The day passed in differs from the clock's date on purpose: the date comes from the argument
    // and only the time of day from the clock.
    State state(day, std::nullopt);
    EXPECT_EQ(state.selectedDate(), day);
    EXPECT_EQ(state.selectedTime(), (TimeOfDay{14, 37}));
    EXPECT_EQ(state.text(), QString());
    EXPECT_EQ(state.earlyText(), QString());
    EXPECT_TRUE(state.hasNotification());
    EXPECT_TRUE(state.bell());
    EXPECT_FALSE(state.music());
    EXPECT_EQ(state.repeats(), 0);
    EXPECT_FALSE(state.isRepeatVisible());
    EXPECT_TRUE(state.isNew());
}

// Every field holds a value different from the defaults, so each test can see that it was carried
// through; the date is the last day of its month, matching repeat code 8.
Appointment storedAppointment(qint64 early) {
    Appointment a;
    a.id = 42;
    a.datum = LocalDateTime::local(2025, 6, 30);
    a.wann = {9, 5};
    a.text = QStringLiteral("Dentist");
    a.hasNotification = false;
    a.bell = true;
    a.music = true;  // both on, as a hand-edited row may hold: taken as it is
    a.repeats = 8;
    a.origRepeats = 30;
    a.done = 1;
    a.early = early;
    return a;
}

TEST(EditEventDialogState, EditedAppointmentStartsFromItsFields) {
    struct Case {
        const char* name;
        qint64 early;
        const char* field;
    };
    // Zero and negative offsets both show as an empty field, so the placeholder appears; only a
    // positive offset is shown as digits.
    const Case cases[] = {{"early 0", 0, ""}, {"early 20", 20, "20"}, {"early negative", -3, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Appointment a = storedAppointment(c.early);
        // When an appointment is given, the date argument is ignored and every control starts from
        // the appointment's fields.
        State state(LocalDateTime::local(2030, 1, 1), a);
        EXPECT_EQ(state.selectedDate(), a.datum);
        EXPECT_EQ(state.selectedTime(), a.wann);
        EXPECT_EQ(state.text(), a.text);
        EXPECT_EQ(state.earlyText(), QString::fromLatin1(c.field));
        EXPECT_FALSE(state.hasNotification());
        EXPECT_TRUE(state.bell());
        EXPECT_TRUE(state.music());
        EXPECT_EQ(state.repeats(), 8);
        EXPECT_FALSE(state.isRepeatVisible());
        EXPECT_FALSE(state.isNew());
    }
}

TEST(EditEventDialogState, BellAndMusicExcludeEachOther) {
    // One click in the sequence: which toggle to call through a member-function pointer, and the
    // bell and music flags expected afterwards.
    struct Step {
        const char* name;
        void (State::*toggle)();
        bool bell;
        bool music;
    };
    // Starts with bell on, music off.
    const Step steps[] = {
        {"music on switches the bell off", &State::toggleMusic, false, true},
        {"bell on switches music off", &State::toggleBell, true, false},
        {"bell off leaves music off", &State::toggleBell, false, false},
        {"music on with the bell off", &State::toggleMusic, false, true},
        {"music off leaves the bell off", &State::toggleMusic, false, false},
        {"bell on again", &State::toggleBell, true, false},
    };
    // A new state, so the sequence starts with the bell on and music off.
    State state(LocalDateTime::local(2025, 3, 7), std::nullopt);
    int changes = 0;
    // Counts emissions of changed; the final check expects one per toggle, even when switching one
    // flag on leaves the other already off.
    QObject::connect(&state, &State::changed, [&] { ++changes; });
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        (state.*s.toggle)();
        EXPECT_EQ(state.bell(), s.bell);
        EXPECT_EQ(state.music(), s.music);
    }
    EXPECT_EQ(changes, 6);
}

TEST(EditEventDialogState, BuildsTheWholeRecordFromTheControls) {
    // Starts from the stored appointment so the kept id, flags and the reset of done can be seen
    // in the result.
    Appointment given = storedAppointment(20);
    State state(LocalDateTime::local(2030, 1, 1), given);
    state.setText(QStringLiteral("  Dentist, bring the card  "));
    state.setEarlyText(QStringLiteral("15"));
    state.setSelectedDate(LocalDateTime::local(2025, 7, 4));
    state.setSelectedTime({16, 45});
    state.setRepeats(3);
    // buildAppointment keeps the id, stores the day of month of the selected date in origRepeats
    // (the 4th gives 4 here), and takes the minutes offset from the early text.
    const Appointment a = state.buildAppointment();
    EXPECT_EQ(a.id, std::optional<qint64>(42));
    EXPECT_EQ(a.datum, LocalDateTime::local(2025, 7, 4));
    EXPECT_EQ(a.wann, (TimeOfDay{16, 45}));
    // The text is not trimmed, so surrounding spaces reach the store exactly as typed.
    EXPECT_EQ(a.text, QStringLiteral("  Dentist, bring the card  "));  // stored as typed
    EXPECT_EQ(a.repeats, 3);
    EXPECT_EQ(a.origRepeats, 4);
    EXPECT_EQ(a.early, 15);
    EXPECT_EQ(a.done, 0);  // a done appointment that is saved again is pending again
    // The remaining recurrence fields all start at zero in a built record; their sum is checked in
    // one line.
    EXPECT_EQ(a.minutes + a.dayOfWeek + a.dayOfMonth + a.week + a.month, 0);
    EXPECT_FALSE(a.uri.has_value());
    EXPECT_FALSE(a.hasNotification);
    EXPECT_TRUE(a.bell);
    EXPECT_TRUE(a.music);
}

// ---------------------------------------------------------------------------------------------
// The dialog over a page, with the real store, scheduler and modal layer.

// Runs a callback when the watched widget is hidden.
class HideProbe : public QObject {
public:
    // Installs itself as an event filter on the watched widget; the probe must outlive the moment
    // the widget is hidden.
    HideProbe(QWidget* watched, std::function<void()> onHide) : onHide_(std::move(onHide)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // std::exchange empties the callback before calling it, so it runs at most once even if
        // the widget is hidden again.
        if (event->type() == QEvent::Hide && onHide_) std::exchange(onHide_, nullptr)();
        // Returning false passes the Hide event on, so the watched widget behaves as it would
        // without the probe.
        return false;
    }

private:
    std::function<void()> onHide_;
};

// Wraps the modal's task so that finishing it sets a flag the test can poll from the event loop.
QCoro::Task<void> track(QCoro::Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

class EditEventDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        // Shows an 800 by 600 window with the pink scheme and hands back the provider and the page
        // the dialogs are shown over; ASSERT ends the test if that fails.
        ASSERT_TRUE(test::showProviderWindow(window_, QSize(800, 600), {getColorScheme(ColorMode::pink), ColorMode::pink, {}}, &provider_, &page_));
    }

    void TearDown() override {
        // Closes any dialog a test left open, given the task that is still pending on it.
        test::closeOpenDialogs(window_, pending_);
    }

    EditEventDialog* open(LocalDateTime date, std::optional<Appointment> appointment = std::nullopt) {
        auto* dialog = new EditEventDialog(date, std::move(appointment));
        // Reset before a new task is tracked, so waitClosed reports on this dialog and not on one
        // closed earlier in the same test.
        closed_ = false;
        pending_ = track(showModalDialog(page_, dialog), &closed_);
        // Widgets are only clicked once the dialog's window is exposed; before that, clicks and
        // focus may not reach them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog->window()));
        return dialog;
    }

    // qWaitFor keeps processing events while polling, so the save or delete coroutine can run to
    // the close; it gives up after ten seconds.
    bool waitClosed() { return QTest::qWaitFor([&] { return closed_; }, 10000); }

    static QList<Appointment> stored() {
        // The start date lies before every date the tests use, so all stored rows come back.
        return test::awaitTask(DatabaseHelper::instance().getUpcomingAppointments(LocalDateTime::local(2020, 1, 1), 100, 1000));
    }

    // The repeat rows in display order (creation order): their codes and which one is selected.
    struct RepeatRows {
        QList<qint64> codes;
        QList<qint64> selected;
    };
    static RepeatRows repeatRows(EditEventDialog* dialog) {
        RepeatRows rows;
        // The pattern allows an optional minus sign so a negative code would still be collected;
        // findChildren returns the rows in creation order.
        for (QWidget* row : dialog->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^repeatOption-?\\d+$")))) {
            // mid(12) skips the twelve characters of "repeatOption", leaving the code, for example
            // "8" from "repeatOption8".
            const qint64 code = row->objectName().mid(12).toLongLong();
            rows.codes << code;
            if (row->findChild<QLabel*>(QStringLiteral("radioIcon"))->property("selected").toBool()) rows.selected << code;
        }
        return rows;
    }

    QWidget window_;
    ColorSchemeProvider* provider_ = nullptr;
    QWidget* page_ = nullptr;
    QCoro::Task<void> pending_;
    bool closed_ = false;
    // A fresh store per test, so each test starts with no rows and its own working directory.
    test::FreshStore store_;
    // Members are built in declaration order, so the store exists before the fake clock is
    // installed, and the clock stays installed for the whole test.
    FakeClock clock_{LocalDateTime::local(2025, 3, 7, 14, 37, 12)};
    ScopedClock scopedClock_{&clock_};
    test::PendingAlarmsCleanup cleanup_;
};

TEST_F(EditEventDialogTest, ShowsANewAppointmentsInitialState) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 7));
    // The date button shows month/day/year with no leading zeros.
    EXPECT_TRUE(test::child<QPushButton>(dialog, "dateButton")->text() == QStringLiteral("3/7/2025"));
    EXPECT_TRUE(test::child<QPushButton>(dialog, "timeButton")->text() == QStringLiteral("2:37 PM"));
    auto* early = test::child<QLineEdit>(dialog, "earlyField");
    EXPECT_EQ(early->text(), QString());
    EXPECT_EQ(early->placeholderText(), QStringLiteral("0"));
    // Three characters at most, so offsets above 999 minutes cannot be typed.
    EXPECT_EQ(early->maxLength(), 3);
    EXPECT_EQ(early->width(), 40);
    EXPECT_EQ(early->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(test::child<QPlainTextEdit>(dialog, "detailsField")->placeholderText(), QStringLiteral("Enter details here..."));
    // The repeat panel starts hidden and is only opened by the repeat button.
    EXPECT_FALSE(test::child<QScrollArea>(dialog, "repeatPanel")->isVisible());

    // 16 from the window's left and right edges, 400 high, cream.
    const QRect frame(dialog->mapTo(&window_, QPoint(0, 0)), dialog->size());
    EXPECT_EQ(frame.left(), 16);
    EXPECT_EQ(window_.width() - frame.right() - 1, 16);
    EXPECT_EQ(frame.height(), 400);
    const QImage image = dialog->grab().toImage();
    // Sampled four pixels in from the left edge at mid-height, where the frame background shows.
    EXPECT_EQ(image.pixel(4, dialog->height() / 2), 0xFFFFFEEFu);

    // Repeat panel: eight rows on the 7th, "Does not repeat" selected.
    test::click(test::child<QToolButton>(dialog, "repeatButton"));
    EXPECT_TRUE(test::child<QScrollArea>(dialog, "repeatPanel")->isVisible());
    EXPECT_EQ(test::child<QScrollArea>(dialog, "repeatPanel")->height(), 200);
    const RepeatRows rows = repeatRows(dialog);
    EXPECT_EQ(rows.codes, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rows.selected, QList<qint64>{0});
}

TEST_F(EditEventDialogTest, SavesANewAppointmentAndArmsItsReminder) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    // The trailing space is typed on purpose: the stored text must keep it.
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Call Anna "));
    // With a maximum length of three, "1005" ends as "100", which becomes the 100-minute offset
    // checked below.
    QTest::keyClicks(test::child<QLineEdit>(dialog, "earlyField"), QStringLiteral("1005"));  // the 4th digit is refused
    // Switching music on turns the bell off, so the stored row has music on and bell off.
    test::click(test::child<QToolButton>(dialog, "musicButton"));

    test::StdoutCapture out;
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    // Only the dialog's own debug lines are kept; other components writing to stdout do not
    // disturb the comparison.
    const QStringList lines = out.lines().filter(QStringLiteral("[DEBUG EditEventDialog] "));
    out.restore();

    const QList<Appointment> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    const Appointment& a = rows.first();
    EXPECT_EQ(a.datum, LocalDateTime::local(2025, 3, 8));
    EXPECT_EQ(a.wann, (TimeOfDay{14, 37}));
    EXPECT_EQ(a.text, QStringLiteral("Call Anna "));
    EXPECT_TRUE(a.hasNotification);
    EXPECT_FALSE(a.bell);
    EXPECT_TRUE(a.music);
    EXPECT_EQ(a.repeats, 0);
    // origRepeats holds the day of month of the selected date, here the 8th.
    EXPECT_EQ(a.origRepeats, 8);
    EXPECT_EQ(a.early, 100);

    const LocalDateTime day = LocalDateTime::local(2025, 3, 8);
    Appointment expected = a;
    // The toMap line is written before the insert, when the record has no id yet, so the expected
    // copy drops the id the store gave it.
    expected.id.reset();
    const QStringList want = {
        QStringLiteral("[DEBUG EditEventDialog] --- SAVING APPOINTMENT ---"),
        QStringLiteral("[DEBUG EditEventDialog] _selectedDate (picked): 2025-03-08T00:00:00.000"),
        QStringLiteral("[DEBUG EditEventDialog] _selectedTime: 2:37 PM (hour: 14, minute: 37)"),
        QStringLiteral("[DEBUG EditEventDialog] _selectedDate timezone offset: ") + day.zoneOffsetText(),
        QStringLiteral("[DEBUG EditEventDialog] _selectedDate isUtc: false"),
        QStringLiteral("[DEBUG EditEventDialog] Appointment datum (before save): 2025-03-08T00:00:00.000"),
        QStringLiteral("[DEBUG EditEventDialog] Appointment toMap: ") + expected.toMap().toText(),
        QStringLiteral("[DEBUG EditEventDialog] New appointment inserted with id=") + QString::number(*a.id),
    };
    EXPECT_EQ(lines, want);

    // The reminder is armed for 14:37 minus 100 minutes on the 8th.
    const auto pending = AlarmHelper::instance().pendingAlarm(*a.id);
    ASSERT_TRUE(pending.has_value());
    // 14:37 minus 100 minutes is 12:57 on the same day.
    EXPECT_EQ(pending->fireTime, LocalDateTime::local(2025, 3, 8, 12, 57));
}

TEST_F(EditEventDialogTest, SecondSavePressWhileSavingStoresTheAppointmentOnce) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Call Anna"));
    test::StdoutCapture out;
    // The first click starts a save that is still waiting on the insert when the second click
    // arrives; the second must not start a second insert.
    test::click(test::child<QToolButton>(dialog, "saveButton"));  // suspended at the insert
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    out.restore();
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(EditEventDialogTest, BlankTextStoresNothing) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    // Spaces and a tab, then Return for a newline: text that is blank once whitespace is ignored.
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("  \t "));
    QTest::keyClick(test::child<QPlainTextEdit>(dialog, "detailsField"), Qt::Key_Return);
    test::StdoutCapture out;
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    // A blank save writes no debug line and stores nothing, yet the dialog still closes.
    EXPECT_TRUE(out.lines().filter(QStringLiteral("EditEventDialog")).isEmpty());
    out.restore();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(EditEventDialogTest, EditingKeepsTheEarlyOffsetAndClearsDone) {
    Appointment a = storedAppointment(20);
    // The id is cleared so the store assigns one; the returned id is then put back on the copy
    // opened in the dialog.
    a.id.reset();
    a.datum = LocalDateTime::local(2025, 3, 20);
    a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));

    EditEventDialog* dialog = open(a.datum, a);
    EXPECT_EQ(test::child<QLineEdit>(dialog, "earlyField")->text(), QStringLiteral("20"));
    test::StdoutCapture out;
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    // An appointment with an id takes the update path, logged with that id.
    EXPECT_TRUE(out.lines().contains(QStringLiteral("[DEBUG EditEventDialog] Existing appointment updated (id=%1)").arg(*a.id)));
    out.restore();

    const QList<Appointment> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().id, a.id);
    EXPECT_EQ(rows.first().early, 20);
    // The appointment was stored with done set to 1; saving it again makes it pending.
    EXPECT_EQ(rows.first().done, 0);
    EXPECT_EQ(rows.first().repeats, 8);
}

TEST_F(EditEventDialogTest, NonNumericEarlyOffsetSavesAsZero) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Walk"));
    // Two characters fit the field; "1x" does not parse as a whole number, so it saves as zero.
    QTest::keyClicks(test::child<QLineEdit>(dialog, "earlyField"), QStringLiteral("1x"));
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().early, 0);
}

TEST_F(EditEventDialogTest, SavingAPastRepeatingAppointmentMovesItBeforeTheDialogCloses) {
    Appointment a;
    // Dated the 5th with the fake clock on the 7th, and repeating, so it is already in the past
    // when saved.
    a.datum = LocalDateTime::local(2025, 3, 5);
    a.wann = {9, 0};
    a.text = QStringLiteral("Stand-up");
    a.repeats = 1;
    a.origRepeats = 5;
    const qint64 oldId = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    a.id = oldId;

    EditEventDialog* dialog = open(a.datum, a);
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral(" (daily)"));
    // What had been written when the dialog went away (the modal layer hides it on closing).
    test::StdoutCapture out;
    QStringList atClose;
    // Snapshots the output at the moment the dialog is hidden, which proves the update and the
    // move to a later row were written before the dialog went away.
    HideProbe probe(dialog, [&] { atClose = out.lines(); });
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    out.restore();

    const QList<Appointment> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    const Appointment& moved = rows.first();
    ASSERT_TRUE(moved.id.has_value());
    // Moving to the next occurrence replaces the row under a new id, so the old id is gone.
    EXPECT_NE(*moved.id, oldId);
    EXPECT_EQ(moved.text, QStringLiteral("Stand-up (daily)"));
    EXPECT_GT(moved.datum, a.datum);
    EXPECT_EQ(moved.repeats, 1);
    EXPECT_TRUE(atClose.contains(QStringLiteral("[DEBUG EditEventDialog] Existing appointment updated (id=%1)").arg(oldId)));
    // Exactly one insert line for the new id: the move happened once, and before the hide.
    EXPECT_TRUE(atClose.filter(QStringLiteral("[DEBUG DB] Inserted appointment to DB with id %1:").arg(*moved.id)).size() == 1)
        << atClose.join(QLatin1Char('\n')).toStdString();
}

TEST_F(EditEventDialogTest, DeleteOfANewAppointmentOnlyCloses) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Never stored"));
    test::StdoutCapture out;
    test::click(test::child<QToolButton>(dialog, "deleteButton"));
    ASSERT_TRUE(waitClosed());
    // A new appointment has nothing in the store, so delete writes nothing and only closes.
    EXPECT_TRUE(out.lines().isEmpty());
    out.restore();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(EditEventDialogTest, DeleteRemovesTheRowAndItsReminder) {
    Appointment a;
    a.datum = LocalDateTime::local(2025, 3, 8);
    a.wann = {10, 0};
    a.text = QStringLiteral("Haircut");
    a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    // The reminder is armed first, so the test can show that deleting the appointment also removes
    // its reminder.
    test::awaitTask(AlarmHelper::instance().setAlarm(a));
    ASSERT_TRUE(AlarmHelper::instance().pendingAlarm(*a.id).has_value());

    EditEventDialog* dialog = open(a.datum, a);
    test::click(test::child<QToolButton>(dialog, "deleteButton"));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(AlarmHelper::instance().pendingAlarm(*a.id).has_value());
}

// The reminder pass (at midnight, or after a wake) can move the appointment open in the editor on
// to its next occurrence, which replaces its row under a new id. Save and Delete must reach it.
class EditorOpenDuringThePassTest : public EditEventDialogTest {
protected:
    // Yesterday's daily stand-up, open in the editor while the pass moves it on to tomorrow.
    EditEventDialog* openAndLetThePassMoveIt() {
        // Dated the 6th with the clock on the 7th at 14:37: the 09:00 occurrence on the 7th is
        // already past, so a daily repeat moves to the 8th.
        Appointment a;
        a.datum = LocalDateTime::local(2025, 3, 6);
        a.wann = {9, 0};
        a.text = QStringLiteral("Stand-up");
        a.repeats = 1;
        a.origRepeats = 6;
        a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
        openedId_ = *a.id;
        EditEventDialog* dialog = open(a.datum, a);
        // Text typed before the pass runs, so the dialog holds an unsaved edit against an id that
        // the pass is about to replace.
        QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral(" in room 4"));
        // Runs the reminder pass while the dialog is open; it rewrites the row under a new id.
        test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms());
        const QList<Appointment> rows = stored();
        // EXPECT rather than ASSERT because ASSERT macros only work in functions returning void,
        // and this helper returns the dialog.
        EXPECT_EQ(rows.size(), 1);
        if (!rows.isEmpty()) movedId_ = *rows.first().id;
        EXPECT_NE(movedId_, openedId_);
        return dialog;
    }

    // Captures stdout for the whole fixture, keeping the pass's and dialog's debug lines out of
    // the test output.
    test::StdoutCapture quiet_;
    qint64 openedId_ = 0;
    qint64 movedId_ = 0;
};

TEST_F(EditorOpenDuringThePassTest, SaveStoresTheEditInTheMovedAppointment) {
    EditEventDialog* dialog = openAndLetThePassMoveIt();
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());

    const QList<Appointment> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    // The edit lands in the row the pass created, not a new one, and keeps the date the pass moved
    // it to.
    EXPECT_EQ(*rows.first().id, movedId_);
    EXPECT_EQ(rows.first().text, QStringLiteral("Stand-up in room 4"));
    EXPECT_EQ(rows.first().datum, LocalDateTime::local(2025, 3, 8));  // the date the pass moved it to
    const std::optional<AlarmHelper::PendingAlarm> reminder = AlarmHelper::instance().pendingAlarm(movedId_);
    ASSERT_TRUE(reminder.has_value());
    EXPECT_EQ(reminder->appointment.text, QStringLiteral("Stand-up in room 4"));
    // Only the moved appointment has a reminder pending, so the save did not leave a reminder
    // under the old id.
    EXPECT_EQ(AlarmHelper::instance().pendingIds(), QList<qint64>{movedId_});
}

TEST_F(EditorOpenDuringThePassTest, DeleteDeletesTheMovedAppointmentAndItsReminder) {
    EditEventDialog* dialog = openAndLetThePassMoveIt();
    ASSERT_TRUE(AlarmHelper::instance().pendingAlarm(movedId_).has_value());
    test::click(test::child<QToolButton>(dialog, "deleteButton"));
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(stored().isEmpty());
    // Delete reaches the moved row and its reminder even though the dialog was opened with the old
    // id.
    EXPECT_TRUE(AlarmHelper::instance().pendingIds().isEmpty());
}

TEST_F(EditEventDialogTest, PickingAnotherDateHidesLastDayButKeepsItsCode) {
    // The 28th of February in a non-leap year is the last day of its month, so code 8 is offered.
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 2, 28));
    test::click(test::child<QToolButton>(dialog, "repeatButton"));
    EXPECT_EQ(repeatRows(dialog).codes, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 8, 7}));
    test::click(test::child<QWidget>(dialog, "repeatOption8"));
    EXPECT_EQ(dialog->state().repeats(), 8);
    EXPECT_EQ(repeatRows(dialog).selected, QList<qint64>{8});
    // Choosing a row leaves the panel open rather than closing it.
    EXPECT_TRUE(test::child<QScrollArea>(dialog, "repeatPanel")->isVisible());  // stays open

    // The date picker, from 2000-01-01 to 2100-01-01.
    test::click(test::child<QPushButton>(dialog, "dateButton"));
    DatePickerDialog* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = window_.findChild<DatePickerDialog*>()) != nullptr; }, 5000));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2025, 2, 28));
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    picker->calendar()->setSelectedDate(QDate(2025, 3, 10));
    test::StdoutCapture out;
    test::click(picker->findChild<QPushButton*>(QStringLiteral("datePickerOk")));
    // The picked date reaches the state asynchronously, so the test polls for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().selectedDate() == LocalDateTime::local(2025, 3, 10); }, 5000));
    const LocalDateTime picked = LocalDateTime::local(2025, 3, 10);
    EXPECT_EQ(out.lines(), (QStringList{
                               QStringLiteral("[DEBUG EditEventDialog] Date picker selected: 2025-03-10T00:00:00.000 (isUtc: false, "
                                              "timezone offset: ") + picked.zoneOffsetText() + QLatin1Char(')'),
                               QStringLiteral("[DEBUG EditEventDialog] _selectedDate set to: 2025-03-10T00:00:00.000"),
                           }));
    out.restore();

    const RepeatRows rows = repeatRows(dialog);
    EXPECT_EQ(rows.codes, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The 10th is not a last day: row 8 disappears and no row is marked, but the state still holds
    // code 8.
    EXPECT_TRUE(rows.selected.isEmpty());
    EXPECT_EQ(dialog->state().repeats(), 8);
    EXPECT_TRUE(test::child<QPushButton>(dialog, "dateButton")->text() == QStringLiteral("3/10/2025"));

    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Rent"));
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    ASSERT_TRUE(waitClosed());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().repeats, 8);
    // The code survives the date change into the store, and origRepeats follows the new day of
    // month.
    EXPECT_EQ(stored().first().origRepeats, 10);
}

TEST_F(EditEventDialogTest, CancelledPickersChangeNothingAndAPickedTimeIsShown) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    test::click(test::child<QPushButton>(dialog, "dateButton"));
    DatePickerDialog* datePicker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (datePicker = window_.findChild<DatePickerDialog*>()) != nullptr; }, 5000));
    datePicker->calendar()->setSelectedDate(QDate(2025, 5, 1));
    // Cancel after moving the calendar must leave the editor's date as it was.
    test::click(datePicker->findChild<QPushButton*>(QStringLiteral("datePickerCancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.findChild<DatePickerDialog*>() == nullptr; }, 5000));
    // Gives any late signal from the cancelled picker a moment to arrive before the unchanged date
    // is checked.
    QTest::qWait(50);
    EXPECT_EQ(dialog->state().selectedDate(), LocalDateTime::local(2025, 3, 8));
    EXPECT_TRUE(isModalDialogOpen(dialog));

    test::click(test::child<QPushButton>(dialog, "timeButton"));
    TimePickerDialog* timePicker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (timePicker = window_.findChild<TimePickerDialog*>()) != nullptr; }, 5000));
    EXPECT_EQ(timePicker->time(), QTime(14, 37));
    // Typed as a user would: hour, Tab, minute, "a" for AM, Return.
    QWidget* hour = timePicker->findChild<QWidget*>(QStringLiteral("timePickerHour"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hour->hasFocus(); }, 5000));
    // Keys go to whichever widget has focus, so Tab moves from the hour to the minute as a user's
    // keyboard would.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("05a"));
    // "a" chooses AM, so 9 and 05 give 09:05 before Return confirms.
    EXPECT_EQ(timePicker->time(), QTime(9, 5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->state().selectedTime() == TimeOfDay{9, 5}; }, 5000));
    EXPECT_TRUE(test::child<QPushButton>(dialog, "timeButton")->text() == QStringLiteral("9:05 AM"));
    // Confirming the time picker closes only the picker; the editor stays open until it is closed
    // here.
    EXPECT_TRUE(isModalDialogOpen(dialog));
    closeModalDialog(dialog);
}

TEST_F(EditEventDialogTest, IconsFollowTheToggles) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    // Compares only the colour rule, the stylesheet text before the first semicolon.
    auto colorOf = [](QToolButton* b) { return b->styleSheet().section(QLatin1Char(';'), 0, 0); };
    const QString blue = QStringLiteral("QToolButton { color: rgba(33, 150, 243, 255)");
    const QString grey = QStringLiteral("QToolButton { color: rgba(158, 158, 158, 255)");
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "notificationButton")), blue);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "bellButton")), blue);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "musicButton")), grey);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "repeatButton")), grey);
    const QString repeatOff = test::child<QToolButton>(dialog, "repeatButton")->text();

    test::click(test::child<QToolButton>(dialog, "notificationButton"));
    // Music on switches the bell off, which is why the bell turns grey in the checks below.
    test::click(test::child<QToolButton>(dialog, "musicButton"));
    test::click(test::child<QToolButton>(dialog, "repeatButton"));
    // Choosing a repeat code turns the repeat icon blue and changes its text.
    test::click(test::child<QWidget>(dialog, "repeatOption3"));
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "notificationButton")), grey);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "bellButton")), grey);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "musicButton")), blue);
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "repeatButton")), blue);
    EXPECT_NE(test::child<QToolButton>(dialog, "repeatButton")->text(), repeatOff);

    // The icon follows the code, not the panel.
    test::click(test::child<QToolButton>(dialog, "repeatButton"));
    // Closing the panel does not reset the code, so the icon stays blue.
    EXPECT_FALSE(test::child<QScrollArea>(dialog, "repeatPanel")->isVisible());
    EXPECT_EQ(colorOf(test::child<QToolButton>(dialog, "repeatButton")), blue);
    closeModalDialog(dialog);
}

TEST_F(EditEventDialogTest, TheSelectedOptionTakesTheSchemesPrimaryText) {
    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    test::click(test::child<QToolButton>(dialog, "repeatButton"));
    auto selectedIconStyle = [&] {
        for (QLabel* icon : dialog->findChildren<QLabel*>(QStringLiteral("radioIcon")))
            if (icon->isVisibleTo(dialog) && icon->property("selected").toBool()) return icon->styleSheet();
        return QString();
    };
    EXPECT_EQ(selectedIconStyle(), QStringLiteral("color: rgba(26, 35, 126, 255);"));  // pink primaryText
    // Switching the provider's scheme restyles the open dialog without reopening it.
    provider_->setData({getColorScheme(ColorMode::dark), ColorMode::dark, {}});
    EXPECT_EQ(selectedIconStyle(), QStringLiteral("color: rgba(232, 232, 255, 255);"));  // dark primaryText
    // The frame stays cream whatever the theme.
    EXPECT_EQ(dialog->grab().toImage().pixel(4, dialog->height() / 2), 0xFFFFFEEFu);
    closeModalDialog(dialog);
}

TEST_F(EditEventDialogTest, AFailingStoreEndsTheSaveAndLeavesTheDialogOpen) {
    // A file where the databases folder should be: the store cannot open its database.
    QFile blocker(store_.workingDirectory() + QStringLiteral("/.dayvane"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList reported;
    // Collects errors that reach the uncaught-error handler instead of letting them end the
    // process.
    ScopedUncaughtErrorHandler handler([&](const QString& line) { reported << line; });

    EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8));
    QTest::keyClicks(test::child<QPlainTextEdit>(dialog, "detailsField"), QStringLiteral("Lost?"));
    test::StdoutCapture out;
    test::click(test::child<QToolButton>(dialog, "saveButton"));
    // The failure arrives asynchronously, so the test waits until something is reported.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 10000));
    const QStringList lines = out.lines().filter(QStringLiteral("[DEBUG EditEventDialog] "));
    out.restore();
    handler.restore();

    EXPECT_TRUE(isModalDialogOpen(dialog));
    EXPECT_FALSE(closed_);
    ASSERT_FALSE(lines.isEmpty());
    // The last dialog line is the record dump just before the insert, showing the save stopped
    // there.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("[DEBUG EditEventDialog] Appointment toMap: "))) << "stopped at the insert";
    // The dialog is still open, so it is closed by hand and the tracked task is awaited.
    closeModalDialog(dialog);
    ASSERT_TRUE(waitClosed());
}

TEST_F(EditEventDialogTest, OnAFullDiskSaveShowsWhyKeepsTheTextAndSucceedsOnceSpaceIsFree) {
    // A one-megabyte disk mounted at the store's working directory; where it cannot be mounted the
    // test is skipped with the reason.
    test::SmallDisk disk(store_.workingDirectory(), QStringLiteral("1m"));
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    Appointment existing = test::appointmentAt(LocalDateTime::local(2025, 3, 9), 9, 0, QStringLiteral("Dentist"));
    existing.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(existing));
    auto integrity = [] {
        // Runs SQLite's integrity check on the store's connection; it returns "ok" when the
        // database file is sound.
        return test::awaitFuture(test::storeDatabase()->withConnection(
            [](SQLite::Database& db) { return db.execAndGet("PRAGMA integrity_check").getString(); }));
    };
    struct Case {
        const char* name;
        std::optional<Appointment> edited;
    };
    // The second case edits a row that exists before the loop, so both the insert path and the
    // update path meet a full disk.
    const Case cases[] = {{"a new appointment", std::nullopt}, {"an edited appointment", existing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long enough to need a new page: the write cannot hide in free space of the file.
        const QString typed = QString::fromLatin1(c.name) + QStringLiteral(": call the plumber ") + QString(3000, QLatin1Char('.'));
        EditEventDialog* dialog = open(LocalDateTime::local(2025, 3, 8), c.edited);
        auto* details = test::child<QPlainTextEdit>(dialog, "detailsField");
        details->setPlainText(typed);
        // Taken before the disk fills, so the count can be compared after the failed save.
        const QList<Appointment> before = stored();
        // Fills the remaining space, so the next write the store needs cannot be made.
        disk.fill();

        QStringList reported;
        ScopedUncaughtErrorHandler handler([&](const QString& line) { reported << line; });
        test::StdoutCapture quiet;
        auto* failure = test::child<QLabel>(dialog, "failureLabel");
        test::click(test::child<QToolButton>(dialog, "saveButton"));
        // The dialog shows the failure in its own label; on timeout the captured lines and
        // reported errors are printed to help diagnose.
        ASSERT_TRUE(QTest::qWaitFor([&] { return failure->isVisible(); }, 10000))
            << "no message in the dialog; lines:\n" << quiet.lines().join(QLatin1Char('\n')).left(2000).toStdString()
            << "\nreported: " << reported.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(failure->text().contains(QStringLiteral("The disk is full."))) << failure->text().toStdString();
        // Exactly one diagnostic line reaches the error handler for the failed save.
        EXPECT_EQ(reported.size(), 1) << "one line for the diagnostics";
        EXPECT_TRUE(isModalDialogOpen(dialog));
        // The typed text is still in the field, so the user can save again without retyping.
        EXPECT_EQ(details->toPlainText(), typed) << "what the user typed stays";
        EXPECT_EQ(integrity(), "ok");
        EXPECT_EQ(stored().size(), before.size());

        // Once space is freed, the same dialog saves and closes without being reopened.
        disk.freeSpace();
        test::click(test::child<QToolButton>(dialog, "saveButton"));
        ASSERT_TRUE(waitClosed()) << failure->text().toStdString();
        EXPECT_EQ(integrity(), "ok");
        const QList<Appointment> after = stored();
        // A new appointment adds one row, an edit keeps the count; "before" already includes the
        // row saved by the first case.
        EXPECT_EQ(after.size(), c.edited ? before.size() : before.size() + 1);
        // Exactly one row holds the typed text, so the failed attempt left no partial or duplicate
        // copy.
        EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const Appointment& a) { return a.text == typed; }), 1);
    }
}

}  // namespace

}  // namespace dayvane
