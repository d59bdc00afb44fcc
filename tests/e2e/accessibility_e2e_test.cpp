// The real program heard through a real screen-reader client: the AT-SPI bus of at-spi2-core on
// the test's private session bus, dayvane with Qt's AT-SPI bridge switched on, and a pyatspi
// script (tests/e2e/screen_reader_session.py, run with the system's python3) that drives a
// keyboard-only session with xdotool and checks the accessible tree and the focus at every step.
#include "desktop_session.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef SCREEN_READER_SCRIPT
#error "SCREEN_READER_SCRIPT must name the pyatspi script"
#endif

namespace {

class ScreenReaderEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session_.start(), QString()); }
    // The program is stopped before the bus launcher. Each gets 5 s to end after terminate, then
    // is killed and given 2 s more.
    void TearDown() override {
        for (QProcess* process : {&program_, &launcher_}) {
            // Skips a process that was never started or has already ended, for example when SetUp
            // failed before either one ran.
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(2000);
        }
    }

    // The accessibility bus launcher, owning org.a11y.Bus on the private session bus.
    void startAccessibilityBus() {
        launcher_.setProcessEnvironment(session_.environment());
        launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher_.setStandardOutputFile(QProcess::nullDevice());
        launcher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(launcher_.waitForStarted(10000)) << "at-spi-bus-launcher did not start";
        QDBusConnectionInterface* bus = session_.connection().interface();
        // value() waits for the D-Bus reply. The poll allows up to 15 s because the launcher
        // claims the name some time after its process has started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); }, 15000))
            << "nobody owns org.a11y.Bus";
    }

    void startProgram() {
        QProcessEnvironment environment = session_.environment();
        // The session's QT_QPA_PLATFORM is removed so the program does not inherit it.
        // QT_LINUX_ACCESSIBILITY_ALWAYS_ON turns on Qt's AT-SPI bridge without any detection of
        // assistive technology.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(session_.home());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.setStandardOutputFile(QProcess::nullDevice());
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
        // findWindow stores the window id in window_ as a side effect, and the test later hands
        // that id to the script.
        ASSERT_TRUE(QTest::qWaitFor([&] { return findWindow(); }, 15000)) << "no visible window named Dayvane";
    }

    bool findWindow() {
        // The anchored pattern matches only a window titled exactly Dayvane.
        window_ = session_.findVisibleWindow(QStringLiteral("^Dayvane$"));
        return !window_.isEmpty();
    }

    test::DesktopSession session_;
    QProcess launcher_;
    QProcess program_;
    QString window_;
};

// The order matters: the accessibility bus is owned before the program starts, and the program's
// window is found before the reader starts, because the script takes the window id as its
// argument.
TEST_F(ScreenReaderEndToEnd, KeyboardOnlySessionIsHeardThroughAtSpi) {
    startAccessibilityBus();
    startProgram();
    QProcess reader;
    reader.setProcessEnvironment(session_.environment());
    // Merged channels put the script's errors and its output into one transcript for the failure
    // messages.
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SCREEN_READER_SCRIPT), window_});
    ASSERT_TRUE(reader.waitForStarted(10000));
    const bool finished = QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 150000);
    // A reader still running after 150 s is killed, so that readAll below reads a finished stream.
    if (!finished) {
        reader.kill();
        reader.waitForFinished(2000);
    }
    const QString transcript = QString::fromUtf8(reader.readAll());
    ASSERT_TRUE(finished) << "the screen-reader session did not finish:\n" << transcript.toStdString();
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << transcript.toStdString();
    // The session must also leave the program running, not merely let the script pass.
    EXPECT_EQ(program_.state(), QProcess::Running) << "dayvane ended during the session";
}

}  // namespace

}  // namespace dayvane
