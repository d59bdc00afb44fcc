// The engine against a stand-in app library (engine_test_data/app.so beside this test).
#include "dayvane/engine.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace dayvane {

namespace {

// One message the test app sent on test/log, with its arguments parsed from JSON text.
struct LoggedMessage {
    std::string method;
    nlohmann::json arguments;
};

// Registered for test/log with the fixture's log vector as user data. It records the message and
// then answers with a JSON null, so the sender's reply is completed.
void logHandler(void* log, const char* method, const char* arguments, DayvaneMessageReplyRef reply) {
    static_cast<std::vector<LoggedMessage>*>(log)->push_back({method, nlohmann::json::parse(arguments)});
    DayvaneMessageReplySend(reply, 1, "null");
}

// Answers success with an object built from the method name and the arguments text spliced in as
// they came, so the app can check that both arrived.
void echoHandler(void*, const char* method, const char* arguments, DayvaneMessageReplyRef reply) {
    DayvaneMessageReplySend(reply, 1, (std::string("{\"method\":\"") + method + "\",\"arguments\":" + arguments + "}").c_str());
}

// Reads what is written to standard error while it lives.
class StderrCapture {
public:
    // Flushes first so that earlier buffered output is not captured. It then points descriptor 2
    // at a temporary file and keeps a duplicate of the original descriptor to restore later.
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    // text() restores stderr before the file is closed, so descriptor 2 is put back before its
    // temporary target goes away.
    ~StderrCapture() { text(); std::fclose(file_); }
    // Only the first call restores the original stderr, because saved_ then becomes -1. Every call
    // reads the temporary file again from the start, so output written after the first call goes
    // to the real stderr and is never seen here.
    std::string text() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::string data;
        std::rewind(file_);
        char buffer[1024];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) data.append(buffer, n);
        return data;
    }

private:
    std::FILE* file_;
    int saved_;
};

class EngineTest : public ::testing::Test {
protected:
    std::vector<LoggedMessage> log;

    // Sets struct_size to the full struct, points at the test data files and passes a null argv
    // when there are no arguments. If the engine is created, both handlers are registered under
    // the plugin name "test" before any controller exists, so they are in place before the app can
    // send its first message. Returns null when creation fails.
    DayvaneEngineRef createEngine(std::vector<const char*> arguments, const char16_t* app = u"engine_test_data/app.so") {
        DayvaneEngineProperties properties{};
        properties.struct_size = sizeof(properties);
        properties.assets_path = u"engine_test_data/assets";
        properties.icu_data_path = u"engine_test_data/icudtl.dat";
        properties.app_library_path = app;
        properties.entrypoint_argc = static_cast<int>(arguments.size());
        properties.entrypoint_argv = arguments.empty() ? nullptr : arguments.data();
        properties.company_name = "com.quenmoor";
        properties.product_name = "dayvane";
        DayvaneEngineRef engine = DayvaneEngineCreate(&properties);
        if (engine) {
            DayvanePluginRegistrarRef registrar = DayvaneEngineGetPluginRegistrar(engine, "test");
            DayvanePluginRegistrarSetMessageHandler(registrar, "test/log", logHandler, &log);
            DayvanePluginRegistrarSetMessageHandler(registrar, "test/echo", echoHandler, nullptr);
        }
        return engine;
    }

    // Returns the first logged message with that method, or null. The pointer stays valid only
    // until log grows again.
    const LoggedMessage* find(const std::string& method) const {
        for (const LoggedMessage& message : log) {
            if (message.method == method) return &message;
        }
        return nullptr;
    }
    // Runs the event loop for up to 5 seconds, until a message with that method has been logged.
    bool waitFor(const std::string& method) {
        return QTest::qWaitFor([&] { return find(method) != nullptr; }, 5000);
    }
};

// An app library path that does not exist makes DayvaneEngineCreate return null and write a line
// to stderr that names the file.
TEST_F(EngineTest, MissingAppLibraryGivesNoEngineAndSaysWhy) {
    StderrCapture capture;
    EXPECT_EQ(createEngine({}, u"engine_test_data/missing.so"), nullptr);
    EXPECT_NE(capture.text().find("missing.so not found"), std::string::npos);
}

