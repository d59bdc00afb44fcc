/*
 * Tests DayvaneApp end to end against the fixture's clock and preferences file. The tests cover
 * loading the font size and colour mode at start, rejecting bad stored values, clamping and
 * writing values set later, and finishing overlapping settings calls in call order. They also
 * cover fading a theme change one published scheme per frame, forcing a light palette, recovering
 * from store failures and moving today on at midnight. DayvaneAppTest builds the app with start(),
 * drives settings calls through runToEnd, which waits for settingsCallFinished, and reads what is
 * on screen from the home page's font size and the provider's mode. Installing a new preferences
 * store acts as a fresh process, so the next start reads the file again, and reported errors
 * collect in the fixture's errors_.
 */
#include "dayvane_app.h"

#include "app_test_fixture.h"
#include "appointment_list.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_home_page.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "capture_stdout.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "fresh_store.h"
#include "preferences_store.h"
#include "reminder_refresher.h"
#include "uncaught_errors.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace dayvane {

namespace {

// Returns a marker instead of an empty array, so a missing file fails a comparison with a readable
// value.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DayvaneAppTest : public test::AppTestFixture {
protected:
    DayvaneAppTest() : AppTestFixture(LocalDateTime::local(2026, 5, 2, 9, 0)) {}
    void TearDown() override {
        // The page's store calls end on this test's file, not after the store has gone: a call
        // that failed there would be reported into the next test.
        if (app_ && app_->homePage()) {
            CalendarHomePage& page = *app_->homePage();
            QTest::qWaitFor([&] { return !page.state().isMarksQueryPending() && !page.list()->isQueryPending(); }, 5000);
        }
        app_.reset();
        QTest::qWait(1);  // callers of dialogs closed with the app resume, and find it gone
    }
    // Opening with WriteOnly truncates the file, so each case replaces the previous contents
    // completely.
    void writePreferences(const QByteArray& text) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    DayvaneApp& start() {
        // In a loop, the app from the previous case is destroyed only when the new one is assigned
        // here.
        app_ = std::make_unique<DayvaneApp>();
        app_->resize(420, 720);
        app_->show();
        return *app_;
    }
    // Starts `call` without waiting, as the settings dialog does, and waits until it has finished.
    void runToEnd(const std::function<QCoro::Task<void>()>& call) {
        QSignalSpy finished(&app_->state(), &DayvaneAppState::settingsCallFinished);
        // The spy exists before the task starts, so a call that finishes synchronously is still
        // counted.
        runDetached(call());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
    }
    double shownFontSize() const { return app_->homePage()->fontSize(); }
    ColorMode shownMode() const { return app_->provider()->data().colorMode; }

    std::unique_ptr<DayvaneApp> app_;
};

