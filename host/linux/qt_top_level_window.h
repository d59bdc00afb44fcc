// The host's top-level window on Linux: a thin owner of one Qt top-level widget (an X11 window),
// the counterpart of the Windows host's Win32Window with the same operations.
//
// It opens at the stored placement (exactly, in physical pixels) or at a default scaled by the
// monitor's scale factor, stays hidden until Reveal, follows the desktop's dark preference in the
// title bar, keeps one child (the engine's view) filling the client area and focused on
// activation, and saves its placement once moves and resizes have settled (X11 reports no end of
// a move: 0.5 s without another one) and when the native window is destroyed.
//
// Subclasses hook in through HandleMessage (every event of the top-level widget; return true to
// consume it), OnOpened (the last step of Open; its result is Open's) and OnClosing (the first
// step of Close).
//
// Owner: the entry point (stack object). Thread: the UI thread, with a QApplication.
#pragma once

#include "window_placement.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QEvent;

namespace dayvane {

class DesktopThemePreference;

class QtTopLevelWindow {
public:
    // The default seams: the per-user placement file and Qt's screens.
    QtTopLevelWindow();
    QtTopLevelWindow(std::unique_ptr<PlacementStore> store, std::unique_ptr<MonitorList> monitors);
    virtual ~QtTopLevelWindow();

    QtTopLevelWindow(const QtTopLevelWindow&) = delete;
    QtTopLevelWindow& operator=(const QtTopLevelWindow&) = delete;

    // Origin and size in logical units. Returns false when the native window cannot be made or
    // OnOpened fails; the window then stays hidden.
    bool Open(const QString& title, QPoint origin, QSize size);
    void Reveal();
    void SetQuitWhenClosed(bool quitWhenClosed);
    // Makes `content` the one child, filling the client area and focused.
    void EmbedContent(QWidget* content);
    // The client area in the widget's own units (device-independent pixels).
    QRect ClientRect() const;
    // Destroys the native window (saving the placement first); later calls only run OnClosing.
    void Close();
    // Ends the window for good, as its close button does without SetHideWhenClosed (quitting when
    // SetQuitWhenClosed is on); used for termination signals and the tray's Quit.
    void RequestClose();

    // On: the close button saves the placement and hides the window; the process and the content
    // live on, and Present brings the window back at that placement.
    void SetHideWhenClosed(bool hideWhenClosed);
    // On (before the first Reveal): Reveal leaves the window hidden until Present.
    void SetStartHidden(bool startHidden);
    // Shows the window (at its last placement when it was hidden), raises and activates it. Before
    // the first Reveal it only makes that Reveal show the window.
    void Present();
    bool IsShown() const;

    QWidget* NativeWindow() const { return _window; }

protected:
    virtual bool HandleMessage(QEvent* event);
    virtual bool OnOpened();
    virtual void OnClosing();

private:
    class Frame;
    friend class Frame;

    void ApplyTitleBarTheme();
    void SaveCurrentPlacement();
    void PlacementSettled();
    void DestroyedByUser();
    void HideKeepingPlacement();

    std::unique_ptr<PlacementStore> _store;
    std::unique_ptr<MonitorList> _monitors;
    QPointer<QWidget> _window;
    QPointer<QWidget> _dying;
    QPointer<QWidget> _content;
    QPointer<DesktopThemePreference> _theme;
    QTimer _settle;
    std::optional<QRect> _target;     // physical rectangle asked for at Open
    std::optional<QRect> _lastKnown;  // last rectangle saved or asked for
    bool _quitWhenClosed = false;
    bool _revealed = false;
    bool _hideWhenClosed = false;
    bool _startHidden = false;
    bool _firstFrameSeen = false;
    bool _endRequested = false;
};

}  // namespace dayvane
