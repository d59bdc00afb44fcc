/*
 * Tests the appointment list widget against a fresh store. Each test inserts appointments through
 * the DatabaseHelper singleton and shows an AppointmentList in a provider window. It then feeds
 * the list its inputs (start day, add callback, edit callback, font size) and waits for
 * resultApplied before checking rows, taps, row geometry or grabbed pixels. The add and edit
 * callbacks record into adds_ and edits_, so taps are checked by counting what the callbacks
 * received.
 */
#include "appointment_list.h"

#include "fresh_store.h"
#include "sqlite_binding.h"
#include "uncaught_errors.h"
#include "store_test_util.h"
#include "ui_test_util.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

namespace dayvane {

namespace {

// Expected colours: ColoursComeFromTheScheme compares grabbed pixels with these fields.
const PinkColors pink;

class AppointmentListTest : public ::testing::Test {
protected:
    // Waits for the insert to finish so the list's query sees the row; the returned id is dropped.
    void insert(const Appointment& a) { test::awaitTask(DatabaseHelper::instance().insertAppointment(a)); }

    AppointmentList* showList(LocalDateTime start, double fontSize = 18.0) {
        // Each call replaces list_ with a new widget, so the fixture's pointer always names the
        // latest list.
        list_ = frame_.show(new AppointmentList, 1);
        build(start, fontSize);
        return list_;
    }
    void build(LocalDateTime start, double fontSize = 18.0) {
        // The spy is connected before setInputs, so an answer that arrives at any point after the
        // call is counted.
        QSignalSpy applied(list_, &AppointmentList::resultApplied);
        list_->setInputs({start, [this] { ++adds_; }, [this](Appointment a) { edits_ << a; }, fontSize});
        ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 5000));
    }
    // The row's rectangle in viewport coordinates, which is where the tests send their mouse
    // clicks.
    QRect rowRect(int row) const { return list_->view()->visualRect(list_->model().index(row)); }

    test::FreshStore store_;
    test::ProviderWindow frame_;
    AppointmentList* list_ = nullptr;
    int adds_ = 0;
    QList<Appointment> edits_;
};

// A new list shows its spinner before it has inputs, and still shows it until its first query
// answers.
TEST_F(AppointmentListTest, SpinnerUntilTheFirstResult) {
    list_ = frame_.show(new AppointmentList, 1);
    EXPECT_TRUE(list_->isShowingSpinner());
    QSignalSpy applied(list_, &AppointmentList::resultApplied);
    // Empty callbacks are enough here because no row is tapped.
    list_->setInputs({LocalDateTime::local(2026, 5, 2), {}, {}, 18.0});
    EXPECT_TRUE(list_->isShowingSpinner()) << "the query has not answered yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 5000));
    EXPECT_FALSE(list_->isShowingSpinner());
    // An empty day still yields two rows, so a zero-row model would mean the result was never
    // applied.
    EXPECT_EQ(list_->model().rowCount(), 2) << "header and placeholder";
}

TEST_F(AppointmentListTest, FailedQueryIsReportedAndLeavesTheSpinner) {
    // The failing factory is installed and the helper closed before the list exists, so the list's
    // first query meets the failure.
    ScopedDatabaseFactory failing(std::make_shared<test::FailingDatabaseFactory>());
    DatabaseHelper::instance().close();
    QStringList errors;
    ScopedUncaughtErrorHandler handler([&](const QString& line) { errors << line; });
    list_ = frame_.show(new AppointmentList, 1);
    QSignalSpy applied(list_, &AppointmentList::resultApplied);
    list_->setInputs({LocalDateTime::local(2026, 5, 2), {}, {}, 18.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 5000));
    // The signal's first argument reports success; here it is false, and the spinner stays because
    // no result replaced it.
    EXPECT_EQ(applied.first().first().toBool(), false);
    EXPECT_TRUE(list_->isShowingSpinner());
    // Exactly one line reaches the handler: the exception text with the "Unhandled error: "
    // prefix.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unhandled error: disk on fire")});
}

TEST_F(AppointmentListTest, TapsAddEditOrDoNothing) {
    Appointment a = test::appointmentAt(LocalDateTime::local(2026, 5, 3), 9, 5, "dentist");
    a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    showList(LocalDateTime::local(2026, 5, 2));
    // Rows: "May 2 - Saturday", "Tap to add...", "May 3 - Sunday", "9:05 AM dentist".
    ASSERT_EQ(list_->model().rowCount(), 4);
    // Both header rows (0 and 2) must ignore taps.
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(2).center());
    EXPECT_EQ(adds_, 0);
    EXPECT_TRUE(edits_.isEmpty());
    // Clicking 3 px inside the corners rather than at the centre shows the whole row rectangle
    // answers, not only its middle.
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(1).topLeft() + QPoint(3, 3));
    EXPECT_EQ(adds_, 1);
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(3).bottomRight() - QPoint(3, 3));
    ASSERT_EQ(edits_.size(), 1);
    EXPECT_EQ(edits_[0].id, a.id);
    EXPECT_EQ(edits_[0].text, QStringLiteral("dentist"));
}

