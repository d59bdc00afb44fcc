// The process-wide slots' guards: a scope that ends early (an exception, a failed assertion that
// returns) still puts the previous value back, so nothing leaks into the next test.
#include "scoped_slot.h"

#include "await.h"
#include "clock.h"
#include "fake_notification_service.h"
#include "folder_lookup.h"
#include "log_sink.h"
#include "notification_service.h"
#include "preferences_store.h"
#include "sqlite_binding.h"
#include "store_test_util.h"
#include "uncaught_errors.h"
#include "url_launcher.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace dayvane {

namespace {

// Appends every written chunk to text, so the log-sink row can tell whether a probe line reached
// this sink and not the inner one.
class RecordingLogSink final : public LogSink {
public:
    void write(std::string_view lines) override { text.append(lines); }
    std::string text;
};

// Both calls answer false; the url-launcher row only compares this object's address with
// UrlLauncher::instance().
class IdleLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QString) override { co_return false; }
    QCoro::Task<bool> launch(QString) override { co_return false; }
};

// Each row swaps in a different value under its slot's guard, checks inside the body that the
// outer value is gone, throws out of the body, and then checks that the outer value is back. All
// rows run under the same outer guards, so a row whose guard failed to restore would also fail the
// opening ASSERT of every later row.
TEST(ScopedSlot, AScopeLeftByAnExceptionPutsThePreviousValueBack) {
    // The values in place before each row; every row's guard installs another one.
    FakeClock outerClock(LocalDateTime::local(2026, 5, 4, 10, 0));
    // Its time differs from outerClock's, so comparing Clock::now() with outerClock tells the two
    // apart.
    FakeClock innerClock(LocalDateTime::local(2031, 1, 1, 0, 0));
    ScopedClock clock(&outerClock);
    // The notification row expects NotificationService::instance() to be this object while it
    // lives, without any guard installing it here.
    test::FakeNotificationService outerService;
    IdleLauncher outerLauncher;
    ScopedUrlLauncher launcher(&outerLauncher);
    const auto outerFactory = std::make_shared<test::FailingDatabaseFactory>();
    ScopedDatabaseFactory factory(outerFactory);
    QStringList reported;
    // Records each reported line, so the uncaught-error row can see whether its probe reached this
    // handler or the inner one, which drops everything.
    ScopedUncaughtErrorHandler handler([&](const QString& line) { reported << line; });
    QTemporaryDir dir;
    const QString outerPath = dir.filePath(QStringLiteral("outer.json"));
    // The preferences row compares PreferencesStore's file path with outerPath to recognise this
    // locator.
    ScopedPreferencesLocator locator([&]() -> std::optional<QString> { return outerPath; });
    // The company "outer" is what the folder-lookup row looks for to recognise this value.
    ScopedFolderLookup names(FolderNames{QStringLiteral("outer"), QStringLiteral("dayvane"), QString()});
    RecordingLogSink outerSink;
    DiscardingLogSink innerSink;
    ScopedLogSink sink(&outerSink);

    using Body = std::function<void()>;
    // name labels the failure trace, guarded runs a body inside the guard's scope, and
    // outerInstalled says whether the value set up above is the one in effect.
    struct Case {
        const char* name;
        std::function<void(const Body&)> guarded;  // runs the body under the slot's guard
        std::function<bool()> outerInstalled;
    };
    const Case cases[] = {
        {"clock", [&](const Body& body) { ScopedClock inner(&innerClock); body(); },
         [&] { return Clock::now() == outerClock.currentTime(); }},
        {"notification service", [&](const Body& body) { ScopedNotificationService inner(nullptr); body(); },
         [&] { return NotificationService::instance() == &outerService; }},
        {"url launcher", [&](const Body& body) { ScopedUrlLauncher inner(nullptr); body(); },
         [&] { return UrlLauncher::instance() == &outerLauncher; }},
        {"database factory", [&](const Body& body) { ScopedDatabaseFactory inner(nullptr); body(); },
         [&] {
             // Inside the row's null guard, databaseFactory() throws logic_error, so the catch
             // turns that into "outer factory not installed" instead of failing the row.
             try {
                 return &databaseFactory() == outerFactory.get();
             } catch (const std::logic_error&) {
                 return false;
             }
         }},
        {"uncaught error handler",
         [&](const Body& body) { ScopedUncaughtErrorHandler inner([](const QString&) {}); body(); },
         [&] {
             // Cleared so that only this probe's line is compared; inside the inner guard the
             // handler discards the line and reported stays empty.
             reported.clear();
             reportUncaughtError(std::make_exception_ptr(std::runtime_error("probe")));
             return reported == QStringList{QStringLiteral("Unhandled error: probe")};
         }},
        {"preferences locator", [&](const Body& body) { ScopedPreferencesLocator inner{PreferencesLocator()}; body(); },
         [&] { return test::awaitTask(PreferencesStore::instance())->filePath() == outerPath; }},
        {"folder lookup", [&](const Body& body) { ScopedFolderLookup inner(std::nullopt); body(); },
         [&] {
             // replaceFolderLookup hands back the value it replaces, so the probe reads the
             // current value by swapping in nullopt and at once puts it back, leaving the state as
             // it found it.
             const std::optional<FolderNames> current = replaceFolderLookup(std::nullopt);
             replaceFolderLookup(current);
             return current && current->company == QStringLiteral("outer");
         }},
        {"log sink", [&](const Body& body) { ScopedLogSink inner(&innerSink); body(); },
         [&] {
             // The inner guard installs a discarding sink, so inside its scope the probe leaves
             // text empty and the row reports false.
             outerSink.text.clear();
             writeLine("probe");
             return outerSink.text == "probe\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.outerInstalled());
        // The guard's destructor runs while the exception unwinds out of guarded, before
        // EXPECT_THROW catches it, so the check below sees the restored value.
        EXPECT_THROW(c.guarded([&] {
            EXPECT_FALSE(c.outerInstalled()) << "the guard's value is in place inside its scope";
            throw std::runtime_error("the test failed midway");
        }),
                     std::runtime_error);
        EXPECT_TRUE(c.outerInstalled());
    }
}

// restore() puts the previous value back at once, and a second restore() does nothing, even after
// another guard has installed a value in between.
TEST(ScopedSlot, RestoringEarlyPutsThePreviousValueBackOnlyOnce) {
    FakeClock first(LocalDateTime::local(2026, 5, 4, 10, 0));
    FakeClock second(LocalDateTime::local(2027, 6, 5, 11, 0));
    FakeClock third(LocalDateTime::local(2028, 7, 6, 12, 0));
    ScopedClock outer(&first);
    {
        ScopedClock inner(&second);
        inner.restore();
        EXPECT_EQ(Clock::now(), first.currentTime());
        // Whatever the scope installs after the early restore is the next guard's business.
        ScopedClock later(&third);
        // Had this reinstalled first, Clock::now() would no longer match third.
        inner.restore();
        EXPECT_EQ(Clock::now(), third.currentTime());
    }
    // later's destructor brings back first, which it replaced; inner's destructor adds nothing
    // because inner was already restored.
    EXPECT_EQ(Clock::now(), first.currentTime());
}

}  // namespace

}  // namespace dayvane