TEST_F(DayvaneAppTest, FirstStartShowsTheDefaultsAndWritesNothing) {
    DayvaneApp& app = start();
    // The defaults are size 18 and pink mode, both in the state and on screen.
    EXPECT_EQ(app.state()._fontSize, 18.0);
    EXPECT_EQ(app.state()._colorMode, ColorMode::pink);
    EXPECT_EQ(shownFontSize(), 18.0);
    EXPECT_EQ(shownMode(), ColorMode::pink);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Dayvane"));
    EXPECT_EQ(app.font().family(), QStringLiteral("Roboto"));
    EXPECT_EQ(app.locale().name(), QStringLiteral("en_US"));
    EXPECT_EQ(ColorSchemeProvider::of(app.homePage()).colorMode, ColorMode::pink);
    // Defaults are not written back; the file appears only after a setting changes.
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(DayvaneAppTest, LoadsStoredSettingsAsTheyAre) {
    struct Case {
        const char* name;
        QByteArray file;
        double fontSize;
        ColorMode mode;
    };
    // Mode numbers 1 and 2 load as dark and professional. Sizes load unclamped up to 1000, while
    // 0, 1000.5 and larger are rejected. Each bad or unprefixed member falls back to its own
    // default, and any valid member is kept.
    const Case cases[] = {
        {"dark and 22", R"({"dayvane.fontSize":22.0,"dayvane.colorMode":1})", 22.0, ColorMode::dark},
        {"no clamping on load", R"({"dayvane.fontSize":40.0,"dayvane.colorMode":2})", 40.0, ColorMode::professional},
        {"a whole number is a size", R"({"dayvane.fontSize":20})", 20.0, ColorMode::pink},
        {"mode out of range", R"({"dayvane.colorMode":7})", 18.0, ColorMode::pink},
        {"negative mode", R"({"dayvane.colorMode":-1})", 18.0, ColorMode::pink},
        {"wrong kinds", R"({"dayvane.fontSize":"big","dayvane.colorMode":1.5})", 18.0, ColorMode::pink},
        {"unusable size", R"({"dayvane.fontSize":0.0})", 18.0, ColorMode::pink},
        {"huge size", R"({"dayvane.fontSize":1e9})", 18.0, ColorMode::pink},
        {"largest size a file can hold", R"({"dayvane.fontSize":1.7e308})", 18.0, ColorMode::pink},
        {"just above what a screen draws", R"({"dayvane.fontSize":1000.5})", 18.0, ColorMode::pink},
        {"the largest drawable size", R"({"dayvane.fontSize":1000.0})", 1000.0, ColorMode::pink},
        {"not json", "{{{", 18.0, ColorMode::pink},
        {"members without the prefix", R"({"fontSize":12.0,"colorMode":1})", 18.0, ColorMode::pink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePreferences(c.file);
        installPreferencesStore([this]() -> std::optional<QString> { return path_; });  // a new process
        start();
        // qWaitFor returns as soon as the size matches, so a passing case costs no waiting.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownFontSize() == c.fontSize; }, 5000)) << shownFontSize();
        EXPECT_EQ(shownMode(), c.mode);
        EXPECT_EQ(app_->state()._colorMode, c.mode);
    }
    // Bad files are not reported as errors; they only yield defaults.
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(DayvaneAppTest, TheFirstBuildUsesTheStoredSettingsAndQueriesOnce) {
    struct Case {
        const char* name;
        QByteArray file;
        double fontSize;
        ColorMode mode;
    };
    const Case cases[] = {
        {"no file", QByteArray(), 18.0, ColorMode::pink},
        {"dark and 22", R"({"dayvane.fontSize":22.0,"dayvane.colorMode":1})", 22.0, ColorMode::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        if (!c.file.isEmpty()) writePreferences(c.file);
        installPreferencesStore([this]() -> std::optional<QString> { return path_; });  // a new process
        // Captures stdout so the test can count the queries the page logs.
        test::StdoutCapture output;
        start();
        // Shown at once, before any event is processed: the first frame has them.
        EXPECT_EQ(shownFontSize(), c.fontSize);
        EXPECT_EQ(shownMode(), c.mode);
        CalendarHomePage& page = *app_->homePage();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !page.state().isMarksQueryPending() && !page.list()->isQueryPending(); }, 5000));
        // One build: the marks query and the list's query, each once.
        EXPECT_EQ(page.state().buildCount(), 1u);
        // Each query logs this line once, so a second build would push the count past 2.
        EXPECT_EQ(output.lines().filter(QStringLiteral("getUpcomingAppointments - startDate param")).size(), 2);
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(DayvaneAppTest, FontSizeIsClampedStoredThenShown) {
    start();
    struct Case {
        double requested, expected;
        const char* file;
    };
    // Requests outside 10 to 28 are clamped, and the file holds the clamped value: 9.5 becomes
    // 10.0 and 30.0 becomes 28.0, while values inside the range, 17.5 for example, pass unchanged.
    const Case cases[] = {
        {9.5, 10.0, R"({"dayvane.fontSize":10.0})"},  {30.0, 28.0, R"({"dayvane.fontSize":28.0})"},
        {10.0, 10.0, R"({"dayvane.fontSize":10.0})"}, {28.0, 28.0, R"({"dayvane.fontSize":28.0})"},
        {17.5, 17.5, R"({"dayvane.fontSize":17.5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // c is captured by reference; runToEnd waits for the call to finish before the loop moves
        // on.
        runToEnd([&] { return app_->state()._setFontSize(c.requested); });
        EXPECT_EQ(app_->state()._fontSize, c.expected);
        EXPECT_EQ(shownFontSize(), c.expected);
        // The file holds only members that were set, and the size is written with a decimal point.
        EXPECT_EQ(readFile(path_), QByteArray(c.file));
    }
}

TEST_F(DayvaneAppTest, OverlappingCallsFinishInCallOrder) {
    start();
    QList<QPair<double, ColorMode>> shown;
    QObject::connect(&app_->state(), &DayvaneAppState::settingsCallFinished,
                     [&] { shown << qMakePair(shownFontSize(), shownMode()); });
    // As the settings dialog does it: a drag, then OK with a new theme, nothing awaited.
    const auto setSize = app_->homePage()->onFontSizeChanged();
    setSize(20.0);
    setSize(22.0);
    // The mode change goes through the callback the provider publishes.
    ColorSchemeProvider::of(app_->homePage()).onColorModeChanged(ColorMode::dark);
    setSize(24.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 4; }, 5000));
    // Each call finishes on top of the earlier ones: the theme change keeps 22, and the last size
    // keeps dark.
    EXPECT_EQ(shown, (QList<QPair<double, ColorMode>>{
                         {20.0, ColorMode::pink}, {22.0, ColorMode::pink}, {22.0, ColorMode::dark}, {24.0, ColorMode::dark}}));
    // The file ends up with the last value of both settings.
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":24.0,"dayvane.colorMode":1})"));
}

