/*
 * Builds the tray icon and its two-item context menu, and routes "Open Dayvane", a click or a
 * double-click on the icon to `open` and "Quit" to `quit`; both callbacks are copied into the
 * connections.
 */
#include "tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace dayvane {

TrayIcon::TrayIcon(const QIcon& icon, std::function<void()> open, std::function<void()> quit)
    : _menu(std::make_unique<QMenu>()), _icon(std::make_unique<QSystemTrayIcon>(icon)) {
    _icon->setToolTip(QStringLiteral("Dayvane"));
    QAction* openAction = _menu->addAction(QStringLiteral("Open Dayvane"));
    QAction* quitAction = _menu->addAction(QStringLiteral("Quit"));
    QObject::connect(openAction, &QAction::triggered, _icon.get(), [open] { open(); });
    // From the event loop: quitting destroys the window, which may be what delivered the click.
    QObject::connect(quitAction, &QAction::triggered, _icon.get(), [quit] { quit(); }, Qt::QueuedConnection);
    QObject::connect(_icon.get(), &QSystemTrayIcon::activated, _icon.get(),
                     [open](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) open();
                     });
    _icon->setContextMenu(_menu.get());
}

TrayIcon::~TrayIcon() {
    // The icon is taken down first, while the menu it uses still exists.
    _icon->hide();
    _icon.reset();
}

void TrayIcon::SetVisible(bool visible) { _icon->setVisible(visible); }

}  // namespace dayvane
