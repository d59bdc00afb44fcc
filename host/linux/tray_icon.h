// The tray icon of a Dayvane that runs without its window: Qt's system tray (a StatusNotifierItem
// with a D-Bus menu where the desktop offers a StatusNotifierWatcher, else the XEmbed tray), with
// the menu "Open Dayvane" and "Quit". Activating the icon itself opens the window too.
//
// Where the desktop has no tray at all the icon stays hidden; running `dayvane` again still opens
// the window (single_instance.h).
//
// Owner: the entry point. Thread: the UI thread.
#pragma once

#include <QIcon>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace dayvane {

class TrayIcon {
public:
    TrayIcon(const QIcon& icon, std::function<void()> open, std::function<void()> quit);
    ~TrayIcon();

    void SetVisible(bool visible);

private:
    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icon;
};

}  // namespace dayvane
