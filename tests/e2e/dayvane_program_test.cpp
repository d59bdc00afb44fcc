// The real dayvane program on a private desktop (own Xvfb, session bus with dunst, HOME, XDG
// folders and working directory), driven with xdotool. A preloaded shim (engine_trace_shim.cpp)
// adds "TRACE ..." lines for start-up steps that have no output of their own.
#include "desktop_session.h"
#include "x11_close_request.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace dayvane {

namespace {

// Both paths come from build-time macros: the folder holding the built dayvane program and its
// lib*.so files, and the preload library that writes the TRACE lines.
const QString kOutDir = QStringLiteral(DAYVANE_OUT_DIR);
const QString kShim = QStringLiteral(DAYVANE_TRACE_SHIM);
// The two reminder-pass lines. The first-start test expects them in this order, and both before
// the map-window trace.
const QString kL1 = QStringLiteral("quenmoor.dayvane.alarmhelper: Processing past repeats and scheduling alarms for next 2 days");
const QString kL2 = QStringLiteral("quenmoor.dayvane.alarmhelper: Found and scheduled 0 alarms for the next 2 days");

// A stand-in for the desktop's settings portal on the private bus: it knows GNOME's color-scheme
// and nothing else, and announces changes as the real portal does.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Both Read and change use this value. It starts as "default", which the colour-scheme test
    // expects to appear as a light title bar.
    QString colorScheme = QStringLiteral("default");

    // The value is stored before the signal goes out, so a Read made in response to the signal
    // already returns the new scheme.
    void change(const QString& scheme) {
        colorScheme = scheme;
        emit SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                            QDBusVariant(scheme));
    }

public slots:
    // Only the GNOME color-scheme key is answered, as a variant nested in a variant. Any other key
    // gets a NotFound D-Bus error; once sendErrorReply has been called, QDBusContext does not send
    // the empty return value.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group == QStringLiteral("org.gnome.desktop.interface") && key == QStringLiteral("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        }
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
        return {};
    }

signals:
    // Registering the object with ExportAllSignals makes this a SettingChanged D-Bus signal on the
    // portal path.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// Compared field by field through the defaulted ==, so one test can check position and size
// together.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

// gtest finds this through argument-dependent lookup and prints, for example, {200, 200, 455, 768}
// as "200,200 455x768" in failure messages.
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.x << "," << g.y << " " << g.width << "x" << g.height; }

// One run of the program, its output collected as it comes.
class Program {
public:
    // The session's environment carries the private DISPLAY, bus, HOME and XDG folders.
    // QT_QPA_PLATFORM is removed so that a value set for the test runner does not reach the
    // program, and the trace library is preloaded into it.
    Program(test::DesktopSession& session, const QString& workingDirectory) {
        QProcessEnvironment environment = session.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("LD_PRELOAD"), kShim);
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(workingDirectory);
        // Output is collected as it arrives so the wait helpers can search it while the program
        // runs. These handlers only run while an event loop spins, which QTest::qWaitFor provides.
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { err_ += process_.readAllStandardError(); });
    }
    // A program still running after the test, for example after a failed assertion, is killed so
    // it does not outlive its test's display and bus.
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Only takes effect if called before start; it adds to the environment set up in the
    // constructor.
    void setVariable(const QString& name, const QString& value) {
        QProcessEnvironment environment = process_.processEnvironment();
        environment.insert(name, value);
        process_.setProcessEnvironment(environment);
    }
    // A failed ASSERT_TRUE here returns only from start, not from the calling test.
    void start(const QStringList& arguments = {}, const QString& program = kOutDir + QStringLiteral("/dayvane")) {
        process_.start(program, arguments);
        ASSERT_TRUE(process_.waitForStarted(10000));
    }
    void terminate() { process_.terminate(); }
    // The needle must equal a whole line. The lines are rebuilt from all output collected so far
    // on each poll.
    bool waitForLine(const QString& needle, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return lines().contains(needle); }, timeoutMs);
    }
    bool waitForLineStarting(const QString& prefix, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return !linesStarting(prefix).isEmpty(); }, timeoutMs);
    }
    // Returns nullopt on timeout, -1 if the program crashed or died from a signal, and its exit
    // code otherwise. Output still buffered after the exit is read first, so checks made
    // afterwards see all of it.
    std::optional<int> waitForExit(int timeoutMs = 20000) {
        if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs)) return std::nullopt;
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        if (process_.exitStatus() != QProcess::NormalExit) return -1;
        return process_.exitCode();
    }
    // Blank lines are dropped. A last line still missing its newline is included as it stands.
    QStringList lines() const { return QString::fromUtf8(out_).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList linesStarting(const QString& prefix) const {
        QStringList result;
        for (const QString& line : lines()) {
            if (line.startsWith(prefix)) result << line;
        }
        return result;
    }
    // Unlike waitForLine, this looks for a substring anywhere in stderr.
    bool waitForError(const QString& needle, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return errors().contains(needle); }, timeoutMs);
    }
    QString errors() const { return QString::fromUtf8(err_); }
    // The combined text used in failure messages: stdout, a marker line, then stderr.
    QString output() const { return QString::fromUtf8(out_) + QStringLiteral("\n--- stderr ---\n") + errors(); }

