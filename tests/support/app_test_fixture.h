// test::AppTestFixture: the surroundings of a test that runs the whole app (DayvaneApp): a fake
// clock standing at the given moment, a fresh store, a preferences file path in a temporary folder
// (nothing written there yet) that the preferences store uses, and the uncaught errors collected
// in errors_. All of it is installed for the fixture's lifetime and put back afterwards, however
// the test ends. A derived fixture declares the app after these, so the app goes first.
#pragma once

#include "clock.h"
#include "fresh_store.h"
#include "preferences_store.h"
#include "uncaught_errors.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace test {

class AppTestFixture : public ::testing::Test {
protected:
    explicit AppTestFixture(LocalDateTime now) : clock_(now) {}

    FakeClock clock_;
    ScopedClock scoped_{&clock_};
    FreshStore store_;
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("preferences.json"));
    QStringList errors_;
    ScopedPreferencesLocator locator_{[this]() -> std::optional<QString> { return path_; }};
    ScopedUncaughtErrorHandler handler_{[this](const QString& line) { errors_ << line; }};
};

}  // namespace test

}  // namespace dayvane
