// The month header: "<<", the month's name and year, ">>", on calendarBackground.
//
// Holds no state: the home page hands it new inputs on every rebuild and it reports taps back.
// "<<" and ">>" take one share of the width each and the title five; the buttons use
// primaryText at fontSize + 4, the title primaryText at fontSize + 6. The title reacts to a tap
// anywhere on its area, without visual feedback. All three are in the Tab chain (never focused by
// a click) and answer Space or Enter as a tap; they read as the buttons "Previous month", "Next
// month" and "<month> <year>, go to current month". Thread: the UI thread.
#pragma once

#include "local_date_time.h"

#include <QWidget>

#include <functional>

namespace dayvane {

class HeaderButton;
class HeaderTitle;

class CalendarHeader : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        LocalDateTime month;
        std::function<void()> onPrevious;
        std::function<void()> onNext;
        std::function<void()> onTitleTap;
        double fontSize = 18.0;
    };

    explicit CalendarHeader(QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _inputs; }

    QWidget* previousButton() const;
    QWidget* nextButton() const;
    QWidget* titleArea() const;
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inputs _inputs;
    HeaderButton* _previous;
    HeaderTitle* _title;
    HeaderButton* _next;
};

}  // namespace dayvane
