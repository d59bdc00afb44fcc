// The modal time picker of the event editor: hour and minute in the US 12-hour form, with Cancel
// and OK.
//
// Thread: the UI thread. Ownership: shown through showModalDialog, which owns and deletes it.
#pragma once

#include <QTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QTimeEdit;

class TimePickerDialog : public QWidget {
    Q_OBJECT
public:
    // Shows a picker over `over` starting at `initial`; completes with the picked time (seconds
    // zero), or nullopt when cancelled or closed by a press outside. Without `over` nothing is
    // shown and the result is nullopt.
    static QCoro::Task<std::optional<QTime>> pick(QWidget* over, QTime initial);

    TimePickerDialog(QTime initial, std::shared_ptr<std::optional<QTime>> result, QWidget* parent = nullptr);

    QTimeEdit* editor() const { return editor_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return or Enter presses OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimeEdit* editor_;
    std::shared_ptr<std::optional<QTime>> result_;
};
