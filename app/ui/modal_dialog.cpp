/*
 * showModalDialog puts a ModalBarrier child on the host; the barrier adopts the dialog, records it
 * in openDialogs(), and watches the host's resizes and the dialog's layout requests and close
 * events. The awaiting coroutine and the barrier share a ModalState, so the caller never reaches
 * into the barrier. Every way of closing ends in finish(), which resumes the waiter once, from the
 * event loop. closeModalDialog and isModalDialogOpen look the dialog up in openDialogs(), whose
 * entries forget() removes when the barrier closes or is destroyed.
 */
#include "modal_dialog.h"

#include "color_scheme_provider.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace dayvane {

namespace {

// Shared between the barrier and the awaiting caller, so the caller never touches a barrier that
// may already be gone.
struct ModalState {
    // Set once; later finish() calls do nothing, so the waiter is resumed at most once.
    bool closed = false;
    std::coroutine_handle<> waiter;

    void finish() {
        if (closed) return;
        closed = true;
        // The exchange clears the handle before it is resumed; when nobody awaits yet, closed
        // alone lets a later co_await go straight through.
        if (std::coroutine_handle<> h = std::exchange(waiter, nullptr)) {
            // Resume from the event loop, never from inside a close or a destructor.
            QMetaObject::invokeMethod(qApp, [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

struct ClosedAwaiter {
    ModalState* state;  // kept alive by the awaiting coroutine
    // A barrier closed before the co_await means no suspension at all.
    bool await_ready() const noexcept { return state->closed; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

constexpr int kHorizontalInset = 40;
constexpr int kVerticalInset = 24;
constexpr QRgb kBarrierColor = 0x8A000000;  // black at alpha 138

class ModalBarrier;
// Values are QPointers, so a destroyed barrier reads as null instead of dangling.
QHash<QWidget*, QPointer<ModalBarrier>>& openDialogs() {
    static QHash<QWidget*, QPointer<ModalBarrier>> dialogs;
    return dialogs;
}

class ModalBarrier : public QWidget {
public:
    ModalBarrier(QWidget* host, QWidget* dialog)
        : QWidget(host), _host(host), _dialog(dialog), _previousFocus(QApplication::focusWidget()),
          _state(std::make_shared<ModalState>()) {
        // Presses on the shaded area stay here instead of reaching the page below; strong focus
        // lets the barrier take Escape.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        dialog->setParent(this);
        // Embeds a dialog created as a window as a plain child of the barrier.
        dialog->setWindowFlags(Qt::Widget);
        openDialogs().insert(dialog, this);
        host->installEventFilter(this);
        dialog->installEventFilter(this);
        // A dialog that deletes itself closes its barrier.
        connect(dialog, &QObject::destroyed, this, [this] { close(); });
        setGeometry(host->rect());
        relayout();
        show();
        raise();
        dialog->show();
        dialog->setFocus(Qt::OtherFocusReason);
        // The dialog's next widget in the focus chain may lie outside it, hence the ancestor
        // check.
        if (QWidget* first = dialog->nextInFocusChain(); first && dialog->isAncestorOf(first))
            first->setFocus(Qt::TabFocusReason);
    }

    ~ModalBarrier() override {
        forget();
        // The dialog goes first, while this object is still whole: its destroyed() signal would
        // otherwise reach close() on a half-destroyed barrier.
        if (_dialog) {
            QObject::disconnect(_dialog, nullptr, this, nullptr);
            delete _dialog.data();
        }
        // Also reached when the barrier is destroyed with its host, without close(), so the
        // awaiting caller still resumes.
        _state->finish();
    }

    std::shared_ptr<ModalState> state() const { return _state; }

    void close() {
        if (_state->closed) return;
        forget();
        // Taken before hide(), which moves the focus away.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == this;
        hide();
        if (hadFocus && _previousFocus && _previousFocus->isVisible()) _previousFocus->setFocus(Qt::OtherFocusReason);
        // Deferred, since close() can run inside the barrier's own event handlers; the destructor
        // later finds the state closed, and finish() does nothing there.
        deleteLater();
        _state->finish();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _host && event->type() == QEvent::Resize) {
            setGeometry(_host->rect());
            relayout();
        } else if (watched == _dialog && !_state->closed) {
            switch (event->type()) {
                case QEvent::LayoutRequest: relayout(); break;
                // Queued so the dialog finishes handling its own close event before the barrier
                // starts tearing down.
                case QEvent::Close: QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); break;
                default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // Keeps Tab and Shift+Tab inside the dialog, going round.
    bool focusNextPrevChild(bool next) override {
        if (!_dialog) return QWidget::focusNextPrevChild(next);
        QWidget* start = QApplication::focusWidget();
        // With the focus outside the dialog, the search starts at the dialog itself.
        if (!start || !isAncestorOf(start)) start = _dialog;
        QWidget* candidate = start;
        do {
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
            if (candidate != start && _dialog->isAncestorOf(candidate) && candidate->isVisibleTo(_dialog) &&
                candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
                candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (candidate && candidate != start);
        // True even when no candidate was found, so Tab never leaves the dialog.
        return true;
    }

    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(kBarrierColor)); }

    void mousePressEvent(QMouseEvent* event) override {
        // Both the press and the dialog's geometry are in the barrier's coordinates, because the
        // dialog is its child.
        if (!_dialog || !_dialog->geometry().contains(event->position().toPoint())) close();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void forget() {
        auto& dialogs = openDialogs();
        for (auto it = dialogs.begin(); it != dialogs.end();) {
            // Also drops entries whose barrier is already gone.
            if (it.value() == this || it.value().isNull()) it = dialogs.erase(it); else ++it;
        }
        // The dialog's filter stays installed, but eventFilter ignores the dialog once the state
        // is closed.
        if (_host) _host->removeEventFilter(this);
    }

    void relayout() {
        if (!_dialog) return;
        // A dialog may ask for its own distance from the area's edges (property "modalInset").
        const QVariant inset = _dialog->property("modalInset");
        // One property value sets both insets.
        const int horizontal = inset.isValid() ? inset.toInt() : kHorizontalInset;
        const int vertical = inset.isValid() ? inset.toInt() : kVerticalInset;
        // An 800x600 barrier with the default insets leaves room for 720x552.
        const QSize room(std::max(0, width() - 2 * horizontal), std::max(0, height() - 2 * vertical));
        QSize size = _dialog->sizeHint().expandedTo(_dialog->minimumSizeHint());
        // The height is asked for at the width the dialog will actually get.
        if (_dialog->hasHeightForWidth()) size.setHeight(_dialog->heightForWidth(std::min(size.width(), room.width())));
        // The minimum size is applied last, so on a small host the dialog can be larger than the
        // room and stick out past the barrier's edges.
        size = size.boundedTo(room).boundedTo(_dialog->maximumSize()).expandedTo(_dialog->minimumSize());
        // Centred: a 400x300 dialog on 800x600 goes to (200,150).
        _dialog->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

    QPointer<QWidget> _host;
    QPointer<QWidget> _dialog;
    QPointer<QWidget> _previousFocus;
    std::shared_ptr<ModalState> _state;
};

QWidget* barrierHost(QWidget* page) {
    if (ColorSchemeProvider* provider = ColorSchemeProvider::nearest(page)) {
        // The outermost provider covers the whole app.
        while (ColorSchemeProvider* outer = ColorSchemeProvider::nearest(provider)) provider = outer;
        return provider;
    }
    return page->window();
}

}  // namespace

QCoro::Task<void> showModalDialog(QWidget* page, QWidget* dialog) {
    // The barrier is owned by its host, not by this coroutine.
    auto* barrier = new ModalBarrier(barrierHost(page), dialog);
    // Named locals, not temporaries inside the co_await expression: GCC 12 can destroy such
    // temporaries twice.
    const std::shared_ptr<ModalState> state = barrier->state();
    ClosedAwaiter closed{state.get()};
    co_await closed;
}

void closeModalDialog(QWidget* dialog) {
    const QPointer<ModalBarrier> barrier = openDialogs().value(dialog);
    if (barrier) barrier->close();
}

// An unknown key yields a null QPointer, so this is false.
bool isModalDialogOpen(QWidget* dialog) { return !openDialogs().value(dialog).isNull(); }

void paintDialogFrame(QWidget* dialog, QColor fill) {
    QPainter painter(dialog);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // No pen, so only the fill is drawn, with no outline.
    painter.drawRoundedRect(dialog->rect(), 8, 8);
}

}  // namespace dayvane
