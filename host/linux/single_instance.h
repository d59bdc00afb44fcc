// One Dayvane per session: the first process owns the well-known name com.quenmoor.dayvane on the
// session bus and serves org.freedesktop.Application at /com/quenmoor/dayvane; a later process
// finds the name taken, calls Activate on the owner (which shows and raises its window) and ends.
// The object is exported before the name is asked for, so a call never finds the name without it;
// the bus hands the name to exactly one of two processes that ask at once.
//
// Claim runs before the engine starts, so a second process never opens the calendar file nor arms
// a reminder. Without a session bus there is nothing to coordinate with, and the program starts as
// before.
//
// Owner: the entry point, for the whole run (the name goes with the connection when the process
// ends). Thread: the UI thread, with a QApplication; Activate arrives from the event loop.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace dayvane {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static constexpr const char* kServiceName = "com.quenmoor.dayvane";
    static constexpr const char* kObjectPath = "/com/quenmoor/dayvane";

    enum class Outcome {
        First,               // this process owns the name: start
        NoSessionBus,        // nothing to coordinate with: start
        OtherActivated,      // another process owns it and has shown its window: end with 0
        OtherDidNotAnswer,   // another process owns it but did not answer: end, see error()
    };

    // `onActivate` runs for every Activate call (another start, a launcher).
    explicit SingleInstance(std::function<void()> onActivate);

    Outcome Claim();
    const QString& error() const { return _error; }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

private:
    std::function<void()> _onActivate;
    QString _error;
};

}  // namespace dayvane
