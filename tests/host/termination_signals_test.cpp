// Termination signals become one call on the event loop; the handler disturbs nothing it
// interrupts.
#include "termination_signals.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace dayvane {

namespace {

TEST(TerminationSignals, AFloodOfSignalsKeepsErrnoAndClosesOnce) {
    int calls = 0;
    {
        TerminationSignals termination([&calls] { ++calls; });
        // Far more signals than the wake-up socket holds: the handler must neither block on the
        // full socket nor leave the failed write's errno behind for the interrupted code.
        for (int i = 0; i < 5000; ++i) {
            errno = EDOM;
            std::raise(i % 2 ? SIGTERM : SIGHUP);
            ASSERT_EQ(errno, EDOM) << "after signal " << i;
        }
        EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
    // Once the object is gone the default actions are back.
    struct sigaction action {};
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

}  // namespace

}  // namespace dayvane