TEST_F(DayvaneAppTest, ColourModeIsStoredAndPublishedWithANewScheme) {
    writePreferences(R"({"dayvane.fontSize":20.0})");
    start();
    // The scheme pointer before the change, kept to show that a new record is published.
    const auto before = app_->provider()->data().colorScheme;
    runToEnd([&] { return app_->state()._setColorMode(ColorMode::dark); });
    EXPECT_EQ(shownMode(), ColorMode::dark);
    // The mode is published at once and the fade starts, so the scheme pointer has already
    // changed.
    EXPECT_NE(app_->provider()->data().colorScheme, before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->provider()->isTransitioning(); }, 5000));  // the fade ends
    EXPECT_EQ(app_->provider()->data().colorScheme->calendarBackground, DarkColors().calendarBackground);
    EXPECT_EQ(readFile(path_), QByteArray(R"({"dayvane.fontSize":20.0,"dayvane.colorMode":1})"));

    // After a restart the dark scheme is back.
    app_.reset();
    // A new store that reads the file written above, as a restart would.
    installPreferencesStore([this]() -> std::optional<QString> { return path_; });
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownMode() == ColorMode::dark; }, 5000));
    EXPECT_EQ(shownFontSize(), 20.0);
}

// The fraction of the way from `from` to `to` that `colour` lies, measured on red.
double fractionOnRed(uint32_t colour, uint32_t from, uint32_t to) {
    // Worked example: with from red 32, to red 96 and colour red 64, the result is (64-32)/(96-32)
    // = 0.5. Because the channels are taken as int, a falling channel still gives a positive
    // fraction.
    return double(int((colour >> 16) & 0xFF) - int((from >> 16) & 0xFF)) /
           (int((to >> 16) & 0xFF) - int((from >> 16) & 0xFF));
}

