#include "window_placement.h"

#include <cstdio>

namespace {

constexpr int32_t kMinWidth = 200;
constexpr int32_t kMinHeight = 150;
constexpr int32_t kMaxExtent = 10000;
constexpr int64_t kMaxCentre = 10000;

// Width and height in 32-bit arithmetic, as the rectangle's owner computes them.
int32_t Width(const WindowPlacement& p) { return static_cast<int32_t>(static_cast<uint32_t>(p.right) - static_cast<uint32_t>(p.left)); }
int32_t Height(const WindowPlacement& p) { return static_cast<int32_t>(static_cast<uint32_t>(p.bottom) - static_cast<uint32_t>(p.top)); }

bool SizeIsValid(int32_t width, int32_t height) {
    return width >= kMinWidth && height >= kMinHeight && width <= kMaxExtent && height <= kMaxExtent;
}

void Line(const char* format, int32_t a, int32_t b) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

}  // namespace

bool PlacementIsValid(const WindowPlacement& placement, const MonitorList& monitors) {
    const int32_t width = Width(placement);
    const int32_t height = Height(placement);
    if (!SizeIsValid(width, height)) {
        Line("=== WINDOW VALIDATION FAILED === size %dx%d out of range\n", width, height);
        return false;
    }
    // In 64 bits: a hand-edited left or top near the 32-bit limits plus half the size does not
    // fit in 32. Within the centre bounds the values fit in 32 bits again.
    const int64_t cx = static_cast<int64_t>(placement.left) + width / 2;
    const int64_t cy = static_cast<int64_t>(placement.top) + height / 2;
    if (cx < -kMaxCentre || cx > kMaxCentre || cy < -kMaxCentre || cy > kMaxCentre) {
        std::printf("=== WINDOW VALIDATION FAILED === position (%lld,%lld) out of range\n", static_cast<long long>(cx),
                    static_cast<long long>(cy));
        std::fflush(stdout);
        return false;
    }
    for (const MonitorRect& m : monitors.AttachedMonitors()) {
        const int64_t right = static_cast<int64_t>(m.x) + m.width;
        const int64_t bottom = static_cast<int64_t>(m.y) + m.height;
        if (m.x <= cx && cx <= right && m.y <= cy && cy <= bottom) return true;
    }
    Line("=== WINDOW VALIDATION FAILED === center (%d,%d) not on any monitor\n", static_cast<int32_t>(cx),
         static_cast<int32_t>(cy));
    return false;
}

bool LoadPlacement(WindowPlacement* out, PlacementStore& store, const MonitorList& monitors) {
    StoredPlacement values;
    switch (store.Read(&values)) {
        case PlacementStore::ReadResult::kNoStore:
            return false;
        case PlacementStore::ReadResult::kFailed:
            std::printf("=== WINDOW LOAD FAILED === registry values missing\n");
            std::fflush(stdout);
            return false;
        case PlacementStore::ReadResult::kOk:
            break;
    }
    WindowPlacement placement;
    placement.left = values.left;
    placement.top = values.top;
    placement.right = static_cast<int32_t>(static_cast<uint32_t>(values.left) + static_cast<uint32_t>(values.width));
    placement.bottom = static_cast<int32_t>(static_cast<uint32_t>(values.top) + static_cast<uint32_t>(values.height));
    if (!PlacementIsValid(placement, monitors)) {
        std::printf("=== WINDOW LOAD REJECTED === position not valid on current display setup\n");
        std::fflush(stdout);
        return false;
    }
    std::printf("=== WINDOW LOADED FROM REGISTRY === left=%d top=%d width=%d height=%d\n", values.left,
                values.top, values.width, values.height);
    std::fflush(stdout);
    *out = placement;
    return true;
}

void SavePlacement(const WindowPlacement& placement, PlacementStore& store) {
    const int32_t width = Width(placement);
    const int32_t height = Height(placement);
    if (!SizeIsValid(width, height)) {
        Line("=== WINDOW NOT SAVED === invalid size %dx%d\n", width, height);
        return;
    }
    StoredPlacement values{placement.left, placement.top, width, height};
    if (!store.Write(values)) return;
    std::printf("=== WINDOW SAVED TO REGISTRY === left=%d top=%d width=%d height=%d\n", placement.left,
                placement.top, width, height);
    std::fflush(stdout);
}
