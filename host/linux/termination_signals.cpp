#include "termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace dayvane {

namespace {

int signalSockets[2] = {-1, -1};

// Async-signal-safe: one non-blocking write, and errno as the interrupted code left it. A full
// socket already holds a wake-up, so the byte that does not fit is not needed.
void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    ssize_t ignored = write(signalSockets[0], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> callback) : _onSignal(std::move(callback)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) return;
    _notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        // Signals that arrived together are one request.
        char bytes[256];
        while (read(signalSockets[1], bytes, sizeof bytes) > 0) {
        }
        if (_onSignal) _onSignal();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    delete _notifier;
    for (int& fd : signalSockets) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace dayvane
