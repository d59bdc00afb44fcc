/*
 * Runs the dayvane-ics tool inside a Qt event loop and ends the process with the tool's exit code.
 */
#include "ics_tool.h"
#include "uncaught_errors.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace dayvane {

namespace {

QCoro::Task<void> runAndQuit(QStringList arguments) {
    const int code = co_await ics_tool::run(std::move(arguments), stdout, stderr);
    QCoreApplication::exit(code);
}

}  // namespace

}  // namespace dayvane

int main(int argc, char** argv) {
    using namespace dayvane;
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Deferred until exec() runs the event loop that the tool's awaits need; exit(code) then makes
    // exec() return that code.
    QTimer::singleShot(0, &app, [arguments] { runDetached(runAndQuit(arguments)); });
    return app.exec();
}
