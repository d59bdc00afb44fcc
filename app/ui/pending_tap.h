// The one single tap of a window that waits to see whether a second tap follows.
//
// A day cell that sees a single tap arms it here with the action to run, bound when the tap was
// pressed (so a rebuild in between cannot change what it reports). The tap is committed when the
// double-tap interval has passed, or at once when anything else in the same window is pressed
// (a mouse button, a touch, a key), before that press is delivered: a press on ">>" or on the list
// therefore always sees the selection the tap made. A left press on the cell that armed the tap
// leaves it pending (it may be the second tap); the cell then calls cancel() on the double tap.
//
// Ownership: the grid owns one for all its cells. While a tap is pending the object filters the
// application's events; it stops when the tap is committed or cancelled and when it is destroyed,
// in which case the pending tap is dropped. Thread: the UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace dayvane {

class PendingTap : public QObject {
    Q_OBJECT
public:
    explicit PendingTap(QObject* parent = nullptr);
    ~PendingTap() override;

    // Makes `action` the pending tap of `source`, committing any earlier one first.
    void arm(QWidget* source, std::function<void()> action, int intervalMs);
    // Drops the pending tap if `source` armed it.
    void cancel(QWidget* source);
    // Runs the pending tap now, if there is one.
    void commit();
    bool isPending() const { return static_cast<bool>(_action); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear();

    QPointer<QWidget> _source;
    std::function<void()> _action;
    QTimer _timer;
    bool _filtering = false;
};

}  // namespace dayvane
