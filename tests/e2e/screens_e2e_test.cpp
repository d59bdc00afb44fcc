// The screens in the real program on a private desktop: what a user sees at start with an empty
// store and with stored appointments, taps driven with xdotool, and the colour mode read from the
// preferences file at start.
//
// Screenshots of every step are taken into the test's private folder, removed with it; set
// $DAYVANE_E2E_SCREENSHOTS to a folder to keep them for a person to look at.
#include "await.h"
#include "color_schemes.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "store_test_util.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif

namespace {

const PinkColors pink;
const DarkColors dark;

bool near(QRgb pixel, uint32_t colour, int tolerance = 3) {
    return std::abs(qRed(pixel) - int((colour >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(pixel) - int((colour >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(pixel) - int(colour & 0xFF)) <= tolerance;
}

int countNear(const QImage& image, uint32_t colour, QRect area = QRect(), int tolerance = 3) {
    if (area.isNull()) area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixel(x, y), colour, tolerance)) ++n;
    return n;
}

// Runs of rows at x = 8 whose colour is `colour`: one per section header band, for example.
int bandsAt(const QImage& image, uint32_t colour, int fromY) {
    int bands = 0;
    bool inside = false;
    for (int y = fromY; y < image.height(); ++y) {
        const bool here = near(image.pixel(8, y), colour);
        if (here && !inside) ++bands;
        inside = here;
    }
    return bands;
}


class ScreensEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.start(), QString()); }
    void TearDown() override { stopProgram(); }

    void startProgram() {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(store_.workingDirectory());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.setStandardOutputFile(QProcess::nullDevice());
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return findWindow(); }, 15000)) << "no visible window named Dayvane";
        // Wholly on the screen, so that screenshots show all of it (there is no window manager).
        xdotool({QStringLiteral("windowmove"), window_, QStringLiteral("0"), QStringLiteral("0")});
    }
    void stopProgram() {
        if (program_.state() == QProcess::NotRunning) return;
        program_.terminate();
        if (!program_.waitForFinished(5000)) program_.kill();
        program_.waitForFinished(2000);
        window_.clear();
    }

    bool findWindow() {
        window_ = session_.findVisibleWindow(QStringLiteral("^Dayvane$"));
        return !window_.isEmpty();
    }

    QImage screenshot(const QString& name) {
        const QString path = screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
        session_.run(QStringLiteral("import"), {QStringLiteral("-window"), window_, path});
        QImage image(path);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // Takes screenshots until `ready` holds for one (or the time is up); returns the last one.
    QImage waitForScreen(const QString& name, const std::function<bool(const QImage&)>& ready, int timeoutMs = 15000) {
        QImage image;
        const bool ok = QTest::qWaitFor([&] { return ready(image = screenshot(name)); }, timeoutMs);
        EXPECT_TRUE(ok) << "screen " << name.toStdString() << " not reached; see " << screenshotFolder().toStdString();
        return image;
    }

    QString screenshotFolder() const {
        QString folder = qEnvironmentVariable("DAYVANE_E2E_SCREENSHOTS");
        if (folder.isEmpty()) folder = session_.home() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return folder;
    }

    void xdotool(const QStringList& arguments) { session_.run(QStringLiteral("xdotool"), arguments); }
    void click(QPoint at, int repeat = 1) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_, QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                 QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }

    void insert(const Appointment& a) { test::awaitTask(DatabaseHelper::instance().insertAppointment(a)); }
    QString preferencesPath() const {
        return session_.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
               QStringLiteral("/com.quenmoor/dayvane/preferences.json");
    }

    test::DesktopSession session_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QString window_;
};

// The pink home page is drawn: header, grid and the list's first section in their colours.
bool pinkHomePage(const QImage& image) {
    return !image.isNull() && countNear(image, pink.calendarBackground) > 5000 &&
           countNear(image, pink.sectionHeaderBackground) > 1000 && countNear(image, pink.tileBackground) > 1000;
}

