#include "qt_monitor_list.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace dayvane {

std::vector<MonitorRect> QtMonitorList::AttachedMonitors() const {
    std::vector<MonitorRect> monitors;
    for (QScreen* screen : QGuiApplication::screens()) {
        // Qt keeps a screen's top-left corner in physical pixels and scales only its size.
        const QRect geometry = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        monitors.push_back(MonitorRect{geometry.x(), geometry.y(),
                                       static_cast<int32_t>(std::lround(geometry.width() * ratio)),
                                       static_cast<int32_t>(std::lround(geometry.height() * ratio))});
    }
    return monitors;
}

}  // namespace dayvane