private:
    QProcess process_;
    // Both buffers grow for the whole run and are never cleared.
    QByteArray out_;
    QByteArray err_;
};

// Every test gets a fresh desktop and a fresh temporary working directory, in which the program
// runs.
class DayvaneProgramTest : public ::testing::Test {
protected:
    test::DesktopSession session;
    QTemporaryDir workDir;

    // What the private desktop runs besides Xvfb and the bus.
    virtual test::DesktopSession::Options desktop() const { return {}; }

    // A desktop that fails to start stops the test before its body runs, and the returned error
    // text is reported as the reason.
    void SetUp() override {
        const QString error = session.start(desktop());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(workDir.isValid());
    }

    // The visible top-level window with this exact title (xdotool matches without case).
    // The visible main window, once the program has reported mapping it (so that everything it
    // wrote before is read).
    QString findMainWindow(Program& program) {
        // An empty result comes only from a missing map trace, since a window search that fails
        // throws out of session.run.
        const QString window = findWindow();
        if (!program.waitForLineStarting(QStringLiteral("TRACE map window"))) return {};
        return window;
    }
    // --sync makes xdotool wait until a window matches, at most 20 s. A timeout or failure throws
    // from session.run, and gtest reports the exception as a test failure.
    QString findWindow(const QString& title = QStringLiteral("^dayvane$")) {
        const QByteArray ids = session.run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), title},
                                           20000);
        return QString::fromLatin1(ids).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }
    // Runs xdotool without --sync and without session.run, so when no window matches it returns an
    // empty list instead of throwing.
    QStringList visibleWindows(const QString& title) {
        QProcess search;
        search.setProcessEnvironment(session.environment());
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
        search.waitForFinished(10000);
        return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Parses KEY=VALUE lines from the --shell output; for example, "WIDTH=455" sets width to 455.
    // Keys that are absent stay 0.
    Geometry geometry(const QString& window) {
        const QString shell = QString::fromLatin1(
            session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}));
        Geometry g;
        for (const QString& line : shell.split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QStringLiteral("X="))) g.x = value.toInt();
            if (line.startsWith(QStringLiteral("Y="))) g.y = value.toInt();
            if (line.startsWith(QStringLiteral("WIDTH="))) g.width = value.toInt();
            if (line.startsWith(QStringLiteral("HEIGHT="))) g.height = value.toInt();
        }
        return g;
    }
    // What a window manager's close button does.
    void requestClose(const QString& window) { test::requestWindowClose(session.display(), window); }
    // The colour of one pixel of a window, as the X server shows it.
    QString pixel(const QString& window, int x, int y) {
        // ImageMagick's import crops a 1x1 image at (x, y) and writes it as text. For the sample
        // line, the result is "F5F5F5F5F5F5", the text after '#' up to the next space.
        const QString text = QString::fromLatin1(session.run(
            QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("-crop"),
                                       QStringLiteral("1x1+%1+%2").arg(x).arg(y), QStringLiteral("txt:-")}));
        // "0,0: (62965,62965,62965)  #F5F5F5F5F5F5  grey96" on the last line
        const QString last = text.trimmed().section(QLatin1Char('\n'), -1);
        return last.section(QLatin1Char('#'), 1).section(QLatin1Char(' '), 0, 0);
    }
    // The path lies inside the session's own XDG_CONFIG_HOME, so tests can write or read the
    // stored placement directly.
    QString placementFile() const { return session.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/dayvane/window-placement"); }
};

