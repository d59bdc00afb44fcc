// The attached screens as Qt sees them, in physical pixels of the virtual desktop.
//
// Thread: the UI thread, with a QGuiApplication. Failure: none; no screens gives an empty list.
#pragma once

#include "window_placement.h"

namespace dayvane {

class QtMonitorList : public MonitorList {
public:
    std::vector<MonitorRect> AttachedMonitors() const override;
};

}  // namespace dayvane
