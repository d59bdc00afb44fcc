#include "qt_top_level_window.h"

#include "dayvane/engine.h"
#include "desktop_theme_preference.h"
#include "file_placement_store.h"
#include "qt_monitor_list.h"
#include "x11_native_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace dayvane {

// The native top-level widget; every event goes to the owner's HandleMessage first.
class QtTopLevelWindow::Frame : public QWidget {
public:
    explicit Frame(QtTopLevelWindow* owner) : _owner(owner) {}
    void Detach() { _owner = nullptr; }

protected:
    bool event(QEvent* event) override {
        if (_owner && _owner->HandleMessage(event)) return true;
        return QWidget::event(event);
    }

private:
    QtTopLevelWindow* _owner;
};

namespace {

constexpr int kSettleMilliseconds = 500;

// A logical length that Qt maps to `physical` at `ratio` (Qt rounds), or the nearest one.
int LogicalLength(int physical, qreal ratio) {
    const double exact = physical / ratio;
    for (int candidate : {static_cast<int>(std::floor(exact)), static_cast<int>(std::ceil(exact))}) {
        if (std::lround(candidate * ratio) == physical) return candidate;
    }
    return static_cast<int>(std::lround(exact));
}

QScreen* ScreenNearest(QPoint point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    long best = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const long dx = point.x() < g.left() ? g.left() - point.x() : (point.x() > g.right() ? point.x() - g.right() : 0);
        const long dy = point.y() < g.top() ? g.top() - point.y() : (point.y() > g.bottom() ? point.y() - g.bottom() : 0);
        const long distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) best = distance, nearest = screen;
    }
    return nearest;
}