TEST_F(DayvaneProgramTest, FirstStartOpensAtTheDefaultAfterTheStartUpStepsInOrder) {
    Program program(session, workDir.path());
    // Through the shell, which can pass a byte that is not UTF-8 (QProcess would encode it).
    // "-style fusion" is one of the options QApplication takes out of argv; the app still gets it.
    program.start({QStringLiteral("-c"), QStringLiteral("exec \"$0\" a \"$(printf 'caf\\351')\" -style fusion b"),
                   kOutDir + QStringLiteral("/dayvane")},
                  QStringLiteral("/bin/sh"));
    // findMainWindow waits for the map trace, so every start-up line checked below has already
    // been collected.
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    // At scale factor 1, the default is 200,200 with size 455x768.
    EXPECT_EQ(geometry(window), (Geometry{200, 200, 455, 768}));

    const QStringList lines = program.lines();
    // With no placement file yet, the program reports neither a load nor a save.
    EXPECT_TRUE(program.linesStarting(QStringLiteral("=== WINDOW")).isEmpty()) << program.output().toStdString();
    // Arguments reach the engine in order, the one that is not UTF-8 as "".
    EXPECT_TRUE(lines.contains(QStringLiteral("TRACE engine arguments [\"a\",\"\",\"-style\",\"fusion\",\"b\"]")))
        << program.output().toStdString();
    // The trace records the two names the engine is given.
    EXPECT_TRUE(lines.contains(QStringLiteral("TRACE engine names \"com.quenmoor\" \"dayvane\"")));
    // Plugins in order, then the host's own channel (running without the window), before the view
    // is embedded; the reminder pass before the window is mapped.
    const QStringList steps = program.linesStarting(QStringLiteral("TRACE registrar")) +
                              program.linesStarting(QStringLiteral("TRACE embed"));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("TRACE registrar dayvane_notifier"),
                                  QStringLiteral("TRACE registrar dayvane_permission"),
                                  QStringLiteral("TRACE registrar dayvane_url_launcher"),
                                  QStringLiteral("TRACE registrar dayvane_host"),
                                  QStringLiteral("TRACE embed view")}));
    // Returns the index of the first line that starts with the prefix, or -1 if there is none.
    const auto index = [&](const QString& prefix) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(prefix)) return i;
        }
        return -1;
    };
    EXPECT_LT(index(QStringLiteral("TRACE registrar dayvane_url_launcher")), index(QStringLiteral("TRACE embed view")));
    ASSERT_GE(index(kL1), 0) << program.output().toStdString();
    EXPECT_LT(index(kL1), index(kL2));
    EXPECT_LT(index(kL2), index(QStringLiteral("TRACE map window")));
    // The window is mapped exactly once.
    EXPECT_EQ(program.linesStarting(QStringLiteral("TRACE map window")).size(), 1);
}