TEST_F(ScreensEndToEnd, EmptyStoreShowsTheMonthTodayAndOnlyTheAddRow) {
    startProgram();
    const QImage image = waitForScreen(QStringLiteral("01-empty-store"), [](const QImage& shot) {
        return pinkHomePage(shot) && countNear(shot, pink.listBackground) > 5000;
    });
    EXPECT_GT(countNear(image, pink.todayHighlight), 200) << "today's cell";
    EXPECT_GT(countNear(image, 0xFF4CAF50, QRect(), 8), 10) << "today is selected: green number";
    EXPECT_GT(countNear(image, pink.placeholderText, QRect(), 8), 20) << "\"Tap to add...\"";
    EXPECT_EQ(bandsAt(image, pink.sectionHeaderBackground, 0), 1) << "one section, for today";
    EXPECT_EQ(bandsAt(image, pink.tileBackground, 0), 1) << "one row, the add row";
}

TEST_F(ScreensEndToEnd, StoredAppointmentsAreMarkedListedAndTheScreensAnswerTaps) {
    const QDate today = QDate::currentDate();
    const LocalDateTime day = LocalDateTime::local(today.year(), today.month(), today.day());
    insert(test::appointmentAt(day, 23, 58, QStringLiteral("Late call")));
    insert(test::appointmentAt(day.addSeconds(86400 + 7200), 9, 5,
                               QStringLiteral("Dentist, then pick up the parcel at the post office before it closes at "
                                              "noon and bring the receipt home")));
    insert(test::appointmentAt(day.addSeconds(3 * 86400 + 7200), 14, 30, QStringLiteral("Team lunch")));
    startProgram();
    const QImage image = waitForScreen(QStringLiteral("02-fixture-appointments"), [](const QImage& shot) {
        return pinkHomePage(shot) && bandsAt(shot, pink.sectionHeaderBackground, 0) == 3;
    });
    EXPECT_EQ(bandsAt(image, pink.tileBackground, 0), 4) << "the add row and three appointments";
    EXPECT_GT(countNear(image, pink.primaryText, QRect(0, 60, image.width(), 260), 4), 100)
        << "bold, fully opaque numbers of marked days";

    // ">>": the next month has no today.
    const int width = image.width();
    click(QPoint(width - width / 14, 20));
    QImage next = waitForScreen(QStringLiteral("03-next-month"),
                                [](const QImage& shot) { return countNear(shot, pink.todayHighlight) < 50; });
    // The month title goes back to today.
    click(QPoint(width / 2, 20));
    waitForScreen(QStringLiteral("04-back-to-today"),
                  [](const QImage& shot) { return countNear(shot, pink.todayHighlight) > 200; });

    // A double tap on a day opens the editor over a shaded page; Escape closes it.
    const QPoint cell(width / 14, 48 + 40 + 3 * 40 + 20);  // first column of the fourth week row
    click(cell, 2);
    waitForScreen(QStringLiteral("05-editor-open"), [](const QImage& shot) {
        return !shot.isNull() && !near(shot.pixel(3, shot.height() - 3), pink.listBackground, 8);
    });
    xdotool({QStringLiteral("key"), QStringLiteral("--window"), window_, QStringLiteral("Escape")});
    waitForScreen(QStringLiteral("06-editor-closed"), [](const QImage& shot) {
        return !shot.isNull() && near(shot.pixel(3, shot.height() - 3), pink.listBackground);
    });

    // The menu cell opens the settings dialog.
    click(QPoint(width - width / 14, 48 + 40 + 5 * 40 + 20));
    waitForScreen(QStringLiteral("07-settings-open"), [](const QImage& shot) {
        return !shot.isNull() && !near(shot.pixel(3, shot.height() - 3), pink.listBackground, 8);
    });
}

TEST_F(ScreensEndToEnd, ColourModeFromThePreferencesFileShowsAfterARestart) {
    startProgram();
    waitForScreen(QStringLiteral("08-before-restart-pink"), pinkHomePage);
    stopProgram();

    QDir().mkpath(QFileInfo(preferencesPath()).absolutePath());
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"dayvane.fontSize":22.0,"dayvane.colorMode":1})");
    file.close();

    startProgram();
    const QImage image = waitForScreen(QStringLiteral("09-after-restart-dark"), [](const QImage& shot) {
        return !shot.isNull() && countNear(shot, dark.calendarBackground) > 5000 && countNear(shot, dark.listBackground) > 5000;
    });
    EXPECT_EQ(countNear(image, pink.calendarBackground), 0);
    EXPECT_GT(countNear(image, dark.sectionHeaderBackground), 1000);
}

}  // namespace

}  // namespace dayvane
