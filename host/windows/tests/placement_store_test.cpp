// The placement rules against the real registry (a private key per test) and, for the monitor
// rule, a faked monitor list: the display cannot be given a second monitor under Wine.
#include "registry_placement_store.h"

#include <gtest/gtest.h>

#include <string>

#include "display_monitor_list.h"
#include "test_support.h"
#include "window_placement.h"

namespace dayvane {

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Each MonitorRect is x, y, width and height, so the left monitor spans x from -1920 to 0 and the
// primary spans 0 to 1920.
const test::FakeMonitorList kPrimaryOnly({MonitorRect{0, 0, 1920, 1080}});
const test::FakeMonitorList kLeftAndPrimary({MonitorRect{-1920, 0, 1920, 1080}, MonitorRect{0, 0, 1920, 1080}});

// The private key is never created here, so the load fails without printing a line. A key whose
// value is missing prints a failure line instead, as a later test shows.
TEST(RegistryPlacementStore, FirstStartReadsNothingAndWritesNoLine) {
    test::ScopedRegistryKey key;
    RegistryPlacementStore store(key.subkey());
    WindowPlacement placement;
    CaptureStdout();
    EXPECT_FALSE(LoadPlacement(&placement, store, kPrimaryOnly));
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(RegistryPlacementStore, NegativeLeftRoundTripsAndNeedsItsMonitor) {
    test::ScopedRegistryKey key;
    RegistryPlacementStore store(key.subkey());
    CaptureStdout();
    // The arguments are left, top, right and bottom, so width = -700 - (-1900) = 1200 and height =
    // 900 - 100 = 800.
    SavePlacement(WindowPlacement{-1900, 100, -700, 900}, store);
    EXPECT_EQ(GetCapturedStdout(), "=== WINDOW SAVED TO REGISTRY === left=-1900 top=100 width=1200 height=800\n");

    // Stored as REG_DWORD in two's-complement form.
    const auto raw = key.ReadDwords();
    ASSERT_TRUE(raw.has_value());
    // -1900 is stored as 2^32 - 1900 = 0xFFFFF894, and ReadDwords casts it back to signed.
    EXPECT_EQ(static_cast<uint32_t>(raw->left), 0xFFFFF894u);
    EXPECT_EQ(raw->width, 1200);
    EXPECT_EQ(raw->height, 800);

    WindowPlacement loaded;
    CaptureStdout();
    // The centre is (-1900 + 1200/2, 100 + 800/2) = (-1300, 500), which lies on the left monitor
    // (x -1920..0). So the load succeeds with both monitors attached.
    ASSERT_TRUE(LoadPlacement(&loaded, store, kLeftAndPrimary));
    EXPECT_EQ(GetCapturedStdout(), "=== WINDOW LOADED FROM REGISTRY === left=-1900 top=100 width=1200 height=800\n");
    EXPECT_EQ(loaded.left, -1900);
    EXPECT_EQ(loaded.top, 100);
    EXPECT_EQ(loaded.right, -700);
    EXPECT_EQ(loaded.bottom, 900);

    // The left monitor is gone: the centre (-1300, 500) lies on none.
    CaptureStdout();
    EXPECT_FALSE(LoadPlacement(&loaded, store, kPrimaryOnly));
    EXPECT_EQ(GetCapturedStdout(),
              "=== WINDOW VALIDATION FAILED === center (-1300,500) not on any monitor\n"
              "=== WINDOW LOAD REJECTED === position not valid on current display setup\n");
}

// Each case first saves a valid set, then damages one value. A value of the wrong registry type
// must fail exactly like an absent one, with the same line.
TEST(RegistryPlacementStore, ValuesOfTheWrongSizeOrMissingFailTheLoad) {
    struct Case {
        const char* name;
        void (*spoil)(const test::ScopedRegistryKey&);
    };
    const Case cases[] = {
        {"width written as REG_QWORD", [](const test::ScopedRegistryKey& k) { k.WriteQword(L"windowWidth", 800); }},
        {"left written as REG_QWORD", [](const test::ScopedRegistryKey& k) { k.WriteQword(L"windowLeft", 10); }},
        {"height missing",
         [](const test::ScopedRegistryKey& k) {
             ::RegDeleteKeyValueW(HKEY_CURRENT_USER, k.subkey().c_str(), L"windowHeight");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedRegistryKey key;
        RegistryPlacementStore store(key.subkey());
        CaptureStdout();
        SavePlacement(WindowPlacement{100, 100, 900, 700}, store);
        // This discards the save line, so the next capture holds only the load's output.
        GetCapturedStdout();
        c.spoil(key);
        WindowPlacement loaded;
        CaptureStdout();
        EXPECT_FALSE(LoadPlacement(&loaded, store, kPrimaryOnly));
        EXPECT_EQ(GetCapturedStdout(), "=== WINDOW LOAD FAILED === registry values missing\n");
    }
}

// The table pins the bounds: 200x150 and 10000x10000 are accepted, while one pixel less (199, 149)
// or one more (10001) is refused.
TEST(RegistryPlacementStore, SizeRuleOnSaveAndLoad) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        bool saved;
    };
    const Case cases[] = {
        {"smallest", 200, 150, true},
        {"width 199", 199, 400, false},
        {"height 149", 400, 149, false},
        {"199 x 149", 199, 149, false},
        {"largest", 10000, 10000, true},
        {"width 10001", 10001, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedRegistryKey key;
        RegistryPlacementStore store(key.subkey());
        CaptureStdout();
        // The frame starts at (10, 20), so its width and height equal the case values exactly.
        SavePlacement(WindowPlacement{10, 20, 10 + c.width, 20 + c.height}, store);
        const std::string line = GetCapturedStdout();
        if (c.saved) {
            EXPECT_EQ(line, "=== WINDOW SAVED TO REGISTRY === left=10 top=20 width=" + std::to_string(c.width) +
                                " height=" + std::to_string(c.height) + "\n");
            EXPECT_TRUE(key.ReadDwords().has_value());
        } else {
            EXPECT_EQ(line, "=== WINDOW NOT SAVED === invalid size " + std::to_string(c.width) + "x" +
                                std::to_string(c.height) + "\n");
            // A refused save writes nothing at all, not even the key.
            EXPECT_FALSE(key.Exists());
        }
    }

    // Refused on load too, should such a size be written by hand.
    test::ScopedRegistryKey key;
    // These values are written directly, bypassing SavePlacement's check, so only the load's
    // validation can refuse the size. It prints the size failure before the general reject line.
    key.WriteDword(L"windowLeft", 10);
    key.WriteDword(L"windowTop", 20);
    key.WriteDword(L"windowWidth", 199);
    key.WriteDword(L"windowHeight", 149);
    RegistryPlacementStore store(key.subkey());
    WindowPlacement loaded;
    CaptureStdout();
    EXPECT_FALSE(LoadPlacement(&loaded, store, kPrimaryOnly));
    EXPECT_EQ(GetCapturedStdout(),
              "=== WINDOW VALIDATION FAILED === size 199x149 out of range\n"
              "=== WINDOW LOAD REJECTED === position not valid on current display setup\n");
}

TEST(RegistryPlacementStore, RefusedSaveKeepsTheEarlierPlacement) {
    test::ScopedRegistryKey key;
    RegistryPlacementStore store(key.subkey());
    CaptureStdout();
    SavePlacement(WindowPlacement{100, 100, 600, 500}, store);
    // A minimised window's frame is tiny.
    SavePlacement(WindowPlacement{-32000, -32000, -31840, -31972}, store);
    EXPECT_EQ(GetCapturedStdout(),
              "=== WINDOW SAVED TO REGISTRY === left=100 top=100 width=500 height=400\n"
              "=== WINDOW NOT SAVED === invalid size 160x28\n");
    // The first save's 500x400 at (100, 100) must survive the refused second save.
    const auto raw = key.ReadDwords();
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->left, 100);
    EXPECT_EQ(raw->width, 500);
}

// This uses the real display rather than a fake list, so only relative positions on the first
// monitor are checked.
TEST(DisplayMonitorList, ReportsTheAttachedDisplay) {
    const std::vector<MonitorRect> monitors = DisplayMonitorList().AttachedMonitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_GT(monitors.front().width, 0);
    EXPECT_GT(monitors.front().height, 0);

    // A window in the display's middle is valid on the real list; one far off it is not.
    const MonitorRect& m = monitors.front();
    const int32_t cx = m.x + m.width / 2;
    const int32_t cy = m.y + m.height / 2;
    CaptureStdout();
    // A 300x200 frame centred on the monitor's middle passes and prints nothing. Only the failing
    // check below writes a line.
    EXPECT_TRUE(PlacementIsValid(WindowPlacement{cx - 150, cy - 100, cx + 150, cy + 100}, DisplayMonitorList()));
    EXPECT_FALSE(PlacementIsValid(WindowPlacement{9000, 9000, 9400, 9300}, DisplayMonitorList()));
    // The far frame's centre is ((9000+9400)/2, (9000+9300)/2) = (9200, 9150).
    EXPECT_EQ(GetCapturedStdout(), "=== WINDOW VALIDATION FAILED === center (9200,9150) not on any monitor\n");
}

}  // namespace

}  // namespace dayvane