TEST_F(DayvaneProgramTest, DefaultGeometryIsScaledByTheMonitorsScaleFactor) {
    Program program(session, workDir.path());
    // Scaling the default by 1.25 gives 250,250, and a size of 568x960 (455 × 1.25 = 568.75, which
    // shows as 568).
    program.setVariable(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.25"));
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    EXPECT_EQ(geometry(window), (Geometry{250, 250, 568, 960}));
}

TEST_F(DayvaneProgramTest, AMoveIsSavedAndTheNextStartOpensThereAsStored) {
    {
        Program program(session, workDir.path());
        program.start();
        const QString window = findMainWindow(program);
        ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
        // With no window manager there is no frame, so the move sets the window's own position.
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QStringLiteral("333"), QStringLiteral("217")});
        const QString saved = QStringLiteral("=== WINDOW SAVED TO REGISTRY === left=333 top=217 width=455 height=768");
        ASSERT_TRUE(program.waitForLine(saved)) << program.output().toStdString();
        EXPECT_TRUE(QFile::exists(placementFile()));

        // Closing the window must end the program with exit code 0.
        requestClose(window);
        EXPECT_EQ(program.waitForExit(), 0) << program.output().toStdString();
        EXPECT_EQ(program.linesStarting(QStringLiteral("=== WINDOW")), (QStringList{saved, saved}));  // settled, destroyed
    }
    // Stored pixels are used as they are, whatever the scale factor.
    Program program(session, workDir.path());
    // Had the stored pixels been scaled by 1.25, the window would open at 416,271 with size
    // 568x960; the check below expects the stored 333,217 instead.
    program.setVariable(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.25"));
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    EXPECT_EQ(program.linesStarting(QStringLiteral("=== WINDOW")).value(0),
              QStringLiteral("=== WINDOW LOADED FROM REGISTRY === left=333 top=217 width=455 height=768"));
    EXPECT_EQ(geometry(window), (Geometry{333, 217, 455, 768}));
}

TEST_F(DayvaneProgramTest, TheViewFillsTheResizedWindowAndATermSignalClosesItLikeTheCloseButton) {
    Program program(session, workDir.path());
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    // The private screen is 1024 x 768: move the window fully onto it first.
    session.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
    // The first save confirms the move, so the pixel sampled next belongs to a fully visible
    // window.
    ASSERT_TRUE(program.waitForLine(QStringLiteral("=== WINDOW SAVED TO REGISTRY === left=0 top=0 width=455 height=768")))
        << program.output().toStdString();
    // The sample is taken 5 px inside the bottom-right corner of the 455x768 window.
    const QString bottomRight = pixel(window, 450, 763);
    ASSERT_FALSE(bottomRight.isEmpty());

    // The resize keeps the corner at 0,0, so only the size changes in the next save line.
    session.run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window, QStringLiteral("600"), QStringLiteral("700")});
    const QString saved = QStringLiteral("=== WINDOW SAVED TO REGISTRY === left=0 top=0 width=600 height=700");
    ASSERT_TRUE(program.waitForLine(saved)) << program.output().toStdString();
    EXPECT_EQ(pixel(window, 595, 695), bottomRight);  // the app's picture reaches the new corner

    // terminate sends SIGTERM; the program is expected to exit with 0, just as it does after a
    // close request.
    program.terminate();
    EXPECT_EQ(program.waitForExit(), 0) << program.output().toStdString();
    // mid(1) skips the save from the first move; what remains must be the final geometry saved
    // twice, the same pair as in the close-button test.
    EXPECT_EQ(program.linesStarting(QStringLiteral("=== WINDOW")).mid(1), (QStringList{saved, saved}));
}