TEST_F(DayvaneAppTest, AThemeChangeFadesOverTwoHundredMillisecondsOneSchemePerFrame) {
    start();
    const PinkColors pink;
    const DarkColors dark;
    ColorSchemeProvider* provider = app_->provider();
    // Every published scheme, in order.
    QList<std::shared_ptr<const AppColorScheme>> frames;
    QImage middle;
    double middleFraction = -1;
    QObject::connect(provider, &ColorSchemeProvider::schemePublished, [&] {
        frames << provider->data().colorScheme;
        const double t = fractionOnRed(frames.last()->calendarBackground, pink.calendarBackground,
                                       dark.calendarBackground);
        // Grabs one screenshot at the first frame clearly between the two schemes, inside the
        // handler, so the page paints with exactly that frame's colours.
        if (middle.isNull() && t > 0.2 && t < 0.8) {
            middleFraction = t;
            middle = test::grabbed(app_->homePage());  // painted now, with what is published now
        }
    });
    QElapsedTimer elapsed;
    elapsed.start();
    runToEnd([&] { return app_->state()._setColorMode(ColorMode::dark); });
    EXPECT_EQ(shownMode(), ColorMode::dark) << "the mode is published at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !provider->isTransitioning(); }, 5000));
    // The fade takes at least kThemeAnimationMs, measured from before the call.
    EXPECT_GE(elapsed.elapsed(), DayvaneApp::kThemeAnimationMs);

    ASSERT_GE(frames.size(), 4);
    EXPECT_TRUE(sameColors(*frames.first(), pink)) << "starts from what was shown";
    // The last frame is the DarkColors object itself, not an interpolated record.
    EXPECT_NE(dynamic_cast<const DarkColors*>(frames.last().get()), nullptr) << "ends with the shell's own record";
    // Every frame is one record between the two: all roles at the same fraction, which only grows.
    const auto roles = [](const AppColorScheme& s) {
        return std::array<uint32_t, 12>{s.calendarBackground, s.todayHighlight, s.gridLine, s.sectionHeaderBackground,
                                        s.tileBackground, s.primaryText, s.placeholderText, s.listBackground,
                                        s.dialogBackground, s.dialogText, s.tileText, s.divider};
    };
    double previous = 0;
    int between = 0;
    for (const auto& frame : frames) {
        const double t = fractionOnRed(frame->calendarBackground, pink.calendarBackground, dark.calendarBackground);
        SCOPED_TRACE(t);
        // Allows 0.01 of backward jitter, since t is measured on a single 8-bit channel.
        EXPECT_GE(t, previous - 0.01);
        previous = t;
        // Counts frames clearly inside the fade, away from both ends.
        if (t > 0.05 && t < 0.95) ++between;
        const auto shown = roles(*frame), from = roles(pink), to = roles(dark);
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            // Checks all four bytes, alpha included, against lerpColor at this frame's t within 2
            // levels, so every role in a frame shares one fraction.
            for (int shift = 0; shift <= 24; shift += 8) {
                const uint32_t expected = lerpColor(from[i], to[i], t);
                EXPECT_NEAR(int((shown[i] >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2);
            }
        }
    }
    EXPECT_GE(between, 2) << "in-between frames were shown";

    // A day cell painted in the middle: its background and its grid line from the same frame.
    ASSERT_FALSE(middle.isNull());
    // Cell 20 of the grid, as painted in the middle screenshot.
    QWidget* cell = app_->homePage()->grid()->dayCells()[20];
    const QPoint corner = cell->mapTo(app_->homePage(), QPoint(0, 0));
    // Samples near the top middle of the cell for its background, and 2 pixels in from its right
    // edge for its grid line.
    const QRgb background = middle.pixel(corner + QPoint(cell->width() / 2, 8));
    const QRgb gridLine = middle.pixel(corner + QPoint(cell->width() - 2, cell->height() / 2));
    // Both samples must match the same middleFraction, which shows the cell did not mix colours
    // from two frames.
    EXPECT_TRUE(test::near(background, lerpColor(pink.calendarBackground, dark.calendarBackground, middleFraction)))
        << std::hex << background;
    EXPECT_TRUE(test::near(gridLine, lerpColor(pink.gridLine, dark.gridLine, middleFraction))) << std::hex << gridLine;
}

TEST_F(DayvaneAppTest, TheAppIsLightWhateverTheDesktopPalette) {
    // A dark desktop: a dark palette and another style, in force before the app builds.
    QPalette darkDesktop(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
    darkDesktop.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    darkDesktop.setColor(QPalette::Text, Qt::white);
    darkDesktop.setColor(QPalette::WindowText, Qt::white);
    darkDesktop.setColor(QPalette::PlaceholderText, QColor(0xE0, 0xE0, 0xE0));
    darkDesktop.setColor(QPalette::ToolTipBase, Qt::black);
    darkDesktop.setColor(QPalette::ToolTipText, Qt::white);
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setPalette(darkDesktop);
    QToolTip::setPalette(darkDesktop);

    start();
    // The expected palette is Fusion's standard palette; the style object made to read it is freed
    // at once.
    const QPalette light = std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette();
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    // The app replaces both the application palette and the tooltip palette.
    EXPECT_EQ(QApplication::palette(), light);
    EXPECT_EQ(QToolTip::palette(), light);
    EXPECT_GT(light.color(QPalette::Window).lightness(), 200);
    EXPECT_GT(light.color(QPalette::ToolTipBase).lightness(), 200);

    // What a user sees: the editor's "Enter details here..." in dark ink on its cream page.
    app_->homePage()->state().add();
    QWidget* details = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        details = app_->findChild<QWidget*>(QStringLiteral("detailsField"));
        return details && details->isVisible();
    }, 5000));
    // The placeholder colour comes from the light palette, not from the desktop's light-grey one.
    EXPECT_EQ(details->palette().color(QPalette::PlaceholderText), light.color(QPalette::PlaceholderText));
    const QImage image = test::grabbed(details);
    int darkInk = 0;
    // Counts pixels with lightness below 170 in the top 40 rows; a pale placeholder on the light
    // page would give few.
    for (int y = 0; y < std::min(image.height(), 40); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 170) ++darkInk;
    EXPECT_GT(darkInk, 20) << "the placeholder is readable";
}

