/*
 * Tests the month grid and its header. A FakeClock pinned to 2 May 2026 10:00 is installed for
 * every test. Grids are shown in a provider window with Inputs in this order: displayed month,
 * selected day, single-tap and double-tap callbacks, marked days, menu callback, font size. The
 * checks read grabbed images, widget geometry, callback records and paint counts. The tap tests
 * click through the window handle, so presses travel through the window, where a single tap is
 * held back until the double-tap timeout passes or another press or key arrives.
 */
#include "calendar_grid.h"

#include "calendar_day_widget.h"
#include "calendar_header.h"
#include "calendar_menu_cell.h"
#include "clock.h"
#include "ui_test_util.h"
#include "uncaught_errors.h"

#include <QScreen>
#include <QToolTip>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace dayvane {

namespace {

using test::countInk;
using test::countNear;
using test::over;

const PinkColors pink;

class CalendarGridTest : public ::testing::Test {
protected:
    // clock_ is declared before scoped_, so it already exists when ScopedClock takes its address.
    CalendarGridTest() : clock_(LocalDateTime::local(2026, 5, 2, 10, 0)), scoped_(&clock_) {}

    CalendarGrid* showGrid(CalendarGrid::Inputs inputs) {
        grid_ = frame_.show(new CalendarGrid);
        grid_->setInputs(std::move(inputs));
        // Lets queued events run, so geometry and grabs reflect the new inputs.
        QTest::qWait(1);
        return grid_;
    }
    // The day cell `index` (0..40) as drawn, in the grid's image.
    QRect cellRect(int index) const {
        // dayCells holds 41 cells: six rows of seven, minus the last slot, which the menu cell
        // takes.
        const QWidget* cell = grid_->dayCells()[index];
        // Mapped into grid coordinates so the rectangle indexes the grab of the grid.
        return QRect(cell->mapTo(grid_, QPoint(0, 0)), cell->size());
    }
    // Trims 4 px from the top and left and 6 px from the right and bottom, keeping clear of the 1
    // px black and 3 px grid-line edges.
    static QRect inner(const QRect& cell) { return cell.adjusted(4, 4, -6, -6); }

    FakeClock clock_;
    ScopedClock scoped_;
    test::ProviderWindow frame_;
    CalendarGrid* grid_ = nullptr;
};

// 1 May 2026 is a Friday, so cell 0 is 26 April. Cell 6 is 2 May (today and selected), cell 20 is
// 16 May and cell 21 is 17 May.
TEST_F(CalendarGridTest, CellsFollowTheStylingRules) {
    DaySet marks;
    marks.insert(LocalDateTime::local(2026, 4, 27));  // cell 1, leading
    marks.insert(LocalDateTime::local(2026, 5, 16));  // cell 20
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2), {}, {}, marks, {}, 28.0});
    const QImage image = test::grabbed(grid_);
    image.save(QStringLiteral("/tmp/dayvane-grid-styles.png"));

    struct Case {
        const char* name;
        int cell;
        uint32_t background;
        uint32_t ink;
    };
    const uint32_t bg = pink.calendarBackground;
    // Translucent expectations are composed over the calendar background with over(), since that
    // is what the grab contains.
    const Case cases[] = {
        {"today and selected: white with a green number", 6, pink.todayHighlight, 0xFF4CAF50},
        {"marked neighbour: alpha 77", 1, over(withAlpha(bg, 77), bg), over(withAlpha(pink.primaryText, 77), bg)},
        {"plain neighbour: alpha 77", 2, bg, over(withAlpha(pink.primaryText, 77), bg)},
        {"marked day of the month: full ink", 20, bg, pink.primaryText},
        {"plain day of the month: alpha 179", 21, bg, over(withAlpha(pink.primaryText, 179), bg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect cell = cellRect(c.cell);
        const QRect body = inner(cell);
        // More than half of the trimmed cell must be the expected background.
        EXPECT_GT(countNear(image, body, c.background), body.width() * body.height() / 2) << "background";
        EXPECT_GT(countNear(image, body, c.ink, 4), 3) << "ink of the number";
        // Edges inside the cell: 1 px black top and left, 3 px gridLine right and bottom.
        const int midX = cell.center().x(), midY = cell.center().y();
        EXPECT_TRUE(test::near(image.pixel(midX, cell.top()), 0xFF000000));
        EXPECT_TRUE(test::near(image.pixel(cell.left(), midY), 0xFF000000));
        // The black top edge is exactly 1 px: the row below it must differ.
        EXPECT_FALSE(test::near(image.pixel(midX, cell.top() + 1), 0xFF000000));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(test::near(image.pixel(cell.right() - i, midY), pink.gridLine));
            EXPECT_TRUE(test::near(image.pixel(midX, cell.bottom() - i), pink.gridLine))
                << i << " " << std::hex << image.pixel(midX, cell.bottom() - i) << " cell " << cell.x() << "," << cell.y()
                << " " << cell.width() << "x" << cell.height();
        }
        // The grid line is exactly 3 px: the fourth column from the right must differ.
        EXPECT_FALSE(test::near(image.pixel(cell.right() - 3, midY), pink.gridLine));
    }
}

