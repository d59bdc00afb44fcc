// The whole calendar as a user meets it: the real dayvane program on a private desktop (own Xvfb,
// session bus with dunst, HOME, XDG folders and working directory), driven with xdotool and read
// from screenshots, its output, dunst's history and the preferences file.
//
// Everything on screen is found by colour, never by fixed offsets: the grid's rows by their
// gridLine bottom edges, the list's rows by their tile bands, the editor by its cream frame and
// its buttons by their icon colours, the settings dialog as the unshaded dialogBackground area.
//
// With DAYVANE_SCREENSHOT_DIR set, the screenshots taken on the way are saved there.
#include "desktop_session.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace {

const QString kProgram = QStringLiteral(DAYVANE_OUT_DIR) + QStringLiteral("/dayvane");
const QString kAlarmTag = QStringLiteral("quenmoor.dayvane.alarmhelper: ");

// Scheme colours (ARGB without alpha) used to find things.
constexpr QRgb kPinkGridLine = 0xADD8E6;
constexpr QRgb kDarkGridLine = 0x4A4A6A;
constexpr QRgb kPinkTile = 0xB6D6F7;
constexpr QRgb kPinkCalendar = 0xF7D6F7;
constexpr QRgb kDarkCalendar = 0x16213E;
constexpr QRgb kCream = 0xFFFEEF;
constexpr QRgb kIconBlue = 0x2196F3;
constexpr QRgb kIconGreen = 0x4CAF50;
constexpr QRgb kIconRed = 0xF44336;
constexpr QRgb kPrimaryText = 0x1A237E;