// The program's icon from its resources. Read as PNG without looking at the content first: that
// probe would load every image-format plugin installed before the built-in PNG reader is asked.
QIcon WindowIcon() {
    QImageReader reader(QStringLiteral(":/dayvane/dayvane.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace

QtTopLevelWindow::QtTopLevelWindow()
    : QtTopLevelWindow(std::make_unique<FilePlacementStore>(FilePlacementStore::DefaultPath()),
                       std::make_unique<QtMonitorList>()) {}

QtTopLevelWindow::QtTopLevelWindow(std::unique_ptr<PlacementStore> store, std::unique_ptr<MonitorList> monitors)
    : _store(std::move(store)), _monitors(std::move(monitors)) {
    _settle.setSingleShot(true);
    _settle.setInterval(kSettleMilliseconds);
    QObject::connect(&_settle, &QTimer::timeout, [this] { PlacementSettled(); });
}

QtTopLevelWindow::~QtTopLevelWindow() {
    Close();
    delete _dying.data();
    delete _theme.data();
}

bool QtTopLevelWindow::Open(const QString& title, QPoint origin, QSize size) {
    Close();

    QRect physical;
    WindowPlacement stored;
    if (LoadPlacement(&stored, *_store, *_monitors)) {
        physical = QRect(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
    } else {
        QScreen* screen = ScreenNearest(origin);
        const double scale = DayvaneGetDpiForMonitor(screen) / 96.0;
        physical = QRect(static_cast<int32_t>(origin.x() * scale), static_cast<int32_t>(origin.y() * scale),
                         static_cast<int32_t>(size.width() * scale), static_cast<int32_t>(size.height() * scale));
    }

    auto* frame = new Frame(this);
    _window = frame;
    frame->setWindowTitle(title);
    frame->setWindowIcon(WindowIcon());
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt places the window in its own units; X11 is then told the exact physical rectangle.
    // The stored corner is the frame's, so the position is given the way move() takes it (frame
    // included): Qt then asks the window manager for north-west gravity, which puts the frame's
    // corner where asked. setGeometry would ask for static gravity, which puts the client area
    // there instead, and the frame would creep by its decoration at every start.
    QScreen* screen = ScreenNearest(physical.topLeft());
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint screenOrigin = screen ? screen->geometry().topLeft() : QPoint();
    frame->resize(LogicalLength(physical.width(), ratio), LogicalLength(physical.height(), ratio));
    frame->move(screenOrigin.x() + LogicalLength(physical.x() - screenOrigin.x(), ratio),
                screenOrigin.y() + LogicalLength(physical.y() - screenOrigin.y(), ratio));
    if (!frame->winId()) return false;
    x11::SetPhysicalFrameRect(frame, physical);
    _target = physical;
    _lastKnown = physical;

    if (!_theme) {
        _theme = new DesktopThemePreference;
        QObject::connect(_theme, &DesktopThemePreference::changed, [this] { ApplyTitleBarTheme(); });
    }
    ApplyTitleBarTheme();
    return OnOpened();
}

void QtTopLevelWindow::Reveal() {
    if (!_window) return;
    _firstFrameSeen = true;
    if (_startHidden) return;
    _window->showNormal();
    // Showing may reapply Qt's rounded geometry; the physical rectangle asked for wins.
    if (_target) x11::SetPhysicalFrameRect(_window, *_target);
    _target.reset();
    _revealed = true;
}

void QtTopLevelWindow::SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }

void QtTopLevelWindow::EmbedContent(QWidget* content) {
    _content = content;
    if (!_window || !content) return;
    content->setParent(_window);
    content->setGeometry(_window->rect());
    content->show();
    content->setFocus();
}

QRect QtTopLevelWindow::ClientRect() const { return _window ? _window->rect() : QRect(); }

void QtTopLevelWindow::Close() {
    OnClosing();
    if (!_window) return;
    _settle.stop();
    SaveCurrentPlacement();
    Frame* frame = static_cast<Frame*>(_window.data());
    _window.clear();
    frame->Detach();
    frame->hide();
    // Close may run inside the frame's own event handler; delete it from the event loop (or in
    // the destructor when the loop has ended).
    _dying = frame;
    frame->deleteLater();
}

void QtTopLevelWindow::SetHideWhenClosed(bool hideWhenClosed) { _hideWhenClosed = hideWhenClosed; }

void QtTopLevelWindow::SetStartHidden(bool startHidden) { _startHidden = startHidden; }

bool QtTopLevelWindow::IsShown() const { return _window && _window->isVisible(); }

void QtTopLevelWindow::Present() {
    if (!_window) return;
    _startHidden = false;
    // Before the first frame: the coming Reveal shows the window.
    if (!_firstFrameSeen) return;
    if (!_window->isVisible()) {
        _window->showNormal();
        if (_target) x11::SetPhysicalFrameRect(_window, *_target);
        _target.reset();
        _revealed = true;
    } else if (_window->isMinimized()) {
        _window->showNormal();
    }
    _window->raise();
    _window->activateWindow();
}

void QtTopLevelWindow::HideKeepingPlacement() {
    _settle.stop();
    SaveCurrentPlacement();
    // Shown again exactly where it was.
    _target = _lastKnown;
    _window->hide();
}

void QtTopLevelWindow::RequestClose() {
    _endRequested = true;
    if (_window && !_window->isVisible()) {
        // Hidden: closing it would not reach the close handler.
        DestroyedByUser();
    } else if (_window) {
        _window->close();
    } else if (_quitWhenClosed) {
        QCoreApplication::quit();
    }
}

bool QtTopLevelWindow::HandleMessage(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (_content && _window) _content->setGeometry(_window->rect());
            if (_revealed) _settle.start();
            return false;
        case QEvent::Move:
            if (_revealed) _settle.start();
            return false;
        case QEvent::WindowActivate:
            // The first activation focuses the content; later ones leave the focus where the user
            // put it (for example inside an open dialog).
            if (_content && !(_window && _window->focusWidget() && _content->isAncestorOf(_window->focusWidget())))
                _content->setFocus();
            return false;
        case QEvent::Close:
            if (_hideWhenClosed && !_endRequested) {
                // Ignored, so Qt neither closes the widget nor counts it as the last window closed.
                event->ignore();
                HideKeepingPlacement();
                return true;
            }
            event->accept();
            DestroyedByUser();
            return true;
        default:
            return false;
    }
}

bool QtTopLevelWindow::OnOpened() { return true; }

void QtTopLevelWindow::OnClosing() {}

void QtTopLevelWindow::ApplyTitleBarTheme() {
    if (!_window || !_theme) return;
    const std::optional<bool> dark = _theme->prefersDark();
    if (!dark) return;
    x11::SetThemeVariant(_window, *dark ? "dark" : "light");
}

void QtTopLevelWindow::SaveCurrentPlacement() {
    // A hidden window (closed to the tray) keeps the placement it had when it was hidden.
    const std::optional<QRect> rect =
        _window && !_window->isVisible() && _lastKnown ? _lastKnown : x11::PhysicalFrameRect(_window);
    if (!rect) return;
    WindowPlacement placement{rect->left(), rect->top(), rect->left() + rect->width(), rect->top() + rect->height()};
    SavePlacement(placement, *_store);
    _lastKnown = rect;
}

void QtTopLevelWindow::PlacementSettled() {
    if (!_window || !_window->isVisible()) return;
    const std::optional<QRect> rect = x11::PhysicalFrameRect(_window);
    // Events that changed nothing (showing the window, for one) are not a move.
    if (!rect || rect == _lastKnown) return;
    SaveCurrentPlacement();
}

void QtTopLevelWindow::DestroyedByUser() {
    Close();
    if (_quitWhenClosed) QCoreApplication::quit();
}

}  // namespace dayvane
