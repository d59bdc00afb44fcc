// Detached flows: their errors reach the one handler, and the event loop keeps going.
#include "uncaught_errors.h"

#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace dayvane {

namespace {

QCoro::Task<void> failLater() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw std::runtime_error("disk full");
}

TEST(UncaughtErrors, DetachedFlowErrorReachesTheHandlerAfterTheCallerMovedOn) {
    QStringList reported;
    ScopedUncaughtErrorHandler handler([&](const QString& text) { reported << text; });
    runDetached(failLater());
    EXPECT_TRUE(reported.isEmpty());  // suspended at its timer; the caller is not blocked
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 5000));
    EXPECT_EQ(reported, QStringList{"Unhandled error: disk full"});
}

}  // namespace

}  // namespace dayvane
