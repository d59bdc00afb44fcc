#include "calendar_home_page.h"

#include "appointment_list.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_header.h"
#include "calendar_menu_cell.h"
#include "clock.h"
#include "edit_event_dialog.h"
#include "fresh_store.h"
#include "modal_dialog.h"
#include "settings_dialog.h"
#include "settings_dialog_state.h"
#include "store_test_util.h"
#include "uncaught_errors.h"
#include "ui_test_util.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

class CalendarHomePageTest : public ::testing::Test {
protected:
    explicit CalendarHomePageTest(LocalDateTime now = LocalDateTime::local(2026, 12, 15, 10, 30))
        : clock_(now), scoped_(&clock_) {}

    void insert(const Appointment& a) { test::awaitTask(DatabaseHelper::instance().insertAppointment(a)); }

    void TearDown() override {
        // Dialogs close and the page goes while the store is still here; their callers resume now.
        for (QWidget* w : frame_.window.findChildren<QWidget*>())
            if (isModalDialogOpen(w)) closeModalDialog(w);
        // The latest rebuild's queries answer before the store goes (earlier ones answered
        // before them): a fetch left waiting on the worker would outlive the test.
        if (page_)
            QTest::qWaitFor(
                [&] { return !page_->state().isMarksQueryPending() && !page_->list()->isQueryPending(); }, 5000);
        delete page_;
        QTest::qWait(1);
    }

    // Shows the page and waits for its first marks and list results.
    void showPage() {
        page_ = new CalendarHomePage(18.0, [this](double size) { sizes_ << size; });
        frame_.show(page_, 1);
        settle();
    }
    // Waits until the latest rebuild's marks and list queries have answered.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !page_->state().isMarksQueryPending() && !page_->list()->isQueryPending(); }, 5000));
    }
    // Runs `action`, waits for the rebuild it causes (now or later) and for its queries.
    void rebuildAndSettle(const std::function<void()>& action) {
        const quint64 builds = page_->state().buildCount();
        action();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page_->state().buildCount() > builds; }, 5000));
        settle();
    }
    QList<int> markedCells() const {
        QList<int> marked;
        const auto& cells = page_->grid()->dayCells();
        for (int i = 0; i < cells.size(); ++i)
            if (cells[i]->day().hasAppointments) marked << i;
        return marked;
    }
    template <typename Dialog>
    Dialog* openDialog() const {
        const QList<Dialog*> dialogs = frame_.window.findChildren<Dialog*>();
        for (Dialog* d : dialogs)
            if (isModalDialogOpen(d)) return d;
        return nullptr;
    }

    FakeClock clock_;
    ScopedClock scoped_;
    test::FreshStore store_;
    test::ProviderWindow frame_{ColorMode::pink, QSize(420, 720)};
    CalendarHomePage* page_ = nullptr;
    QList<double> sizes_;
};

TEST_F(CalendarHomePageTest, StartsOnTodayInTheCurrentMonth) {
    showPage();
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("December 2026"));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2026, 12, 15));
    const CalendarDay& today = page_->grid()->dayCells()[16]->day();  // Dec 1 is a Tuesday
    EXPECT_EQ(today.date, LocalDateTime::local(2026, 12, 15));
    EXPECT_TRUE(today.isToday);
    EXPECT_TRUE(today.isSelected);
    EXPECT_EQ(page_->list()->inputs().startDay, LocalDateTime::local(2026, 12, 15));
    EXPECT_EQ(page_->list()->model().sections().first().title, QStringLiteral("December 15 - Tuesday"));
}

TEST_F(CalendarHomePageTest, NavigationAcrossTheYearMovesTheSelection) {
    showPage();
    QTest::mouseClick(page_->header()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("January 2027"));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2027, 1, 1));
    EXPECT_EQ(page_->list()->inputs().startDay, LocalDateTime::local(2027, 1, 1));

    QTest::mouseClick(page_->header()->previousButton(), Qt::LeftButton);
    QTest::mouseClick(page_->header()->previousButton(), Qt::LeftButton);
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("November 2026"));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2026, 11, 1));

    page_->state()._displayedMonth = LocalDateTime::local(2027, 1, 20);
    page_->state()._previousMonth();
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("December 2026"));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2026, 12, 1));

    // The title returns to the current month and today, reading the clock afresh.
    clock_.set(LocalDateTime::local(2027, 3, 4, 8, 0));
    QTest::mouseClick(page_->header()->titleArea(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("March 2027"));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2027, 3, 4));
}

