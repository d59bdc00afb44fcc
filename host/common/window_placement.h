// Where the host's top-level window was left, and the rules for trusting a stored placement.
//
// Platform-neutral: the per-user store (the registry on Windows, a small file on Linux) and the
// list of attached monitors are narrow interfaces with one implementation per platform, chosen
// by the host; tests substitute fakes. Every decision is reported as one line on standard output,
// flushed at once.
//
// Thread: the host's UI thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace dayvane {

// The window's outer rectangle in physical pixels of the virtual desktop.
struct WindowPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// An attached display's current mode rectangle in physical pixels.
struct MonitorRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class MonitorList {
public:
    virtual ~MonitorList() = default;
    // The displays attached to the desktop whose current mode could be read.
    virtual std::vector<MonitorRect> AttachedMonitors() const = 0;
};

// The four stored values: left, top, width, height (width and height, not right and bottom).
struct StoredPlacement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class PlacementStore {
public:
    enum class ReadResult {
        kNoStore,  // nothing was ever saved (first start): no line is written
        kFailed,   // a value is missing or is not a 32-bit integer
        kOk,
    };
    virtual ~PlacementStore() = default;
    virtual ReadResult Read(StoredPlacement* out) = 0;
    // Returns false only when the store cannot be created or opened; failures to write single
    // values are not reported.
    virtual bool Write(const StoredPlacement& values) = 0;
};

// Size 200..10000 x 150..10000, centre within ±10000 and on an attached monitor (edges count).
bool PlacementIsValid(const WindowPlacement& placement, const MonitorList& monitors);
// True when a valid placement was read; `out` is filled in then.
bool LoadPlacement(WindowPlacement* out, PlacementStore& store, const MonitorList& monitors);
// Writes the placement when its size is within the rule.
void SavePlacement(const WindowPlacement& placement, PlacementStore& store);

}  // namespace dayvane