TEST_F(CalendarGridTest, MarkedDaysAreBold) {
    // The same number drawn twice, marked and not: the bold one carries more ink.
    DaySet marks;
    marks.insert(LocalDateTime::local(2026, 5, 11));
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 30), {}, {}, marks, {}, 28.0});
    const QImage before = test::grabbed(grid_);
    // Cell 15 is 11 May. Only its mark differs between the two grabs, so any change in ink comes
    // from the weight.
    const int bold = countInk(before, inner(cellRect(15)), pink.calendarBackground);
    grid_->setInputs({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 30), {}, {}, DaySet(), {}, 28.0});
    const QImage after = test::grabbed(grid_);
    const int normal = countInk(after, inner(cellRect(15)), pink.calendarBackground);
    // A margin of 5 pixels keeps antialiasing noise from passing the check.
    EXPECT_GT(bold, normal + 5);
}

TEST_F(CalendarGridTest, SelectedNeighbourIsGreenAtFullOpacity) {
    // 3 June is cell 38 (cell 36 is 1 June): a neighbour day that is also the selection.
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 6, 3), {}, {}, DaySet(), {}, 28.0});
    const QImage image = test::grabbed(grid_);
    EXPECT_GT(countNear(image, inner(cellRect(38)), 0xFF4CAF50, 4), 3);
    EXPECT_TRUE(grid_->dayCells()[38]->day().isSelected);
    EXPECT_FALSE(grid_->dayCells()[38]->day().isCurrentMonth);
}

TEST_F(CalendarGridTest, WeekdayTitlesAndMenuCell) {
    int menuTaps = 0;
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2), {}, {}, DaySet(), [&] { ++menuTaps; },
              18.0});
    CalendarMenuCell* menu = grid_->menuCell();
    EXPECT_EQ(menu->toolTip(), QStringLiteral("Settings / About"));
    EXPECT_EQ(grid_->dayCells().size(), 41);
    // The last day cell is cell 40, 5 June; the slot after it goes to the menu.
    EXPECT_EQ(grid_->dayCells().last()->day().date, LocalDateTime::local(2026, 6, 5));
    // The menu cell stands in the last column of the last row, where 6 June would be.
    EXPECT_EQ(menu->geometry().top(), grid_->dayCells()[35]->geometry().top());
    EXPECT_GT(menu->geometry().left(), grid_->dayCells().last()->geometry().left());
    EXPECT_EQ(menu->height(), 40);
    EXPECT_EQ(grid_->dayCells()[0]->height(), 40);
    // The weekday row takes its natural height: one line of the label and the edges (1 + 3).
    QFont titleFont = grid_->weekdayCells()[0]->font();
    // The pixel size 18 matches the fontSize input, so the label's line height can be recomputed.
    titleFont.setPixelSize(18);
    EXPECT_EQ(grid_->weekdayCells()[0]->height(), QFontMetrics(titleFont).height() + 4);
    // Day cells start directly below the weekday row, with no gap.
    EXPECT_EQ(grid_->dayCells()[0]->y(), grid_->weekdayCells()[0]->height());

    const QImage image = test::grabbed(grid_);
    const QRect menuRect(menu->mapTo(grid_, QPoint(0, 0)), menu->size());
    EXPECT_GT(countNear(image, inner(menuRect), over(withAlpha(pink.primaryText, 179), pink.calendarBackground), 6), 0)
        << "the dots";
    const QRect title(grid_->weekdayCells()[0]->mapTo(grid_, QPoint(0, 0)), grid_->weekdayCells()[0]->size());
    EXPECT_GT(countNear(image, inner(title), pink.primaryText, 6), 0) << "\"Su\" in primaryText";

    // Press starts the ripple; the callback fires only on release, and the ripple ends on its own.
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(menu->isRippling());
    QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(menuTaps, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isRippling(); }, 3000)) << "the ripple fades";
}