TEST_F(CalendarHomePageTest, MarksCoverSevenDaysBeforeToThirtyFiveAfterTheFirst) {
    // One appointment every day from 20 January to 20 March 2026.
    for (int d = 0; d < 60; ++d) insert(test::appointmentAt(LocalDateTime::local(2026, 1, 20 + d), 9, 0, "daily"));
    showPage();
    struct Case {
        const char* name;
        int year, month;
        QList<int> unmarked;  // day cells (0..40) beyond the window
    };
    const Case cases[] = {
        // 1 February 2026 is a Sunday: cells 35..40 are 8..13 March, first + 35..40 days.
        {"month starting on Sunday", 2026, 2, {35, 36, 37, 38, 39, 40}},
        // 1 January 2026 is a Thursday: the window ends on 5 February, so 5 and 6 February are cut.
        {"month starting on Thursday", 2026, 1, {39, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildAndSettle([&] {
            page_->state().setState([&] { page_->state()._displayedMonth = LocalDateTime::local(c.year, c.month, 1); });
        });
        QList<int> expected;
        for (int i = 0; i < 41; ++i) {
            const LocalDateTime day = page_->grid()->dayCells()[i]->day().date;
            const bool inData = day >= LocalDateTime::local(2026, 1, 20) && day < LocalDateTime::local(2026, 3, 21);
            if (inData && !c.unmarked.contains(i)) expected << i;
        }
        EXPECT_EQ(markedCells(), expected);
    }
    // A Saturday-first month has no day cell beyond the window.
    insert(test::appointmentAt(LocalDateTime::local(2026, 9, 4), 9, 0, "last day cell of August's grid"));
    rebuildAndSettle([&] { page_->state().setState([&] { page_->state()._displayedMonth = LocalDateTime::local(2026, 8, 1); }); });
    EXPECT_EQ(markedCells(), QList<int>{40});
}

TEST_F(CalendarHomePageTest, OnlyTheLatestMarksQueryIsUsed) {
    insert(test::appointmentAt(LocalDateTime::local(2027, 3, 10), 9, 0, "March"));
    showPage();
    QSignalSpy applied(&page_->state(), &CalendarHomePageState::marksApplied);
    QSignalSpy lists(page_->list(), &AppointmentList::resultApplied);
    // Keep the store's worker busy, so that all three rebuilds' queries answer only after the
    // third rebuild (the worker runs statements in the order issued).
    int busyDone = 0;
    for (int i = 0; i < 20; ++i)
        runDetached([](int* done) -> QCoro::Task<void> {
            co_await DatabaseHelper::instance().insertAppointment(
                test::appointmentAt(LocalDateTime::local(2030, 1, 1), 9, 0, "busy"));
            ++*done;
        }(&busyDone));
    page_->state()._nextMonth();
    page_->state()._nextMonth();
    page_->state()._nextMonth();
    // The grid is drawn at once, before any query has answered.
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("March 2027"));
    EXPECT_EQ(page_->grid()->inputs().month, LocalDateTime::local(2027, 3, 1));
    EXPECT_TRUE(applied.isEmpty());
    settle();
    // The queries run in order, so the earlier two answered first and were dropped.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(markedCells(), QList<int>{10});  // 1 March 2027 is a Monday
    // Nothing of the test may still be on its way when the store goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return busyDone == 20; }, 10000));
}

TEST_F(CalendarHomePageTest, DoubleTapOnANeighbourSelectsItAndOpensTheEditor) {
    showPage();
    CalendarDayWidget* cell = page_->grid()->dayCells()[33];  // 1 January 2027
    ASSERT_EQ(cell->day().date, LocalDateTime::local(2027, 1, 1));
    QTest::mouseDClick(frame_.window.windowHandle(), Qt::LeftButton, {}, cell->mapTo(&frame_.window, QPoint(20, 20)));
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2027, 1, 1));
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("December 2026")) << "the grid keeps its month";
    EditEventDialog* dialog = openDialog<EditEventDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->date(), LocalDateTime::local(2027, 1, 1));
    EXPECT_FALSE(dialog->appointment());

    // Closing it, whichever way, refreshes marks and list with the day still selected.
    insert(test::appointmentAt(LocalDateTime::local(2027, 1, 1), 9, 0, "new year"));
    rebuildAndSettle([&] { closeModalDialog(dialog); });
    EXPECT_EQ(markedCells(), QList<int>{33});
    EXPECT_EQ(page_->list()->model().sections().first().rows.size(), 2);
}

