// The displays attached to the desktop, as EnumDisplayDevicesW and EnumDisplaySettingsExW report
// them: each attached device's current mode rectangle in physical pixels.
//
// Thread: any. Devices that are not attached, or whose mode cannot be read, are left out.
#pragma once

#include "window_placement.h"

namespace dayvane {

class DisplayMonitorList : public MonitorList {
public:
    std::vector<MonitorRect> AttachedMonitors() const override;
};

}  // namespace dayvane
