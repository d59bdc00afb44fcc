// The modal date picker of the event editor: a month calendar with Cancel and OK.
//
// Thread: the UI thread. Ownership: shown through showModalDialog, which owns and deletes it.
#pragma once

#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCalendarWidget;
class QLabel;

namespace dayvane {

class DatePickerDialog : public QWidget {
    Q_OBJECT
public:
    // Shows a picker over `over` starting at `initial` (kept within first..last); completes with
    // the picked day, or nullopt when cancelled or closed by a press outside. Without `over`
    // nothing is shown and the result is nullopt.
    static QCoro::Task<std::optional<QDate>> pick(QWidget* over, QDate initial, QDate first, QDate last);

    DatePickerDialog(QDate initial, QDate first, QDate last, std::shared_ptr<std::optional<QDate>> result,
                     QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return _calendar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Return or Enter presses OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshHeader();

    QCalendarWidget* _calendar;
    QLabel* _header;
    std::shared_ptr<std::optional<QDate>> _result;
};

}  // namespace dayvane