TEST_F(AppointmentListTest, RowsOfAnEarlierResultDoNotOpenTheEditor) {
    Appointment a = test::appointmentAt(LocalDateTime::local(2026, 5, 2), 9, 0, "cancelled");
    a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    showList(LocalDateTime::local(2026, 5, 2));
    ASSERT_EQ(list_->model().rowCount(), 3);
    // The appointment is deleted after the rows are built, so the displayed row now names a stored
    // appointment that no longer exists.
    test::awaitTask(DatabaseHelper::instance().deleteAppointment(*a.id));

    // Keep the store's worker busy, so that the rebuild's query is still running at the taps.
    int busyDone = 0;
    // Twenty queued inserts hold the worker, so the query started by setInputs below cannot answer
    // before the taps.
    for (int i = 0; i < 20; ++i)
        runDetached([](int* done) -> QCoro::Task<void> {
            co_await DatabaseHelper::instance().insertAppointment(
                test::appointmentAt(LocalDateTime::local(2030, 1, 1), 9, 0, "busy"));
            // Counts finished inserts so the test can wait for all of them before the fixture's
            // store is destroyed.
            ++*done;
        }(&busyDone));
    QSignalSpy applied(list_, &AppointmentList::resultApplied);
    list_->setInputs({LocalDateTime::local(2026, 5, 2), [this] { ++adds_; }, [this](Appointment x) { edits_ << x; }, 18.0});
    // Without a pending query the taps would hit fresh rows and the test would prove nothing.
    ASSERT_TRUE(list_->isQueryPending());
    // Row 2 is the deleted appointment and row 1 is the placeholder.
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(2).center());
    QTest::mouseClick(list_->view()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    EXPECT_TRUE(edits_.isEmpty()) << "the deleted appointment's row is inert";
    EXPECT_EQ(adds_, 1) << "adding does not depend on the old rows";
    EXPECT_EQ(list_->model().rowCount(), 3) << "the old rows stay visible";

    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() > 0; }, 5000));
    // Header plus placeholder: the fresh result has no appointment row left.
    EXPECT_EQ(list_->model().rowCount(), 2) << "the fresh result no longer holds it";
    // Nothing of the test may still be on its way when the store goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return busyDone == 20; }, 10000));
}

TEST_F(AppointmentListTest, ListFontIsOneSmallerWithinTenAndTwentyEight) {
    struct Case {
        double fontSize, expected;
    };
    // The size is one smaller, then clamped to 10..28: 18 gives 17, 11 gives 10, 10 gives 9 and is
    // raised to 10, 40 gives 39 and is capped at 28, 9.5 gives 8.5 and is raised to 10.
    for (const Case& c : {Case{18, 17}, Case{10, 10}, Case{11, 10}, Case{28, 27}, Case{40, 28}, Case{9.5, 10}}) {
        SCOPED_TRACE(c.fontSize);
        EXPECT_EQ(AppointmentList::listFontSize(c.fontSize), c.expected);
    }
}

TEST_F(AppointmentListTest, LongTextsWrapAndBiggerFontsMakeTallerRows) {
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 2), 9, 0, "short"));
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 2), 10, 0,
                               QStringLiteral("a long text that cannot fit on one line of a narrow window, so it "
                                              "wraps onto more lines instead of being cut off at the edge")));
    showList(LocalDateTime::local(2026, 5, 2));
    // Rows are header, placeholder, short text, long text, so rows 2 and 3 are the two
    // appointments.
    const int shortRow = rowRect(2).height();
    const int longRow = rowRect(3).height();
    // With 30 px of slack for padding: a 40 px short row requires the long row to exceed 50 px.
    EXPECT_GT(longRow, 2 * shortRow - 30) << "several lines";
    EXPECT_LE(rowRect(3).right(), list_->view()->viewport()->width()) << "no horizontal overflow";

    // Rebuilds the same list at font 28, which gives list font 27 instead of 17, so the short row
    // must grow.
    build(LocalDateTime::local(2026, 5, 2), 28.0);
    EXPECT_GT(rowRect(2).height(), shortRow);
}

TEST_F(AppointmentListTest, ColoursComeFromTheScheme) {
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 2), 9, 0, "standup"));
    showList(LocalDateTime::local(2026, 5, 2));
    const QImage image = test::grabbed(list_);
    // Keeps the grab on disk for inspection; no assertion reads the file back.
    image.save(QStringLiteral("/tmp/dayvane-list-pink.png"));
    // Percentage of the row's pixels near `colour`: for example, 10000 matches in a 400x40 row
    // give 62.
    auto bandCount = [&](int row, uint32_t colour) {
        const QRect r = rowRect(row);
        return test::countNear(image, r, colour) * 100 / (r.width() * r.height());
    };
    EXPECT_GT(bandCount(0, pink.sectionHeaderBackground), 60);
    EXPECT_GT(bandCount(1, pink.tileBackground), 60);
    EXPECT_GT(bandCount(2, pink.tileBackground), 60);
    EXPECT_GT(test::countNear(image, rowRect(0), pink.primaryText, 6), 5) << "header text";
    EXPECT_GT(test::countNear(image, rowRect(1), pink.placeholderText, 6), 5) << "placeholder text";
    // Row text is matched as tileText composed over tileBackground, not as tileText alone.
    EXPECT_GT(test::countNear(image, rowRect(2), test::over(pink.tileText, pink.tileBackground), 6), 5) << "row text";
    // The divider under a row: translucent black over the list background.
    EXPECT_TRUE(test::near(image.pixel(20, rowRect(1).bottom()), test::over(pink.divider, pink.listBackground)));
    // Below the last row: the list background.
    EXPECT_TRUE(test::near(image.pixel(20, image.height() - 5), pink.listBackground));
}

}  // namespace

}  // namespace dayvane
