/*
 * Checks, loads and saves the host window's outer rectangle through the store and monitor
 * interfaces. Loading reads left, top, width and height, rebuilds right and bottom, and accepts
 * the result only if PlacementIsValid passes. Validation checks the size range, then that the
 * centre lies within fixed bounds, then that it lies on an attached monitor. Saving applies only
 * the size rule before writing. Each rejection and each success writes one line through writeLine.
 */
#include "window_placement.h"

#include "log_sink.h"

#include <string>

namespace dayvane {

namespace {

constexpr int32_t kMinWidth = 200;
constexpr int32_t kMinHeight = 150;
constexpr int32_t kMaxExtent = 10000;
// 64-bit so that it compares directly with the 64-bit centre.
constexpr int64_t kMaxCentre = 10000;

// Width and height in 32-bit arithmetic, as the rectangle's owner computes them.
int32_t Width(const WindowPlacement& p) { return static_cast<int32_t>(static_cast<uint32_t>(p.right) - static_cast<uint32_t>(p.left)); }
// Unsigned subtraction wraps instead of overflowing, so a hand-edited rectangle such as left=100,
// right=50 gives -50 and fails the size check.
int32_t Height(const WindowPlacement& p) { return static_cast<int32_t>(static_cast<uint32_t>(p.bottom) - static_cast<uint32_t>(p.top)); }

bool SizeIsValid(int32_t width, int32_t height) {
    return width >= kMinWidth && height >= kMinHeight && width <= kMaxExtent && height <= kMaxExtent;
}

// "left=L top=T width=W height=H", as the lines of a load and a save give the stored values.
std::string Geometry(const StoredPlacement& values) {
    return "left=" + std::to_string(values.left) + " top=" + std::to_string(values.top) +
           " width=" + std::to_string(values.width) + " height=" + std::to_string(values.height);
}

}  // namespace

bool PlacementIsValid(const WindowPlacement& placement, const MonitorList& monitors) {
    // The checks run in order (size, centre bounds, monitors), and the first failure is logged and
    // ends the check.
    const int32_t width = Width(placement);
    const int32_t height = Height(placement);
    if (!SizeIsValid(width, height)) {
        writeLine("=== WINDOW VALIDATION FAILED === size " + std::to_string(width) + "x" + std::to_string(height) +
                  " out of range");
        return false;
    }
    // In 64 bits: a hand-edited left or top near the 32-bit limits plus half the size does not
    // fit in 32. Within the centre bounds the values fit in 32 bits again.
    const int64_t cx = static_cast<int64_t>(placement.left) + width / 2;
    // E.g. left=-100, width=800 gives cx=300; integer halving drops the odd pixel.
    const int64_t cy = static_cast<int64_t>(placement.top) + height / 2;
    if (cx < -kMaxCentre || cx > kMaxCentre || cy < -kMaxCentre || cy > kMaxCentre) {
        writeLine("=== WINDOW VALIDATION FAILED === position (" + std::to_string(cx) + "," + std::to_string(cy) +
                  ") out of range");
        return false;
    }
    // An empty monitor list rejects every placement.
    for (const MonitorRect& m : monitors.AttachedMonitors()) {
        const int64_t right = static_cast<int64_t>(m.x) + m.width;
        const int64_t bottom = static_cast<int64_t>(m.y) + m.height;
        // Edges are inclusive: on a monitor at x=0 with width 1920, cx=1920 still counts.
        if (m.x <= cx && cx <= right && m.y <= cy && cy <= bottom) return true;
    }
    // The casts are exact here, since the centre bounds already passed.
    writeLine("=== WINDOW VALIDATION FAILED === center (" + std::to_string(static_cast<int32_t>(cx)) + "," +
              std::to_string(static_cast<int32_t>(cy)) + ") not on any monitor");
    return false;
}

bool LoadPlacement(WindowPlacement* out, PlacementStore& store, const MonitorList& monitors) {
    StoredPlacement values;
    // kNoStore returns without a line, so a first start leaves no trace.
    switch (store.Read(&values)) {
        case PlacementStore::ReadResult::kNoStore:
            return false;
        case PlacementStore::ReadResult::kFailed:
            writeLine("=== WINDOW LOAD FAILED === registry values missing");
            return false;
        case PlacementStore::ReadResult::kOk:
            break;
    }
    WindowPlacement placement;
    placement.left = values.left;
    placement.top = values.top;
    // Unsigned addition wraps, so Width() recovers the stored width exactly and any bad width is
    // caught by the size rule.
    placement.right = static_cast<int32_t>(static_cast<uint32_t>(values.left) + static_cast<uint32_t>(values.width));
    placement.bottom = static_cast<int32_t>(static_cast<uint32_t>(values.top) + static_cast<uint32_t>(values.height));
    if (!PlacementIsValid(placement, monitors)) {
        writeLine("=== WINDOW LOAD REJECTED === position not valid on current display setup");
        return false;
    }
    writeLine("=== WINDOW LOADED FROM REGISTRY === " + Geometry(values));
    *out = placement;
    return true;
}

void SavePlacement(const WindowPlacement& placement, PlacementStore& store) {
    const int32_t width = Width(placement);
    const int32_t height = Height(placement);
    // Only the size is checked, so a window off every monitor is still saved and is then rejected
    // on the next load.
    if (!SizeIsValid(width, height)) {
        writeLine("=== WINDOW NOT SAVED === invalid size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    StoredPlacement values{placement.left, placement.top, width, height};
    // A failed Write writes no line here.
    if (!store.Write(values)) return;
    writeLine("=== WINDOW SAVED TO REGISTRY === " + Geometry(values));
}

}  // namespace dayvane