TEST_F(DayvaneAppTest, AFailedWriteStillShowsTheValue) {
    // The path callback gives no path, so nothing can be written.
    installPreferencesStore([]() -> std::optional<QString> { return std::nullopt; });
    start();
    runToEnd([&] { return app_->state()._setFontSize(12.0); });
    EXPECT_EQ(shownFontSize(), 12.0);
    // A store without a path reports no error, and the value is still shown.
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(DayvaneAppTest, AStoreThatCannotLoadFailsTheCallButNotTheNextOnes) {
    int loads = 0;
    // The first two loads throw; from the third load on, the store has a path.
    installPreferencesStore([&]() -> std::optional<QString> {
        if (++loads <= 2) throw std::runtime_error("no settings folder");
        return path_;
    });
    start();  // the first load fails
    // The failed load at start is reported once, and the defaults stay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors_.size() == 1; }, 5000));
    EXPECT_EQ(shownFontSize(), 18.0);
    // This call loads the store again, fails and is not applied. The report is the exception's
    // message after the handler's prefix.
    runToEnd([&] { return app_->state()._setFontSize(14.0); });  // fails again: not applied
    EXPECT_EQ(errors_.size(), 2);
    EXPECT_EQ(shownFontSize(), 18.0);
    EXPECT_EQ(errors_.last(), QStringLiteral("Unhandled error: no settings folder"));
    // Each call loads the store again, so the third load succeeds and the value is applied.
    runToEnd([&] { return app_->state()._setFontSize(14.0); });  // the store loads now
    EXPECT_EQ(shownFontSize(), 14.0);
}

// The day a grid highlights as today, or an invalid date.
QDate highlightedDay(const CalendarGrid& grid) {
    for (const CalendarDayWidget* cell : grid.dayCells()) {
        const LocalDateTime date = cell->day().date;
        if (cell->day().isToday) return QDate(date.year(), date.month(), date.day());
    }
    return {};
}

TEST_F(DayvaneAppTest, ANewDayMovesTodayOnAndRebuildsThePage) {
    struct Case {
        const char* name;
        std::optional<LocalDateTime> chosen;  // a day the user selected, or none (today)
        LocalDateTime newDay;
        LocalDateTime selectedAfter;
    };
    // Without a chosen day, the selection and the displayed month follow today to the new day. A
    // chosen day keeps the selection and its month.
    const Case cases[] = {
        {"selection followed today", std::nullopt, LocalDateTime::local(2026, 5, 3), LocalDateTime::local(2026, 5, 3)},
        {"into the next month", std::nullopt, LocalDateTime::local(2026, 6, 1), LocalDateTime::local(2026, 6, 1)},
        {"a chosen day stays", LocalDateTime::local(2026, 5, 20), LocalDateTime::local(2026, 5, 3),
         LocalDateTime::local(2026, 5, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is set just before the day ends, before the app builds.
        clock_.set(LocalDateTime::local(2026, 5, 2, 23, 59));
        start();
        CalendarHomePage& page = *app_->homePage();
        if (c.chosen) page.state().selectDay(*c.chosen);
        ASSERT_EQ(highlightedDay(*page.grid()), QDate(2026, 5, 2));
        const quint64 builds = page.state().buildCount();

        // The clock moves a few seconds into the new day before the signal, so the rebuild reads
        // the new date.
        clock_.set(c.newDay.addSeconds(5));
        // Emits the refresher's signal directly, with the old day first and the new day second.
        emit ReminderRefresher::instance().dayChanged(QDate(2026, 5, 2),
                                                      QDate(c.newDay.year(), c.newDay.month(), c.newDay.day()));
        EXPECT_GT(page.state().buildCount(), builds);
        EXPECT_EQ(page.state()._selectedDay, c.selectedAfter);
        const LocalDateTime shownMonth = page.state()._displayedMonth;
        const LocalDateTime expectedMonth = c.chosen ? *c.chosen : c.newDay;
        EXPECT_EQ(QDate(shownMonth.year(), shownMonth.month(), 1), QDate(expectedMonth.year(), expectedMonth.month(), 1));
        // The new day is today wherever the grid shows its month.
        const bool newDayShown = shownMonth.month() == c.newDay.month();
        EXPECT_EQ(highlightedDay(*page.grid()),
                  newDayShown ? QDate(c.newDay.year(), c.newDay.month(), c.newDay.day()) : QDate());
        // Lets the rebuild's marks query finish before the next case replaces the app.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.state().isMarksQueryPending(); }, 5000));
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

}  // namespace

}  // namespace dayvane
