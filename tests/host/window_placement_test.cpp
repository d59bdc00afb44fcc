// The placement rules on their own: a fake store and a fake monitor list.
#include "window_placement.h"

#include "capture_stdout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dayvane {

namespace {

// Hands back whatever rectangles the test put in `monitors`, so each case picks the display setup
// that LoadPlacement checks against.
class FakeMonitors : public MonitorList {
public:
    std::vector<MonitorRect> monitors;
    std::vector<MonitorRect> AttachedMonitors() const override { return monitors; }
};

// Read fills `*out` from `stored` only when `result` is kOk, so kNoStore and kFailed leave the
// caller's values untouched. Write always succeeds and records what it got in `written`, so an
// empty `written` means SavePlacement never wrote.
class FakeStore : public PlacementStore {
public:
    // The default kNoStore is a store with nothing in it; the test of the silent case below relies
    // on this default.
    ReadResult result = ReadResult::kNoStore;
    StoredPlacement stored;
    std::optional<StoredPlacement> written;
    ReadResult Read(StoredPlacement* out) override {
        if (result == ReadResult::kOk) *out = stored;
        return result;
    }
    bool Write(const StoredPlacement& values) override {
        written = values;
        return true;
    }
};

// Joins the captured lines with a '\n' after each, to match expected strings that end every line
// with '\n'. When nothing was captured it gives "" rather than "\n". Calling lines() also empties
// the capture.
std::string text(test::StdoutCapture& capture) {
    const QStringList lines = capture.lines();
    return lines.isEmpty() ? std::string() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

// kMain spans x 0 to 1920 and y 0 to 1080; kLeft sits directly to its left, x -1920 to 0.
const MonitorRect kMain{0, 0, 1920, 1080};
const MonitorRect kLeft{-1920, 0, 1920, 1080};

// `stored` is given as left, top, width and height; `loaded` is the expected return, and `lines`
// is the exact expected standard output.
struct LoadCase {
    const char* name;
    StoredPlacement stored;
    std::vector<MonitorRect> monitors;
    bool loaded;
    std::string lines;
};

// The expected lines pin down the rules. Width must be 200 to 10000 and height 150 to 10000. The
// centre is left + width/2 and top + height/2 in integer division: 1770+301/2 = 1920, which lies
// on the right edge and counts, while 1770+302/2 = 1921 does not. The centre must be within 10000,
// and the left itself is not checked (-4000 is kept). INT32_MAX+5000 = 2147488647 shows the centre
// is computed without 32-bit wrap.
TEST(WindowPlacement, LoadAcceptsOrRejectsStoredValues) {
    const LoadCase cases[] = {
        {"smallest size kept", {100, 100, 200, 150}, {kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=100 top=100 width=200 height=150\n"},
        {"width 199 refused", {100, 100, 199, 150}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === size 199x150 out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"height 149 refused", {100, 100, 200, 149}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === size 200x149 out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"10000 kept", {-4000, -4000, 10000, 10000}, {MonitorRect{0, 0, 3000, 3000}}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=-4000 top=-4000 width=10000 height=10000\n"},
        {"10001 refused", {0, 0, 10001, 500}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === size 10001x500 out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"centre on the right edge counts", {1620, 100, 600, 400}, {kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=1620 top=100 width=600 height=400\n"},
        {"centre on the bottom edge counts", {100, 880, 600, 400}, {kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=100 top=880 width=600 height=400\n"},
        {"centre one past the right edge", {1621, 100, 600, 400}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === center (1921,300) not on any monitor\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"left -1900 on a monitor at -1920", {-1900, 100, 1200, 800}, {kLeft, kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=-1900 top=100 width=1200 height=800\n"},
        {"left -1900 once that monitor is gone", {-1900, 100, 1200, 800}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === center (-1300,500) not on any monitor\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"centre beyond 10000", {10500, 0, 400, 300}, {MonitorRect{0, 0, 20000, 2000}}, false,
         "=== WINDOW VALIDATION FAILED === position (10700,150) out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"width 301 has the centre of width 300", {1770, 100, 301, 400}, {kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=1770 top=100 width=301 height=400\n"},
        {"width 300 from the same left", {1770, 100, 300, 400}, {kMain}, true,
         "=== WINDOW LOADED FROM REGISTRY === left=1770 top=100 width=300 height=400\n"},
        // Hand-edited extremes: the centre lies beyond 32 bits and must not wrap onto a monitor.
        {"left at the 32-bit maximum", {INT32_MAX, 100, 10000, 400}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === position (2147488647,300) out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"top at the 32-bit maximum", {100, INT32_MAX, 400, 10000}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === position (300,2147488647) out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"left and top at the 32-bit minimum", {INT32_MIN, INT32_MIN, 10000, 10000}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === position (-2147478648,-2147478648) out of range\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
        {"width 302 moves the centre off", {1770, 100, 302, 400}, {kMain}, false,
         "=== WINDOW VALIDATION FAILED === center (1921,300) not on any monitor\n"
         "=== WINDOW LOAD REJECTED === position not valid on current display setup\n"},
    };
    // Each case gets a new store, monitor list, placement and capture, so no state or output
    // carries over; SCOPED_TRACE names the failing case.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        store.result = PlacementStore::ReadResult::kOk;
        store.stored = c.stored;
        FakeMonitors monitors;
        monitors.monitors = c.monitors;
        WindowPlacement placement{};
        // Made just before the call, so only what LoadPlacement writes is compared.
        test::StdoutCapture capture;
        const bool loaded = LoadPlacement(&placement, store, monitors);
        EXPECT_EQ(text(capture), c.lines);
        EXPECT_EQ(loaded, c.loaded);
        // On success the placement holds edges, so right - left must give back the stored width
        // and bottom - top the stored height.
        if (loaded) {
            EXPECT_EQ(placement.left, c.stored.left);
            EXPECT_EQ(placement.top, c.stored.top);
            EXPECT_EQ(placement.right - placement.left, c.stored.width);
            EXPECT_EQ(placement.bottom - placement.top, c.stored.height);
        }
    }
}

// A default FakeStore answers kNoStore, which must fail without a line. kFailed must fail with
// exactly one line. The same placement is reused because neither read fills it.
TEST(WindowPlacement, NothingStoredWritesNoLineAndAFailedReadWritesOne) {
    FakeMonitors monitors;
    monitors.monitors = {kMain};
    WindowPlacement placement{};
    {
        FakeStore store;
        test::StdoutCapture capture;
        EXPECT_FALSE(LoadPlacement(&placement, store, monitors));
        EXPECT_EQ(text(capture), "");
    }
    {
        FakeStore store;
        store.result = PlacementStore::ReadResult::kFailed;
        test::StdoutCapture capture;
        EXPECT_FALSE(LoadPlacement(&placement, store, monitors));
        EXPECT_EQ(text(capture), "=== WINDOW LOAD FAILED === registry values missing\n");
    }
}

// Here `placement` is left, top, right and bottom edges, while the store receives width and
// height.
struct SaveCase {
    const char* name;
    WindowPlacement placement;
    bool saved;
    std::string line;
};

// No monitor list is passed, so only the size rule applies: a frame at left -30000, off every
// monitor, is still saved, while the minimised frame is refused for its 160x28 size.
TEST(WindowPlacement, SaveKeepsTheSizeRuleOnly) {
    const SaveCase cases[] = {
        {"smallest size", {10, 20, 210, 170}, true, "=== WINDOW SAVED TO REGISTRY === left=10 top=20 width=200 height=150\n"},
        {"width 199", {10, 20, 209, 170}, false, "=== WINDOW NOT SAVED === invalid size 199x150\n"},
        {"height 149", {10, 20, 210, 169}, false, "=== WINDOW NOT SAVED === invalid size 200x149\n"},
        {"10000 square", {0, 0, 10000, 10000}, true,
         "=== WINDOW SAVED TO REGISTRY === left=0 top=0 width=10000 height=10000\n"},
        {"10001 wide", {0, 0, 10001, 500}, false, "=== WINDOW NOT SAVED === invalid size 10001x500\n"},
        {"negative left, off every monitor", {-30000, 5, -29500, 405}, true,
         "=== WINDOW SAVED TO REGISTRY === left=-30000 top=5 width=500 height=400\n"},
        {"minimised frame", {-32000, -32000, -31840, -31972}, false, "=== WINDOW NOT SAVED === invalid size 160x28\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        test::StdoutCapture capture;
        // The return value is not checked; `store.written` alone shows whether a write happened.
        SavePlacement(c.placement, store);
        EXPECT_EQ(text(capture), c.line);
        EXPECT_EQ(store.written.has_value(), c.saved);
        if (c.saved) {
            EXPECT_EQ(store.written->left, c.placement.left);
            // Width is right - left: {10, 20, 210, 170} is written as width 200.
            EXPECT_EQ(store.written->width, c.placement.right - c.placement.left);
        }
    }
}

}  // namespace

}  // namespace dayvane
