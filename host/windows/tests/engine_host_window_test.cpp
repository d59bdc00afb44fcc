// The engine's window against the test engine, with real Wine windows.
#include "engine_host_window.h"

#include <gtest/gtest.h>

#include <string>

#include "registry_placement_store.h"
#include "test_engine_control.h"
#include "test_support.h"

namespace dayvane {

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The engine is reset before the base set-up, so counters, logs and a handled message left by an
// earlier test cannot leak into this one.
class EngineHostWindowTest : public test::WindowTest {
protected:
    // Tests may change the project, such as its entrypointArguments, before they construct a
    // window from it.
    EngineProject project = EngineProject::ForDataDirectory(L"data");

    void SetUp() override {
        DayvaneTestEngineReset();
        WindowTest::SetUp();
    }
};

// Open returns with the window still hidden and no frame rendered. Only pumping messages lets the
// engine render, and then the window shows, neither minimized nor maximized.
TEST_F(EngineHostWindowTest, StaysHiddenUntilTheFirstFrame) {
    EngineHostWindow window(project, &store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    EXPECT_EQ(DayvaneTestEngineFramesRendered(), 0);
    ASSERT_TRUE(test::PumpUntil([&] { return IsWindowVisible(window.GetHandle()) != FALSE; }));
    EXPECT_GE(DayvaneTestEngineFramesRendered(), 1);
    EXPECT_FALSE(IsIconic(window.GetHandle()));
    EXPECT_FALSE(IsZoomed(window.GetHandle()));
}

TEST_F(EngineHostWindowTest, RegistersThePluginsInOrderAndEmbedsTheView) {
    project.entrypointArguments = {"a", "b c"};
    EngineHostWindow window(project, &store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    // The three plugin registrars are requested in this fixed order, and their channels get
    // handlers in the same order. The argument list shows that "b c" stays one entry.
    EXPECT_STREQ(DayvaneTestEngineRegistrarsRequested(), "dayvane_notifier,dayvane_permission,dayvane_url_launcher");
    EXPECT_STREQ(DayvaneTestEngineChannelsHandled(), "dayvane/notifier,dayvane/permission,dayvane/url_launcher");
    EXPECT_STREQ(DayvaneTestEngineArguments(), "a,b c");

    const HWND view = window.GetContent();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view), window.GetHandle());
    // The zero size checks the view just after Open. The resize to 700 by 520 then checks that the
    // view still exactly fills the new client area.
    for (const SIZE size : {SIZE{0, 0}, SIZE{700, 520}}) {
        if (size.cx != 0) {
            SetWindowPos(window.GetHandle(), nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const RECT client = window.ClientRect();
        RECT viewRect{};
        GetClientRect(view, &viewRect);
        EXPECT_EQ(viewRect.right, client.right);
        EXPECT_EQ(viewRect.bottom, client.bottom);
    }
}

// Each message gets its own registry key, so a saved placement can be detected. When the engine
// claims the message, the host's own handling must not run: nothing is printed and the key is
// never created.
TEST_F(EngineHostWindowTest, AMessageTheEngineHandlesNeverReachesTheBaseHandler) {
    for (const UINT message : {static_cast<UINT>(WM_EXITSIZEMOVE), static_cast<UINT>(WM_DESTROY)}) {
        SCOPED_TRACE(message == WM_DESTROY ? "WM_DESTROY" : "WM_EXITSIZEMOVE");
        test::ScopedRegistryKey ownKey;
        RegistryPlacementStore ownStore(ownKey.subkey());
        // The reset inside the loop keeps the offered count limited to this round's window.
        DayvaneTestEngineReset();
        {
            EngineHostWindow window(project, &ownStore, &monitors);
            ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
            DayvaneTestEngineSetHandledMessage(message, 0);
            CaptureStdout();
            if (message == WM_DESTROY) {
                DestroyWindow(window.GetHandle());
            } else {
                SendMessageW(window.GetHandle(), message, 0, 0);
            }
            EXPECT_EQ(GetCapturedStdout(), "");
            EXPECT_FALSE(ownKey.Exists());
            EXPECT_GE(DayvaneTestEngineMessagesOffered(message), 1);
            // The handled message is cleared while the window is still alive, so that the teardown
            // at the end of the scope reaches the host as usual.
            DayvaneTestEngineSetHandledMessage(0, 0);
        }
    }
}

TEST_F(EngineHostWindowTest, AFontChangeReloadsTheEnginesFonts) {
    EngineHostWindow window(project, &store, &monitors);
    ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
    SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(DayvaneTestEngineFontReloads(), 1);
}

// When view creation fails, Open prints the error and returns false before any plugin registrar is
// requested.
TEST_F(EngineHostWindowTest, WithoutAViewOpenFailsAndNothingIsShown) {
    DayvaneTestEngineSetFailViewCreation(1);
    EngineHostWindow window(project, &store, &monitors);
    CaptureStderr();
    EXPECT_FALSE(window.Open(L"dayvane", 200, 200, 455, 768));
    EXPECT_EQ(GetCapturedStderr(), "Failed to create view controller.\n");
    // Nothing may show it later either: give a pending reveal the chance to run.
    EXPECT_FALSE(test::PumpUntil([&] { return IsWindowVisible(window.GetHandle()) != FALSE; }, 500));
    EXPECT_STREQ(DayvaneTestEngineRegistrarsRequested(), "");
}

// WM_CLOSE saves the placement, releases the single view controller and posts a quit message. The
// check after the scope shows that the destructor does not release the controller a second time.
TEST_F(EngineHostWindowTest, ClosingReleasesTheViewControllerOnce) {
    {
        EngineHostWindow window(project, &store, &monitors);
        ASSERT_TRUE(window.Open(L"dayvane", 200, 200, 455, 768));
        window.SetQuitWhenClosed(true);
        EXPECT_EQ(DayvaneTestEngineLiveViewControllers(), 1);
        CaptureStdout();
        SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
        const std::string lines = GetCapturedStdout();
        EXPECT_NE(lines.find("=== WINDOW SAVED TO REGISTRY === left=200 top=200 width=455 height=768\n"),
                  std::string::npos);
        EXPECT_EQ(DayvaneTestEngineLiveViewControllers(), 0);
        EXPECT_TRUE(test::TakeQuitMessage());
    }
    EXPECT_EQ(DayvaneTestEngineLiveViewControllers(), 0);
}

}  // namespace

}  // namespace dayvane
