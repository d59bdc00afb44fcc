// The app's entry sequence as the program runs it (runEntrySequence), over a fake engine binding
// that writes each call it gets as a line through the line sink, so that its calls and the steps'
// own lines form one ordered record.
#include "entry_sequence.h"

#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "dayvane_app.h"
#include "fresh_store.h"
#include "log_sink.h"
#include "preferences_store.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dayvane {

namespace {

struct RecordingEngine {
    bool refuseSetup = false;
    std::unique_ptr<QWidget> root;
    DayvaneAppBinding binding{};

    RecordingEngine() {
        binding.struct_size = sizeof(binding);
        binding.engine = this;
        binding.send_message = [](void* engine, const char* channel, const char* method, const char*,
                                  DayvaneAppReplyCallback callback, void* userData) {
            writeLine(std::string("engine: message ") + channel + " " + method);
            const bool refuse = static_cast<RecordingEngine*>(engine)->refuseSetup;
            QTimer::singleShot(1, [callback, userData, refuse] {
                if (refuse) callback(userData, 0, "no notification server");
                else callback(userData, 1, "true");
            });
        };
        binding.set_root_view = [](void* engine, void* view) {
            auto* widget = static_cast<QWidget*>(view);
            writeLine("engine: root " + QByteArray(widget->metaObject()->className()).split(':').last().toStdString());
            static_cast<RecordingEngine*>(engine)->root.reset(widget);
        };
        binding.add_shutdown_hook = [](void*, DayvaneAppShutdownHook, void*) {
            writeLine("engine: shutdown hook");
        };
    }
};

// The sequence's notification client is made once per process, over the first binding it gets.
RecordingEngine& engine() {
    static RecordingEngine instance;
    return instance;
}

TEST(EntrySequence, RunsItsStepsInOrderAndStopsAtTheFirstFailure) {
    FakeClock clock(LocalDateTime::local(2026, 5, 2, 9, 0));
    ScopedClock scoped(&clock);
    QTemporaryDir settings;
    ScopedPreferencesLocator locator([&]() -> std::optional<QString> { return settings.filePath(QStringLiteral("p.json")); });
    const QString tag = QStringLiteral("quenmoor.dayvane.alarmhelper: ");

    struct Case {
        const char* name;
        bool refuseSetup;
        bool fails;
        QStringList record;
    };
    const Case cases[] = {
        {"the notification set-up fails: neither the pass nor the root follows", true, true,
         {"engine: shutdown hook", "engine: shutdown hook", "engine: message dayvane/notifier setup"}},
        {"every step, the root last", false, false,
         {"engine: shutdown hook", "engine: shutdown hook", "engine: message dayvane/notifier setup",
          tag + "Processing past repeats and scheduling alarms for next 2 days",
          tag + "Found and scheduled 0 alarms for the next 2 days", "engine: root DayvaneApp",
          "engine: message dayvane/notifier nextEvent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FreshStore store;
        engine().refuseSetup = c.refuseSetup;
        engine().root.reset();
        QStringList record;
        {
            test::StdoutCapture capture;
            bool failed = false;
            try {
                test::awaitTask(runEntrySequence(&engine().binding), 10000);
            } catch (const std::exception&) {
                failed = true;
            }
            EXPECT_EQ(failed, c.fails);
            // The steps up to the root; the resume watch after it reports what the machine offers.
            for (const QString& line : capture.lines())
                if ((line.startsWith(QStringLiteral("engine: ")) || line.startsWith(tag)) &&
                    !line.startsWith(tag + QStringLiteral("Resume detection")))
                    record << line;
        }
        EXPECT_EQ(record, c.record) << record.join('\n').toStdString();
        EXPECT_EQ(engine().root != nullptr, !c.fails);
        engine().root.reset();
    }
}

}  // namespace

}  // namespace dayvane
