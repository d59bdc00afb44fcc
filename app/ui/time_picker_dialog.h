// The modal time picker of the event editor: hour (1-12), minute (00-59) and AM/PM, the US
// English form, with Cancel and OK. Typing works as in a form: digits into the hour, Tab, digits
// into the minute; "a" or "p" picks AM or PM; Return presses OK.
//
// Thread: the UI thread. Ownership: shown through showModalDialog, which owns and deletes it.
#pragma once

#include <QTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QPushButton;
class QSpinBox;

namespace dayvane {

class TimePickerDialog : public QWidget {
    Q_OBJECT
public:
    // Shows a picker over `over` starting at `initial`; completes with the picked time (seconds
    // zero), or nullopt when cancelled or closed by a press outside. Without `over` nothing is
    // shown and the result is nullopt.
    static QCoro::Task<std::optional<QTime>> pick(QWidget* over, QTime initial);

    TimePickerDialog(QTime initial, std::shared_ptr<std::optional<QTime>> result, QWidget* parent = nullptr);

    // The time the controls show.
    QTime time() const;
    void setTime(QTime time);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return or Enter presses OK; "a" and "p" pick AM and PM.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The same keys while a field has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(int key);

    QSpinBox* _hour;
    QSpinBox* _minute;
    QPushButton* _am;
    QPushButton* _pm;
    QPushButton* _ok;
    std::shared_ptr<std::optional<QTime>> _result;
};

}  // namespace dayvane