TEST_F(CalendarGridTest, WeekdayTitlesReadAsFullNamesFromSunday) {
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2), {}, {}, DaySet(), [] {}, 18.0});
    QStringList names;
    for (QWidget* cell : grid_->weekdayCells()) names << cell->accessibleName();
    EXPECT_EQ(names, (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
}

TEST_F(CalendarGridTest, SingleTapWaitsUntilNoDoubleTapCanFollow) {
    QList<LocalDateTime> single, twice;
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2),
              [&](LocalDateTime d) { single << d; }, [&](LocalDateTime d) { twice << d; }, DaySet(), {}, 18.0});
    CalendarDayWidget* cell = grid_->dayCells()[20];  // 16 May
    // Mapped to the frame's window because the click is sent to the QWindow rather than to the
    // cell.
    const QPoint at = cell->mapTo(&frame_.window, cell->rect().center());
    QWindow* window = frame_.window.windowHandle();

    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_TRUE(single.isEmpty()) << "not reported at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !single.isEmpty(); }, 5000));
    // 20 ms of slack for timer granularity.
    EXPECT_GE(elapsed.elapsed(), cell->doubleTapTimeout() - 20);
    EXPECT_EQ(single, QList<LocalDateTime>{LocalDateTime::local(2026, 5, 16)});
    EXPECT_TRUE(twice.isEmpty());

    single.clear();
    // A double click reports only through the double-tap callback.
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(twice, QList<LocalDateTime>{LocalDateTime::local(2026, 5, 16)});
    // Waiting past the timeout shows that the pending single tap was dropped, not merely delayed.
    QTest::qWait(cell->doubleTapTimeout() + 100);
    EXPECT_TRUE(single.isEmpty()) << "a double tap is not also a single tap";
}

// Records, for each press or key it receives, how many single taps had been reported by then.
class PressRecorder : public QWidget {
public:
    // Records taps_->size() at each press or key, which shows whether the grid's pending tap was
    // reported before this widget got its own event.
    explicit PressRecorder(const QList<LocalDateTime>* taps) : taps_(taps) {
        // Strong focus is needed for setFocus and keyClick to deliver keys to it.
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(30);
    }
    std::vector<qsizetype> seen;

protected:
    void mousePressEvent(QMouseEvent*) override { seen.push_back(taps_->size()); }
    void keyPressEvent(QKeyEvent*) override { seen.push_back(taps_->size()); }

private:
    // Not owned: the list must outlive the recorder.
    const QList<LocalDateTime>* taps_;
};

TEST_F(CalendarGridTest, APendingTapIsReportedWithItsDayBeforeAnyOtherPressInTheWindow) {
    QList<LocalDateTime> single, twice;
    auto* recorder = new PressRecorder(&single);
    // Added to the provider's layout, so it shares the window with the grid and receives presses
    // beside it.
    frame_.provider->layout()->addWidget(recorder);
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2),
              [&](LocalDateTime d) { single << d; }, [&](LocalDateTime d) { twice << d; }, DaySet(), {}, 18.0});
    QWindow* window = frame_.window.windowHandle();
    auto centre = [&](QWidget* w) { return w->mapTo(&frame_.window, w->rect().center()); };
    const QPoint the16th = centre(grid_->dayCells()[20]);
    const QPoint the17th = centre(grid_->dayCells()[21]);

    struct Case {
        const char* name;
        std::function<void()> press;
        QList<LocalDateTime> reportedAtOnce;
        std::vector<qsizetype> recorderSaw;
    };
    const Case cases[] = {
        {"a press beside the grid", [&] { QTest::mouseClick(window, Qt::LeftButton, {}, centre(recorder)); },
         {LocalDateTime::local(2026, 5, 16)}, {1}},
        {"a key", [&] { recorder->setFocus(); QTest::keyClick(recorder, Qt::Key_A); },
         {LocalDateTime::local(2026, 5, 16)}, {1}},
        {"another day cell: the first tap is reported, the second waits",
         [&] { QTest::mouseClick(window, Qt::LeftButton, {}, the17th); }, {LocalDateTime::local(2026, 5, 16)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        single.clear();
        recorder->seen.clear();
        // Each case first leaves a tap on 16 May pending.
        QTest::mouseClick(window, Qt::LeftButton, {}, the16th);
        ASSERT_TRUE(single.isEmpty()) << "still waiting for a second tap";
        c.press();
        EXPECT_EQ(single, c.reportedAtOnce);
        EXPECT_EQ(recorder->seen, c.recorderSaw);
        // Waiting past the timeout settles any tap still pending, so the next case starts clean.
        QTest::qWait(grid_->dayCells()[20]->doubleTapTimeout() + 100);
        // In the third case single ends as 16 May then 17 May, so the checks allow the later
        // report but no repeat of 16 May.
        EXPECT_EQ(single.first(), LocalDateTime::local(2026, 5, 16)) << "reported once, with its own day";
        EXPECT_EQ(single.count(LocalDateTime::local(2026, 5, 16)), 1);
    }
    EXPECT_TRUE(twice.isEmpty());
}

TEST_F(CalendarGridTest, ATapReportsThePressedDayEvenWhenTheGridIsRebuiltMeanwhile) {
    QList<LocalDateTime> single;
    CalendarGrid::Inputs may{LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2),
                             [&](LocalDateTime d) { single << d; }, {}, DaySet(), {}, 18.0};
    showGrid(may);
    CalendarDayWidget* cell = grid_->dayCells()[20];
    // A single click inside 16 May's cell leaves its tap pending while the grid is rebuilt below.
    QTest::mouseClick(frame_.window.windowHandle(), Qt::LeftButton, {}, cell->mapTo(&frame_.window, QPoint(20, 20)));
    CalendarGrid::Inputs june = may;
    june.month = LocalDateTime::local(2026, 6, 1);
    grid_->setInputs(june);  // the cell now shows 17 June
    ASSERT_TRUE(QTest::qWaitFor([&] { return !single.isEmpty(); }, 5000));
    EXPECT_EQ(single, QList<LocalDateTime>{LocalDateTime::local(2026, 5, 16)});
}