TEST_F(DayvaneProgramTest, ACorruptPlacementFileFallsBackToTheDefault) {
    // The folder is created first because the file sits in the dayvane subfolder of the
    // configuration folder.
    QDir().mkpath(QFileInfo(placementFile()).absolutePath());
    QFile file(placementFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "oops" is not a number, so the top value cannot be read.
    file.write("windowLeft=10\nwindowTop=oops\nwindowWidth=455\nwindowHeight=768\n");
    file.close();
    Program program(session, workDir.path());
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    // The failed load is the only placement line, so the default geometry is not saved either.
    EXPECT_EQ(program.linesStarting(QStringLiteral("=== WINDOW")),
              QStringList{QStringLiteral("=== WINDOW LOAD FAILED === registry values missing")});
    EXPECT_EQ(geometry(window), (Geometry{200, 200, 455, 768}));
}

TEST_F(DayvaneProgramTest, MissingAppLibraryExitsWithOneAndNeverShowsAWindow) {
    // The delivered layout without data/app.so.
    QTemporaryDir layout;
    // Copies only the program and its lib*.so files into an empty folder.
    for (const QString& name : QDir(kOutDir).entryList({QStringLiteral("dayvane"), QStringLiteral("lib*.so")}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(kOutDir + QLatin1Char('/') + name, layout.filePath(name)));
    }
    Program program(session, workDir.path());
    program.start({}, layout.filePath(QStringLiteral("dayvane")));
    // The program exits with 1, prints the view-controller message to stderr and never maps a
    // window.
    EXPECT_EQ(program.waitForExit(), 1) << program.output().toStdString();
    EXPECT_TRUE(program.errors().contains(QStringLiteral("Failed to create view controller.\n")));
    EXPECT_TRUE(program.linesStarting(QStringLiteral("TRACE map window")).isEmpty());
}

TEST_F(DayvaneProgramTest, DarkDesktopThemeGivesADarkTitleBar) {
    Program program(session, workDir.path());
    // Sets GTK_THEME for this run of the program only.
    program.setVariable(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark"));
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    const QString property = QString::fromLatin1(
        session.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_GTK_THEME_VARIANT")}));
    // xprop prints the property's string in quotes, so matching "dark" with its quotes skips the
    // property name itself.
    EXPECT_TRUE(property.contains(QStringLiteral("\"dark\""))) << property.toStdString();
}

TEST_F(DayvaneProgramTest, TitleBarFollowsTheDesktopsColorSchemeWhenItChanges) {
    FakeSettingsPortal portal;
    QDBusConnection bus = session.connection();
    // The object and the service name are registered on the session's bus before the program
    // starts, so the portal is there from the program's first look.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    Program program(session, workDir.path());
    program.start();
    const QString window = findMainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    const auto variant = [&] {
        return QString::fromLatin1(
            session.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_GTK_THEME_VARIANT")}));
    };
    // The starting value "default" must appear as a light variant before the change is sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return variant().contains(QStringLiteral("\"light\"")); }, 10000)) << variant().toStdString();

    portal.change(QStringLiteral("prefer-dark"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return variant().contains(QStringLiteral("\"dark\"")); }, 10000))
        << variant().toStdString() << program.output().toStdString();
    // The name and path belong to the session's shared named connection, which stays open after
    // this test body ends.
    bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

TEST_F(DayvaneProgramTest, AFailingStartUpStepShowsWhyAndExitsWithOne) {
    // A file where the database folder has to go: the store cannot create its database.
    QFile blocker(workDir.filePath(QStringLiteral(".dayvane")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Program program(session, workDir.path());
    program.start();
    // Unlike the default pattern, this one is not anchored, so any visible title containing the
    // phrase matches.
    const QString box = findWindow(QStringLiteral("could not start"));
    ASSERT_FALSE(box.isEmpty()) << program.output().toStdString();
    EXPECT_TRUE(program.waitForError(QStringLiteral("The folder for the calendar file cannot be made")))
        << program.output().toStdString();
    // The main window must never appear while the error box is shown.
    EXPECT_TRUE(visibleWindows(QStringLiteral("^dayvane$")).isEmpty());
    // Enter presses the box's default button, Quit (the key release may then find the box gone).
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), box, QStringLiteral("Return")});
    EXPECT_EQ(program.waitForExit(), 1) << program.output().toStdString();
}

// Under a real window manager, which reparents the window into a decorated frame and honours the
// gravity the program asks for.
class DayvaneUnderWindowManagerTest : public DayvaneProgramTest {
protected:
    // This fixture adds openbox to the desktop; everything else is as in the base fixture.
    test::DesktopSession::Options desktop() const override {
        test::DesktopSession::Options options;
        options.windowManager = true;
        return options;
    }

    // The frame's corner as the X server has it (the window manager's frame window, the parent of
    // the program's window) and the program's client size.
    Geometry frame(const QString& window) {
        // A separate XCB connection to the session's display, closed again before returning.
        xcb_connection_t* connection = xcb_connect(session.display().toLatin1().constData(), nullptr);
        Geometry g;
        if (xcb_connection_has_error(connection)) {
            ADD_FAILURE() << "no X connection";
            xcb_disconnect(connection);
            return g;
        }
        // xdotool prints window ids in decimal, so toUInt gives the XCB window id.
        const xcb_window_t client = window.toUInt();
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, client), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr);
        // A parent other than the root means openbox has reparented the window into its frame.
        // Without that, or without a reply, g stays all zero and the test fails.
        if (tree && size && tree->parent != tree->root) {
            xcb_get_geometry_reply_t* outer =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, tree->parent), nullptr);
            // The position comes from the frame window; the size comes from the program's own
            // window.
            if (outer) g = Geometry{outer->x, outer->y, size->width, size->height};
            // Each XCB reply is allocated with malloc and must be released with free; free on a
            // null pointer does nothing.
            std::free(outer);
        } else {
            ADD_FAILURE() << "the window is not framed by the window manager";
        }
        std::free(size);
        std::free(tree);
        xcb_disconnect(connection);
        return g;
    }

    // "<missing>" stands for a file that cannot be read, so a comparison of the contents still
    // fails in a readable way.
    QByteArray placementFileContent() {
        QFile file(placementFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(DayvaneUnderWindowManagerTest, TheWindowReturnsExactlyWhereItWasLeftAcrossRestarts) {
    const Geometry left{120, 60, 455, 600};
    const QString saved = QStringLiteral("=== WINDOW SAVED TO REGISTRY === left=120 top=60 width=455 height=600");
    {
        Program program(session, workDir.path());
        program.start();
        const QString window = findMainWindow(program);
        ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
        // The resize comes before the move, so the single save line awaited next carries both the
        // new size and the new position.
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window, QStringLiteral("455"), QStringLiteral("600")});
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QStringLiteral("120"), QStringLiteral("60")});
        ASSERT_TRUE(program.waitForLine(saved)) << program.output().toStdString();
        // Under openbox, the saved left and top must match the frame's corner, not the client's.
        ASSERT_EQ(frame(window), left);
        requestClose(window);
        ASSERT_EQ(program.waitForExit(), 0) << program.output().toStdString();
    }
    // The bytes written by the first run are kept so each restart can be checked against them.
    const QByteArray stored = placementFileContent();

    // Three more starts, numbered 2 to 4. SCOPED_TRACE adds the start number to every failure
    // inside the loop.
    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE(QStringLiteral("start %1").arg(start).toStdString());
        Program program(session, workDir.path());
        program.start();
        const QString window = findMainWindow(program);
        ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
        EXPECT_EQ(frame(window), left);
        // The settling of a restored window is not a move: nothing is saved until the close.
        EXPECT_FALSE(program.waitForLineStarting(QStringLiteral("=== WINDOW SAVED"), 1500)) << program.output().toStdString();
        requestClose(window);
        ASSERT_EQ(program.waitForExit(), 0) << program.output().toStdString();
        // Each restart reports one load and then, when closed, one save of the same geometry.
        EXPECT_EQ(program.linesStarting(QStringLiteral("=== WINDOW")),
                  (QStringList{QStringLiteral("=== WINDOW LOADED FROM REGISTRY === left=120 top=60 width=455 height=600"), saved}));
        // The file stays byte for byte the same after every restart, so the placement does not
        // drift across restarts.
        EXPECT_EQ(placementFileContent(), stored);
    }
}

}  // namespace

}  // namespace dayvane

#include "dayvane_program_test.moc"
