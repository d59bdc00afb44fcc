/*
 * Lists the desktop's monitors by walking display devices from index 0 until EnumDisplayDevicesW
 * fails, keeping each attached device's current position and resolution.
 */
#include "display_monitor_list.h"

#include <windows.h>

namespace dayvane {

std::vector<MonitorRect> DisplayMonitorList::AttachedMonitors() const {
    std::vector<MonitorRect> monitors;
    for (DWORD index = 0;; ++index) {
        DISPLAY_DEVICEW device{};
        device.cb = sizeof(device);
        if (!::EnumDisplayDevicesW(nullptr, index, &device, 0)) break;
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0) continue;
        DEVMODEW mode{};
        mode.dmSize = sizeof(mode);
        if (!::EnumDisplaySettingsExW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, 0)) continue;
        // The position is relative to the primary display, so a monitor placed to its left has a
        // negative x.
        monitors.push_back(MonitorRect{mode.dmPosition.x, mode.dmPosition.y, static_cast<int32_t>(mode.dmPelsWidth),
                                       static_cast<int32_t>(mode.dmPelsHeight)});
    }
    return monitors;
}

}  // namespace dayvane
