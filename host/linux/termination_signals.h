// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread, so that a terminal's Ctrl+C or a
// session's logout closes the window the way its close button does (placement saved, exit 0).
//
// Owner: the entry point; one object per process. Thread: constructed on the UI thread; the signal
// handler only writes one byte to a non-blocking socket and leaves errno as it found it; the
// callback runs from the event loop, once for signals that arrived before it could run.
// Failure: when the socket pair cannot be made, the signals keep their default action.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace dayvane {

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;

private:
    std::function<void()> _onSignal;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace dayvane
