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

// The native top-level widget; every event goes to the owner's HandleMessage first.
class QtTopLevelWindow::Frame : public QWidget {
public:
    explicit Frame(QtTopLevelWindow* owner) : owner_(owner) {}
    void Detach() { owner_ = nullptr; }

protected:
    bool event(QEvent* event) override {
        if (owner_ && owner_->HandleMessage(event)) return true;
        return QWidget::event(event);
    }

private:
    QtTopLevelWindow* owner_;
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
    : store_(std::move(store)), monitors_(std::move(monitors)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMilliseconds);
    QObject::connect(&settle_, &QTimer::timeout, [this] { PlacementSettled(); });
}

QtTopLevelWindow::~QtTopLevelWindow() {
    Close();
    delete dying_.data();
    delete theme_.data();
}

bool QtTopLevelWindow::Open(const QString& title, QPoint origin, QSize size) {
    Close();

    QRect physical;
    WindowPlacement stored;
    if (LoadPlacement(&stored, *store_, *monitors_)) {
        physical = QRect(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
    } else {
        QScreen* screen = ScreenNearest(origin);
        const double scale = DayvaneGetDpiForMonitor(screen) / 96.0;
        physical = QRect(static_cast<int32_t>(origin.x() * scale), static_cast<int32_t>(origin.y() * scale),
                         static_cast<int32_t>(size.width() * scale), static_cast<int32_t>(size.height() * scale));
    }

    auto* frame = new Frame(this);
    window_ = frame;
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
    target_ = physical;
    lastKnown_ = physical;

    if (!theme_) {
        theme_ = new DesktopThemePreference;
        QObject::connect(theme_, &DesktopThemePreference::changed, [this] { ApplyTitleBarTheme(); });
    }
    ApplyTitleBarTheme();
    return OnOpened();
}

void QtTopLevelWindow::Reveal() {
    if (!window_) return;
    window_->showNormal();
    // Showing may reapply Qt's rounded geometry; the physical rectangle asked for wins.
    if (target_) x11::SetPhysicalFrameRect(window_, *target_);
    target_.reset();
    revealed_ = true;
}

void QtTopLevelWindow::SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }

void QtTopLevelWindow::EmbedContent(QWidget* content) {
    content_ = content;
    if (!window_ || !content) return;
    content->setParent(window_);
    content->setGeometry(window_->rect());
    content->show();
    content->setFocus();
}

QRect QtTopLevelWindow::ClientRect() const { return window_ ? window_->rect() : QRect(); }

void QtTopLevelWindow::Close() {
    OnClosing();
    if (!window_) return;
    settle_.stop();
    SaveCurrentPlacement();
    Frame* frame = static_cast<Frame*>(window_.data());
    window_.clear();
    frame->Detach();
    frame->hide();
    // Close may run inside the frame's own event handler; delete it from the event loop (or in
    // the destructor when the loop has ended).
    dying_ = frame;
    frame->deleteLater();
}

void QtTopLevelWindow::RequestClose() {
    if (window_) {
        window_->close();
    } else if (quitWhenClosed_) {
        QCoreApplication::quit();
    }
}

bool QtTopLevelWindow::HandleMessage(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (content_ && window_) content_->setGeometry(window_->rect());
            if (revealed_) settle_.start();
            return false;
        case QEvent::Move:
            if (revealed_) settle_.start();
            return false;
        case QEvent::WindowActivate:
            // The first activation focuses the content; later ones leave the focus where the user
            // put it (for example inside an open dialog).
            if (content_ && !(window_ && window_->focusWidget() && content_->isAncestorOf(window_->focusWidget())))
                content_->setFocus();
            return false;
        case QEvent::Close:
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
    if (!window_ || !theme_) return;
    const std::optional<bool> dark = theme_->prefersDark();
    if (!dark) return;
    x11::SetThemeVariant(window_, *dark ? "dark" : "light");
}

void QtTopLevelWindow::SaveCurrentPlacement() {
    const std::optional<QRect> rect = x11::PhysicalFrameRect(window_);
    if (!rect) return;
    WindowPlacement placement{rect->left(), rect->top(), rect->left() + rect->width(), rect->top() + rect->height()};
    SavePlacement(placement, *store_);
    lastKnown_ = rect;
}

void QtTopLevelWindow::PlacementSettled() {
    if (!window_ || !window_->isVisible()) return;
    const std::optional<QRect> rect = x11::PhysicalFrameRect(window_);
    // Events that changed nothing (showing the window, for one) are not a move.
    if (!rect || rect == lastKnown_) return;
    SaveCurrentPlacement();
}

void QtTopLevelWindow::DestroyedByUser() {
    Close();
    if (quitWhenClosed_) QCoreApplication::quit();
}
