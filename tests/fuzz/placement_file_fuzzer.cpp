// The Linux placement file, which the user may edit by hand, and the rules that judge what it
// holds.
//
// Properties: Read never crashes whatever the file holds; values it accepts are written back by
// Write and read again unchanged; LoadPlacement judges any accepted values (extreme ones
// included) without undefined behaviour and, when it accepts them, hands back exactly the
// stored rectangle.
#include "file_placement_store.h"
#include "fuzz_support.h"
#include "window_placement.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace dayvane {

namespace {

class TwoMonitors : public MonitorList {
public:
    std::vector<MonitorRect> AttachedMonitors() const override {
        return {{0, 0, 1920, 1080}, {-1920, -400, 1920, 1200}};
    }
};

QTemporaryDir* folder = nullptr;

}  // namespace

}  // namespace dayvane

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dayvane;
    folder = new QTemporaryDir;
    // The placement lines are not what is being tested.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    const QString path = folder->filePath(QStringLiteral("window-placement"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(fuzz::Bytes(data, size));
    }
    FilePlacementStore store(path);
    StoredPlacement values;
    if (store.Read(&values) != PlacementStore::ReadResult::kOk) return 0;

    WindowPlacement placement;
    if (LoadPlacement(&placement, store, TwoMonitors())) {
        fuzz::Check(placement.left == values.left && placement.top == values.top, "loaded corner is the stored one");
        fuzz::Check(static_cast<int64_t>(placement.right) - placement.left == values.width &&
                        static_cast<int64_t>(placement.bottom) - placement.top == values.height,
                    "loaded size is the stored one");
    }

    fuzz::Check(store.Write(values), "the file can be rewritten");
    StoredPlacement again;
    fuzz::Check(store.Read(&again) == PlacementStore::ReadResult::kOk, "a written file reads back");
    fuzz::Check(again.left == values.left && again.top == values.top && again.width == values.width &&
                    again.height == values.height,
                "written values read back unchanged");
    return 0;
}