// The app's registration hook and then its main run only once the event loop turns, in that order.
// The hook sees the three arguments and the company and product names exactly as they were given.
TEST_F(EngineTest, HookRunsBeforeMainOnceTheLoopRunsWithTheHostsArgumentsAndNames) {
    DayvaneViewControllerRef controller =
        DayvaneViewControllerCreate(455, 768, createEngine({"a", "b", "gr\xC3\xBC\xC3\x9F"}));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(log.empty());  // nothing before the event loop turns
    ASSERT_TRUE(waitFor("main"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "hook");
    EXPECT_EQ(log[0].arguments["argv"], nlohmann::json({"a", "b", "gr\xC3\xBC\xC3\x9F"}));
    EXPECT_EQ(log[0].arguments["company"], "com.quenmoor");
    EXPECT_EQ(log[0].arguments["product"], "dayvane");
    EXPECT_EQ(log[1].method, "main");
    DayvaneViewControllerDestroy(controller);
}

TEST_F(EngineTest, FirstFrameIsRenderedWhileTheWindowIsHiddenAndReportedOnce) {
    QWidget window;
    window.resize(455, 768);
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(455, 768, createEngine({"root"}));
    ASSERT_NE(controller, nullptr);
    auto* view = static_cast<QWidget*>(DayvaneViewGetNativeWindow(DayvaneViewControllerGetView(controller)));
    view->setParent(&window);

    // Records what the next-frame callback saw: how many times it ran, whether the outer window
    // was visible, and the size of the app's root label (objectName testRoot) at that moment.
    struct Frame {
        int calls = 0;
        bool windowVisible = true;
        QSize rootSize;
        QWidget* window = nullptr;
    } frame;
    frame.window = &window;
    DayvaneEngineSetNextFrameCallback(
        DayvaneViewControllerGetEngine(controller),
        [](void* data) {
            auto* f = static_cast<Frame*>(data);
            ++f->calls;
            f->windowVisible = f->window->isVisible();
            if (auto* root = f->window->findChild<QWidget*>(QStringLiteral("testRoot"))) f->rootSize = root->size();
        },
        &frame);
    // Before the app's main has set a root view, a forced redraw produces no frame callback.
    DayvaneViewControllerForceRedraw(controller);  // no root yet: no frame
    EXPECT_EQ(frame.calls, 0);

    // The first frame comes while the window has never been shown, and the root already has the
    // controller's 455 by 768 size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.calls > 0; }, 5000));
    EXPECT_FALSE(frame.windowVisible);
    EXPECT_EQ(frame.rootSize, QSize(455, 768));  // laid out before anything was shown
    // A second forced redraw does not fire the callback again, because it fires only for the next
    // frame.
    DayvaneViewControllerForceRedraw(controller);
    QTest::qWait(20);
    EXPECT_EQ(frame.calls, 1);  // once

    // QPointer becomes null when its widget is deleted, so this shows that destroying the
    // controller deletes the app's root view.
    QPointer<QWidget> root = window.findChild<QWidget*>(QStringLiteral("testRoot"));
    DayvaneViewControllerDestroy(controller);
    EXPECT_TRUE(root.isNull());
}

// With the argument echo, the app sends ping to test/echo and to test/none and logs each answer
// under echo and none. The echo answer is a success whose payload is the echo handler's JSON text.
// The channel with no handler gives a failure reading no handler for channel.
TEST_F(EngineTest, ChannelsAnswerWithResultsOrErrors) {
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(100, 100, createEngine({"echo"}));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitFor("echo"));
    ASSERT_TRUE(waitFor("none"));
    const nlohmann::json echo = find("echo")->arguments;
    EXPECT_EQ(echo["success"], true);
    EXPECT_EQ(nlohmann::json::parse(echo["payload"].get<std::string>()),
              nlohmann::json({{"method", "ping"}, {"arguments", {{"n", 1}}}}));
    EXPECT_EQ(find("none")->arguments, nlohmann::json({{"success", false}, {"payload", "no handler for channel"}}));
    DayvaneViewControllerDestroy(controller);
}

// The error the app reports reaches stderr as its text plus one newline, and nothing else is
// written there.
TEST_F(EngineTest, UncaughtErrorsAreOneLineOnStandardError) {
    StderrCapture capture;
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(100, 100, createEngine({"error"}));
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(waitFor("main"));
    EXPECT_EQ(capture.text(), "Unhandled error: from the test app\n");
    DayvaneViewControllerDestroy(controller);
}

// The app's shutdown hook sets testAppStopped on the application. It is false while the app runs
// and true as soon as DayvaneViewControllerDestroy returns, so destruction has already run the
// hook.
TEST_F(EngineTest, DestroyingTheControllerStopsTheApp) {
    qApp->setProperty("testAppStopped", false);
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(100, 100, createEngine({"root"}));
    ASSERT_TRUE(waitFor("main"));
    EXPECT_FALSE(qApp->property("testAppStopped").toBool());
    DayvaneViewControllerDestroy(controller);
    EXPECT_TRUE(qApp->property("testAppStopped").toBool());
}

TEST_F(EngineTest, AnOlderHostWithoutNamesStillStartsTheApp) {
    DayvaneEngineProperties properties{};
    // struct_size ends at company_name, so the engine must treat company_name and every later
    // field as absent even though company_name is set. The hook therefore gets an empty company
    // and an empty argv.
    properties.struct_size = offsetof(DayvaneEngineProperties, company_name);
    properties.app_library_path = u"engine_test_data/app.so";
    properties.company_name = "not read";
    DayvaneEngineRef engine = DayvaneEngineCreate(&properties);
    ASSERT_NE(engine, nullptr);
    DayvanePluginRegistrarSetMessageHandler(DayvaneEngineGetPluginRegistrar(engine, "test"), "test/log", logHandler, &log);
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(100, 100, engine);
    ASSERT_TRUE(waitFor("hook"));
    EXPECT_EQ(find("hook")->arguments["company"], "");
    EXPECT_EQ(find("hook")->arguments["argv"], nlohmann::json::array());
    DayvaneViewControllerDestroy(controller);
}

// Destroying the controller before the loop turns means neither the hook nor main ever runs, even
// after 50 ms of event processing.
TEST_F(EngineTest, ControllerDestroyedBeforeTheLoopTurnsNeverStartsTheApp) {
    DayvaneViewControllerRef controller = DayvaneViewControllerCreate(100, 100, createEngine({}));
    DayvaneViewControllerDestroy(controller);
    QTest::qWait(50);
    EXPECT_TRUE(log.empty());
}

}  // namespace

}  // namespace dayvane