bool near(QRgb a, QRgb b, int tolerance = 6) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The centre of the pixels of `color` within `area`, or nullopt when there are fewer than `minimum`.
std::optional<QPoint> centreOf(const QImage& image, QRect area, const std::function<bool(QRgb)>& match, int minimum = 8) {
    area &= image.rect();
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (match(image.pixel(x, y))) sx += x, sy += y, ++n;
    if (n < minimum) return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

// Runs of at least `minimumLength` rows in column x whose pixel matches, as [first, last] pairs.
QList<std::pair<int, int>> verticalRuns(const QImage& image, int x, int fromY, const std::function<bool(QRgb)>& match,
                                        int minimumLength) {
    QList<std::pair<int, int>> runs;
    int start = -1;
    for (int y = fromY; y <= image.height(); ++y) {
        const bool on = y < image.height() && match(image.pixel(x, y));
        if (on && start < 0) start = y;
        if (!on && start >= 0) {
            if (y - start >= minimumLength) runs.append({start, y - 1});
            start = -1;
        }
    }
    return runs;
}

// The month grid as the screenshot shows it: the bottom edges of its seven rows (weekday row and
// six weeks) and the cell width.
struct Grid {
    QList<std::pair<int, int>> bottoms;
    int width = 0;
    bool valid() const { return bottoms.size() == 7; }
    // The inside of the cell in week row `row` (0..5), column `column` (0..6): edges excluded.
    QRect cell(int row, int column) const {
        const int top = bottoms[row].second + 2;  // below the row above and the 1-wide top edge
        const int bottom = bottoms[row + 1].first - 1;
        const int left = column * width / 7 + 2;
        const int right = (column + 1) * width / 7 - 4;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    int bottom() const { return bottoms.last().second; }
    bool operator==(const Grid&) const = default;
};

Grid findGrid(const QImage& image, QRgb gridLine) {
    Grid grid;
    grid.width = image.width();
    grid.bottoms = verticalRuns(image, image.width() / 14, 0, [&](QRgb p) { return near(p, gridLine, 2); }, 3);
    return grid;
}

// The grid position of a day of the displayed month: weeks start on Sunday.
std::pair<int, int> cellOf(QDate day) {
    const int leading = QDate(day.year(), day.month(), 1).dayOfWeek() % 7;  // Sunday = 0
    const int index = leading + day.day() - 1;
    return {index / 7, index % 7};
}

// Pixels that differ clearly from the cell's background (its top-left inner pixel).
int inkIn(const QImage& image, QRect cell) {
    const QRgb background = image.pixel(cell.topLeft() + QPoint(3, 3));
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (!near(image.pixel(x, y), background, 40)) ++ink;
    return ink;
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class Program {
public:
    // `binDirectory` goes first on the program's PATH (it holds the stand-in browser opener).
    Program(test::DesktopSession& session, const QString& workingDirectory, const QString& binDirectory) {
        QProcessEnvironment environment = session.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("PATH"), binDirectory + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(workingDirectory);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { err_ += process_.readAllStandardError(); });
    }
    ~Program() { stop(); }

    bool start() {
        process_.start(kProgram, {});
        return process_.waitForStarted(10000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QStringList lines() const { return QString::fromUtf8(out_).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The first line starting with `prefix` that arrives within the timeout.
    std::optional<QString> waitForLineStarting(const QString& prefix, int timeoutMs = 20000) {
        std::optional<QString> found;
        const bool arrived = QTest::qWaitFor([&] {
            for (const QString& line : lines())
                if (line.startsWith(prefix)) return (found = line).has_value();
            return false;
        }, timeoutMs);
        return arrived ? found : std::nullopt;
    }
    QString output() const { return QString::fromUtf8(out_) + QStringLiteral("\n--- stderr ---\n") + QString::fromUtf8(err_); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

class CalendarEndToEnd : public ::testing::Test {
protected:
    test::DesktopSession session;
    QTemporaryDir workDir;
    QString window;
    QString shotDir = qEnvironmentVariable("DAYVANE_SCREENSHOT_DIR");

    void SetUp() override {
        const QString error = session.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(workDir.isValid());
        // A stand-in for the desktop's opener: records what it was asked to open.
        ASSERT_TRUE(QDir(workDir.path()).mkpath(QStringLiteral("bin")));
        QFile opener(binDirectory() + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(openedFile()).toUtf8());
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString binDirectory() const { return workDir.path() + QStringLiteral("/bin"); }
    QString openedFile() const { return workDir.path() + QStringLiteral("/opened.txt"); }
    QString opened() const {
        QFile file(openedFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString preferencesFile() const {
        return session.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
               QStringLiteral("/com.quenmoor/dayvane/preferences.json");
    }

    QByteArray xdotool(const QStringList& arguments) { return session.run(QStringLiteral("xdotool"), arguments, 20000); }

    // The main window, moved to the screen's top-left corner so that all of it is on the
    // 1024x768 screen (the default placement runs past its bottom edge).
    QString findWindow() {
        const QByteArray ids = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QStringLiteral("^dayvane$")});
        const QString id = QString::fromLatin1(ids).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        if (id.isEmpty()) return id;
        xdotool({QStringLiteral("windowmove"), id, QStringLiteral("0"), QStringLiteral("0")});
        const bool moved = QTest::qWaitFor([&] {
            const QString shell = QString::fromLatin1(xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
            return shell.contains(QStringLiteral("X=0\n")) && shell.contains(QStringLiteral("Y=0\n"));
        }, 10000);
        return moved ? id : QString();
    }

    QImage shot() {
        const QByteArray png = session.run(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")}, 20000);
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    }
    void keep(const QImage& image, const char* name) {
        if (!shotDir.isEmpty()) image.save(shotDir + QLatin1Char('/') + QLatin1String(name));
    }
    // Polls screenshots until `ready` holds for one (no fixed sleeps); the last screenshot.
    std::optional<QImage> waitForScreen(const std::function<bool(const QImage&)>& ready, int timeoutMs = 15000) {
        std::optional<QImage> last;
        const bool ok = QTest::qWaitFor([&] {
            last = shot();
            return ready(*last);
        }, timeoutMs);
        return ok ? last : std::nullopt;
    }

    void click(QPoint p, int repeat = 1) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(p.x()), QString::number(p.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
                 QStringLiteral("80"), QStringLiteral("1")});
    }
    void type(const QString& text) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }
    void key(const QString& name) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), name});
    }

    // The open event editor: the cream frame around the window's centre. Its 8-wide inner margin
    // is cream all round, so the edges are found along the centre row and a margin column.
    static std::optional<QRect> editorFrame(const QImage& image) {
        auto cream = [&](int x, int y) { return near(image.pixel(x, y), kCream, 1); };
        const int cx = image.width() / 2, cy = image.height() / 2;
        if (!cream(cx, cy)) return std::nullopt;
        int left = cx, right = cx;
        while (left > 0 && cream(left - 1, cy)) --left;
        while (right < image.width() - 1 && cream(right + 1, cy)) ++right;
        const int x = left + 6;
        int top = cy, bottom = cy;
        while (top > 0 && cream(x, top - 1)) --top;
        while (bottom < image.height() - 1 && cream(x, bottom + 1)) ++bottom;
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }

    // The settings dialog: the unshaded dialogBackground area around the window's centre.
    static std::optional<QRect> dialogArea(const QImage& image, QRgb background) {
        const int cy = image.height() / 2;
        const int y = cy;
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixel(x, y), background, 1)) {
                if (left < 0) left = x;
                right = x;
            }
        }
        if (left < 0) return std::nullopt;
        const int probe = left + 4;
        int top = cy, bottom = cy;
        while (top > 0 && near(image.pixel(probe, top - 1), background, 1)) --top;
        while (bottom < image.height() - 1 && near(image.pixel(probe, bottom + 1), background, 1)) ++bottom;
        if (near(image.pixel(2, 2), background, 1)) return std::nullopt;  // nothing shaded: no dialog
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
};

TEST_F(CalendarEndToEnd, AddRemindDeleteAndChangeTheDisplaySettings) {
    auto program = std::make_unique<Program>(session, workDir.path(), binDirectory());
    ASSERT_TRUE(program->start());
    window = findWindow();
    ASSERT_FALSE(window.isEmpty()) << program->output().toStdString();

    // --- the home page: today selected in the current month, nothing stored yet ---
    const std::optional<QImage> home = waitForScreen([](const QImage& i) { return findGrid(i, kPinkGridLine).valid(); });
    ASSERT_TRUE(home.has_value()) << program->output().toStdString();
    const Grid grid = findGrid(*home, kPinkGridLine);
    const QDate today = QDate::currentDate();
    const auto [row, column] = cellOf(today);
    const QRect todayCell = grid.cell(row, column);
    const int plainInk = inkIn(*home, todayCell);
    auto tileBands = [&](const QImage& i) {
        return verticalRuns(i, 3, grid.bottom() + 1, [](QRgb p) { return near(p, kPinkTile, 1); }, 8);
    };
    ASSERT_EQ(tileBands(*home).size(), 1) << "only the \"Tap to add...\" row";

    // --- double-click today's cell: the editor opens for it ---
    click(todayCell.center(), 2);
    std::optional<QImage> screen = waitForScreen([](const QImage& i) { return editorFrame(i).has_value(); });
    ASSERT_TRUE(screen.has_value()) << program->output().toStdString();
    QRect frame = *editorFrame(*screen);
    EXPECT_EQ(frame.width(), screen->width() - 32);

    const QString text = QStringLiteral("Dentist at the corner");
    type(text);

    // The time button: the second blue icon of the top row. A time 1-2 minutes ahead.
    const QDateTime target = QDateTime::currentDateTime().addSecs(120);
    const QTime at(target.time().hour(), target.time().minute());
    ASSERT_EQ(target.date(), today) << "too close to midnight for this scenario";
    {
        const QRect topRow(frame.left(), frame.top() + 4, frame.width() / 2, 40);
        const auto firstIcon = centreOf(*screen, topRow, [](QRgb p) { return near(p, kIconBlue); });
        ASSERT_TRUE(firstIcon.has_value());
        const QRect afterDate(firstIcon->x() + 40, topRow.top(), topRow.right() - firstIcon->x() - 40, topRow.height());
        // The date text lies between the icons; the next blue pixels are the clock's.
        int clockX = -1;
        for (int x = afterDate.left(); x < afterDate.right() && clockX < 0; ++x)
            for (int y = afterDate.top(); y < afterDate.bottom(); ++y)
                if (near(screen->pixel(x, y), kIconBlue)) clockX = x + 8;
        ASSERT_GT(clockX, 0);
        click(QPoint(clockX, firstIcon->y()));
    }
    auto pickerOpen = [](const QImage& i) {
        int white = 0;
        for (int y = i.height() / 2 - 60; y < i.height() / 2 + 60; ++y)
            for (int x = i.width() / 2 - 100; x < i.width() / 2 + 100; ++x) white += i.pixel(x, y) == 0xFFFFFFFF;
        return white > 2000;
    };
    ASSERT_TRUE(waitForScreen(pickerOpen).has_value());
    const int hour12 = at.hour() % 12 == 0 ? 12 : at.hour() % 12;
    type(QString::number(hour12));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("%1%2").arg(at.minute(), 2, 10, QLatin1Char('0')).arg(at.hour() < 12 ? QLatin1Char('a') : QLatin1Char('p')));
    key(QStringLiteral("Return"));
    screen = waitForScreen([&](const QImage& i) { return !pickerOpen(i) && editorFrame(i).has_value(); });
    ASSERT_TRUE(screen.has_value());
    keep(*screen, "editor.png");

    // --- Save: the green check of the action row ---
    frame = *editorFrame(*screen);
    const QRect actionRow(frame.left(), frame.bottom() - 56, frame.width(), 56);
    const auto save = centreOf(*screen, actionRow, [](QRgb p) { return near(p, kIconGreen); });
    ASSERT_TRUE(save.has_value());
    click(*save);
    const auto inserted = program->waitForLineStarting(QStringLiteral("[DEBUG EditEventDialog] New appointment inserted with id="));
    ASSERT_TRUE(inserted.has_value()) << program->output().toStdString();
    const QString id = inserted->section(QLatin1Char('='), 1);
    const QString time = QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("h:mm AP"));
    EXPECT_TRUE(program->lines().contains(QStringLiteral("[DEBUG EditEventDialog] _selectedTime: %1 (hour: %2, minute: %3)")
                                              .arg(time).arg(at.hour()).arg(at.minute())))
        << program->output().toStdString();
    ASSERT_TRUE(program->waitForLineStarting(kAlarmTag + QStringLiteral("Windows timer scheduled for ") + id + QLatin1Char(' ')))
        << program->output().toStdString();

    // The day turns bold and the list shows the row under the day's header.
    screen = waitForScreen([&](const QImage& i) {
        return !editorFrame(i) && tileBands(i).size() == 2 && inkIn(i, todayCell) > plainInk * 11 / 10;
    });
    ASSERT_TRUE(screen.has_value()) << "ink " << plainInk << " -> " << inkIn(shot(), todayCell);
    keep(*screen, "home.png");
    const int boldInk = inkIn(*screen, todayCell);

    // --- the notification arrives at its time, with the time as title and the text as body ---
    ASSERT_TRUE(program->waitForLineStarting(kAlarmTag + QStringLiteral("Windows notification shown for ") + id, 150000))
        << program->output().toStdString();
    EXPECT_GE(QTime::currentTime(), at);
    const QList<test::DesktopSession::ShownNotification> shown = session.dunstHistory();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().summary, time);
    EXPECT_EQ(shown.first().body, text);
    EXPECT_EQ(shown.first().appName, QStringLiteral("Dayvane"));

    // --- tap the row, Delete: gone ---
    {
        const auto band = tileBands(*screen).at(1);
        click(QPoint(screen->width() / 2, (band.first + band.second) / 2));
    }
    screen = waitForScreen([](const QImage& i) { return editorFrame(i).has_value(); });
    ASSERT_TRUE(screen.has_value());
    frame = *editorFrame(*screen);
    const auto bin = centreOf(*screen, QRect(frame.left(), frame.bottom() - 56, frame.width(), 56),
                              [](QRgb p) { return near(p, kIconRed); });
    ASSERT_TRUE(bin.has_value());
    click(*bin);
    ASSERT_TRUE(program->waitForLineStarting(kAlarmTag + QStringLiteral("Cancelling alarm ") + id)) << program->output().toStdString();
    screen = waitForScreen([&](const QImage& i) {
        return !editorFrame(i) && tileBands(i).size() == 1 && inkIn(i, todayCell) < boldInk;
    });
    ASSERT_TRUE(screen.has_value());
    EXPECT_NEAR(inkIn(*screen, todayCell), plainInk, plainInk / 10 + 2);

    // --- settings: the menu cell, the bottom-right cell of the grid ---
    click(grid.cell(5, 6).center());
    screen = waitForScreen([](const QImage& i) { return dialogArea(i, kPinkCalendar).has_value(); });
    ASSERT_TRUE(screen.has_value()) << program->output().toStdString();
    keep(*screen, "settings.png");
    QRect dialog = *dialogArea(*screen, kPinkCalendar);
    EXPECT_FALSE(QFile::exists(preferencesFile()));

    // The slider: the row with the most primaryText pixels holds the groove; the handle is the
    // part of it that is tall.
    int grooveY = -1, best = 0;
    for (int y = dialog.top(); y <= dialog.bottom(); ++y) {
        int n = 0;
        for (int x = dialog.left(); x <= dialog.right(); ++x) n += near(screen->pixel(x, y), kPrimaryText, 3);
        if (n > best) best = n, grooveY = y;
    }
    ASSERT_GT(grooveY, 0);
    int grooveLeft = -1, grooveRight = -1, handleSum = 0, handleCount = 0, inactiveCount = 0;
    for (int x = dialog.left(); x <= dialog.right(); ++x) {
        const QRgb p = screen->pixel(x, grooveY);
        const bool active = near(p, kPrimaryText, 3);
        const bool inactive = near(p, qRgb(0xB4, 0xA0, 0xD2), 8);  // primaryText at alpha 77 on the background
        if (active || inactive) {
            if (grooveLeft < 0) grooveLeft = x;
            grooveRight = x;
        }
        inactiveCount += inactive;
        if (active && near(screen->pixel(x, grooveY - 7), kPrimaryText, 3) && near(screen->pixel(x, grooveY + 7), kPrimaryText, 3))
            handleSum += x, ++handleCount;
    }
    ASSERT_GT(handleCount, 0);
    const int handleX = handleSum / handleCount;
    // The groove's right end is found only through its inactive part: without it the step below
    // would be measured on the active part alone.
    ASSERT_GT(inactiveCount, 20) << "no inactive groove right of the handle at y " << grooveY;
    ASSERT_GT(grooveRight, handleX + 20);
    const double step = (grooveRight - grooveLeft - 20) / 9.0;

    // Drag it three steps to the right: the file holds each step's size in turn.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(handleX), QString::number(grooveY)});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 3; ++k) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(int(handleX + k * step + 1)),
                 QString::number(grooveY)});
        const double expected = 18.0 + 2 * k;
        EXPECT_TRUE(QTest::qWaitFor([&] { return readJson(preferencesFile()).value(QStringLiteral("dayvane.fontSize")).toDouble() == expected; },
                                    10000))
            << "step " << k << ": " << QJsonDocument(readJson(preferencesFile())).toJson().toStdString();
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_FALSE(readJson(preferencesFile()).contains(QStringLiteral("dayvane.colorMode")));

    // The website link, the one blue text in the dialog: the browser opener gets the address and
    // the dialog stays.
    screen = shot();
    const auto link = centreOf(*screen, *dialogArea(*screen, kPinkCalendar), [](QRgb p) { return near(p, kIconBlue, 30); }, 4);
    ASSERT_TRUE(link.has_value());
    click(*link);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened() == QStringLiteral("https://quenmoor.com\n"); }, 10000)) << opened().toStdString();

    // "🌙 Dark": the moon is the one yellow thing in the dialog.
    screen = shot();
    dialog = *dialogArea(*screen, kPinkCalendar);
    const auto moon = centreOf(*screen, dialog, [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 160 && qBlue(p) < 90; }, 4);
    ASSERT_TRUE(moon.has_value());
    click(*moon);
    // OK: the bold primaryText letters in the bottom-right corner.
    screen = shot();
    const auto ok = centreOf(*screen, QRect(dialog.center().x(), dialog.bottom() - 44, dialog.width() / 2, 44),
                             [](QRgb p) { return near(p, kPrimaryText, 40); }, 4);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(readJson(preferencesFile()).contains(QStringLiteral("dayvane.colorMode")));  // nothing applied before OK
    click(*ok);

    // The screens redraw dark; the file holds both settings.
    screen = waitForScreen([](const QImage& i) { return findGrid(i, kDarkGridLine).valid(); });
    ASSERT_TRUE(screen.has_value()) << program->output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return readJson(preferencesFile()).value(QStringLiteral("dayvane.colorMode")).toInt(-1) == 1; }, 10000));
    EXPECT_EQ(readJson(preferencesFile()).value(QStringLiteral("dayvane.fontSize")).toDouble(), 24.0);
    keep(*screen, "home-dark.png");
    const Grid darkGrid = findGrid(*screen, kDarkGridLine);
    ASSERT_TRUE(darkGrid.valid());
    const QRect plainCell = darkGrid.cell(2, cellOf(today) == std::make_pair(2, 3) ? 4 : 3);  // a day of the month, not today
    EXPECT_TRUE(near(screen->pixel(plainCell.left() + 3, plainCell.top() + 3), kDarkCalendar, 1));
    EXPECT_NE(darkGrid.bottoms.first(), grid.bottoms.first()) << "the larger font makes the header and weekday row taller";

    // --- restart: still dark, at the same font size ---
    program.reset();
    program = std::make_unique<Program>(session, workDir.path(), binDirectory());
    ASSERT_TRUE(program->start());
    window = findWindow();
    ASSERT_FALSE(window.isEmpty());
    screen = waitForScreen([&](const QImage& i) { return findGrid(i, kDarkGridLine) == darkGrid; });
    ASSERT_TRUE(screen.has_value()) << program->output().toStdString();
}

}  // namespace

}  // namespace dayvane