TEST_F(CalendarGridTest, HeaderNamesTheMonthAndReportsTaps) {
    QStringList taps;
    auto* header = frame_.show(new CalendarHeader);
    // 23:00 on 31 May still names May.
    header->setInputs({LocalDateTime::local(2026, 5, 31, 23), [&] { taps << "previous"; }, [&] { taps << "next"; },
                       [&] { taps << "title"; }, 18.0});
    EXPECT_EQ(header->titleText(), QStringLiteral("May 2026"));
    // Shares 1 : 5 : 1 of the width.
    EXPECT_NEAR(header->titleArea()->width(), 5 * header->previousButton()->width(), 5);
    QTest::mouseClick(header->previousButton(), Qt::LeftButton);
    QTest::mouseClick(header->titleArea(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(header->nextButton(), Qt::LeftButton);
    // Taps arrive in click order, each through its own callback.
    EXPECT_EQ(taps, QStringList({"previous", "title", "next"}));

    const QImage image = test::grabbed(header);
    EXPECT_GT(countNear(image, image.rect(), pink.calendarBackground), image.width() * image.height() / 2);
    EXPECT_GT(countNear(image, header->titleArea()->geometry(), pink.primaryText, 6), 10);
}

TEST_F(CalendarGridTest, AFailingCallbackIsReportedAndDoesNotLeaveTheEventHandler) {
    QStringList reported;
    ScopedUncaughtErrorHandler handler([&](const QString& line) { reported << line; });
    auto* header = frame_.show(new CalendarHeader);
    header->setInputs({LocalDateTime::local(2026, 5, 1), {}, [] { throw std::runtime_error("no next month"); }, {}, 18.0});
    QTest::mouseClick(header->nextButton(), Qt::LeftButton);
    // Restoring the handler before the check means a later error cannot reach this list.
    handler.restore();
    EXPECT_EQ(reported, QStringList{QStringLiteral("Unhandled error: no next month")});
}

// Counts the paint events each watched widget gets.
class PaintCounter : public QObject {
public:
    QHash<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched];
        // Returning false lets each paint event reach its widget after counting.
        return false;
    }
};

TEST_F(CalendarGridTest, DarkSchemeRepaintsTheGrid) {
    showGrid({LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 2), {}, {}, DaySet(), {}, 18.0});
    // The grid, the menu cell, 41 day cells and 7 weekday cells: 50 watched widgets.
    QList<QWidget*> cells{grid_, grid_->menuCell()};
    for (QWidget* cell : grid_->dayCells()) cells << cell;
    for (QWidget* cell : grid_->weekdayCells()) cells << cell;
    PaintCounter counter;
    for (QWidget* cell : cells) cell->installEventFilter(&counter);
    // The first frame's paints are cleared so that only repaints caused by the scheme change are
    // counted.
    QTest::qWait(50);  // the first frame's paints are not counted
    counter.paints.clear();

    // No grab() here: it would paint whatever the provider did. The widgets must be repainted on
    // their own, and what reaches the screen is read back.
    frame_.provider->setData({getColorScheme(ColorMode::dark), ColorMode::dark, {}});
    // Each watched widget must be repainted at least once, not merely the total count raised.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints.size() == cells.size(); }, 5000))
        << counter.paints.size() << " of " << cells.size() << " repainted";
    const QImage screen = frame_.window.screen()->grabWindow(frame_.window.winId()).toImage();
    // Translated from grid coordinates into window coordinates, because the screen grab covers the
    // whole window.
    const QRect body = inner(cellRect(20)).translated(grid_->mapTo(&frame_.window, QPoint(0, 0)));
    EXPECT_GT(countNear(screen, body, DarkColors().calendarBackground), body.width() * body.height() / 2);
}

}  // namespace

}  // namespace dayvane