TEST_F(CalendarHomePageTest, APressRightAfterATapSeesTheTappedDaySelected) {
    showPage();
    QWindow* window = frame_.window.windowHandle();
    auto centre = [&](QWidget* w) { return w->mapTo(&frame_.window, w->rect().center()); };
    const int interval = page_->grid()->dayCells()[0]->doubleTapTimeout();

    // ">>" within the interval: the tap on 10 December is committed first, so ">>" moves on from
    // it, and nothing selects the day that cell shows in January afterwards.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(page_->grid()->dayCells()[11]));  // 10 December
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(page_->header()->nextButton()));
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("January 2027"));
    QTest::qWait(interval + 100);
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2027, 1, 1));
    settle();

    // "Tap to add..." at once: the editor opens on the tapped day, and nothing changes the
    // selection behind it later.
    rebuildAndSettle([&] { page_->state()._previousMonth(); });
    CalendarDayWidget* the20th = page_->grid()->dayCells()[21];
    ASSERT_EQ(the20th->day().date, LocalDateTime::local(2026, 12, 20));
    QListView* view = page_->list()->view();
    const QRect placeholder = view->visualRect(page_->list()->model().index(1));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(the20th));
    QTest::mouseClick(window, Qt::LeftButton, {}, view->viewport()->mapTo(&frame_.window, placeholder.center()));
    EditEventDialog* dialog = openDialog<EditEventDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->date(), LocalDateTime::local(2026, 12, 20));
    QTest::qWait(interval + 100);
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2026, 12, 20));
    rebuildAndSettle([&] { closeModalDialog(dialog); });
}

TEST_F(CalendarHomePageTest, ListActionsOpenTheEditor) {
    Appointment a = test::appointmentAt(LocalDateTime::local(2026, 12, 20), 14, 30, "party");
    a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    showPage();
    page_->state().add();
    EditEventDialog* add = openDialog<EditEventDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->date(), LocalDateTime::local(2026, 12, 15));
    EXPECT_FALSE(add->appointment());
    rebuildAndSettle([&] { closeModalDialog(add); });

    const AppointmentListEntry& row = page_->list()->model().sections()[1].rows[0];
    ASSERT_TRUE(row.appointment);
    page_->state().edit(*row.appointment);
    EditEventDialog* edit = openDialog<EditEventDialog>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->appointment());
    EXPECT_EQ(edit->appointment()->id, a.id);
    EXPECT_EQ(edit->date(), LocalDateTime::local(2026, 12, 20));
    rebuildAndSettle([&] { closeModalDialog(edit); });
}

TEST_F(CalendarHomePageTest, AFailingStoreIsReportedAndThePageStaysUsable) {
    ScopedDatabaseFactory failing(std::make_shared<test::FailingDatabaseFactory>());
    DatabaseHelper::instance().close();
    QStringList errors;
    ScopedUncaughtErrorHandler handler([&](const QString& line) { errors << line; });
    showPage();
    // One line for the marks query and one for the list's.
    EXPECT_EQ(errors, QStringList(2, QStringLiteral("Unhandled error: disk on fire")));
    EXPECT_TRUE(markedCells().isEmpty());
    EXPECT_TRUE(page_->list()->isShowingSpinner());
    rebuildAndSettle([&] { QTest::mouseClick(page_->header()->nextButton(), Qt::LeftButton); });
    EXPECT_EQ(page_->header()->titleText(), QStringLiteral("January 2027"));
    EXPECT_EQ(errors.size(), 4);
}

TEST_F(CalendarHomePageTest, MenuCellOpensTheSettingsWithThePagesInputs) {
    showPage();
    page_->setInputs(22.0, [this](double size) { sizes_ << size * 10; });
    QTest::mouseClick(page_->grid()->menuCell(), Qt::LeftButton);
    SettingsDialog* settings = openDialog<SettingsDialog>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->state().tempFontSize(), 22.0);
    closeModalDialog(settings);
}

TEST_F(CalendarHomePageTest, NewFontSizeRebuildsHeaderGridAndList) {
    showPage();
    rebuildAndSettle([&] { page_->setInputs(26.0, {}); });
    EXPECT_EQ(page_->header()->inputs().fontSize, 26.0);
    EXPECT_EQ(page_->grid()->inputs().fontSize, 26.0);
    EXPECT_EQ(page_->list()->inputs().fontSize, 26.0);
    EXPECT_EQ(page_->state()._selectedDay, LocalDateTime::local(2026, 12, 15)) << "the state lives on";
}

}  // namespace

}  // namespace dayvane
