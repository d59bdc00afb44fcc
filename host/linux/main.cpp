// The dayvane program: collects its arguments, opens the engine's window and runs the event loop
// until the window is closed.
#include "background_host.h"
#include "background_policy.h"
#include "command_line.h"
#include "engine_host_window.h"
#include "engine_project.h"
#include "host_names.h"
#include "single_instance.h"
#include "start_up_warm_up.h"
#include "termination_signals.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <system_error>
#include <thread>

int main(int argc, char** argv) {
    using namespace dayvane;
    EngineProject project = MakeEngineProject(u"data");
    // First, so that this runs while Qt connects to the display.
    StartUpWarmUp warmUp(StartUpWarmUp::AppLibraryPath(project.appLibraryPath));

    // Diagnostics (the placement lines, the app's log) appear line by line even in a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // Before QApplication, which removes the arguments it understands from argv.
    std::vector<std::string> arguments = CollectArguments(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setOrganizationDomain(QString::fromUtf8(kCompanyName));
    // The window's class (WM_CLASS "dayvane", from the application name) is the desktop entry's
    // StartupWMClass; the desktop file name is the Wayland app id. Docks use either to group
    // the window with its launcher.
    QApplication::setDesktopFileName(QString::fromUtf8(kAppId));

    // The session bus (desktop theme, notifications) connects on another thread while the window
    // and the engine are set up; whoever needs it first then finds it ready or waits less. The
    // thread is joined when main returns, by whichever path, before the application object goes.
    std::jthread busConnection;
    try {
        busConnection = std::jthread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        // No thread: the bus connects when it is first needed.
    }

    // The host ends the program itself (closing the window, the tray's Quit, a signal); a hidden
    // window or a closed notice window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const bool startedInBackground = IsBackgroundStart(arguments);
    project.entrypointArguments = std::move(arguments);

    EngineHostWindow window(project);
    BackgroundHost background(window, startedInBackground);
    // Before the engine starts, so that a second Dayvane never opens the calendar file nor arms
    // a reminder: it shows the running one's window and ends.
    SingleInstance instance([&background] { background.OpenWindow(); });
    switch (instance.Claim()) {
        case SingleInstance::Outcome::OtherActivated:
            return 0;
        case SingleInstance::Outcome::OtherDidNotAnswer:
            std::fprintf(stderr, "Dayvane is already running but did not answer: %s\n",
                         instance.error().toLocal8Bit().constData());
            return 1;
        case SingleInstance::Outcome::First:
        case SingleInstance::Outcome::NoSessionBus:
            break;
    }

    window.SetHostNames(kCompanyName, kProductName);
    window.AddHostChannel(BackgroundHost::kChannel, &BackgroundHost::HandleMessage, &background);
    window.SetStartHidden(startedInBackground);
    if (!window.Open(QStringLiteral("dayvane"), QPoint(200, 200), QSize(455, 768))) return 1;
    window.SetQuitWhenClosed(true);
    background.Start();
    TerminationSignals terminationSignals([&window] { window.RequestClose(); });
    return application.exec();
}
