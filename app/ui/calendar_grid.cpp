#include "calendar_grid.h"

#include "calendar_day_widget.h"
#include "calendar_menu_cell.h"
#include "cell_painting.h"
#include "clock.h"
#include "color_scheme_provider.h"

#include <QGridLayout>
#include <QPainter>

namespace {

// A weekday title ("Su" ... "Sa") with the cell edges, primaryText at fontSize.
class WeekdayCell : public QWidget {
public:
    WeekdayCell(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    double fontSize = 18.0;

    QSize sizeHint() const override {
        // The label's line plus room for the edges (1 above, 3 below) and a little air.
        return {40, QFontMetrics(sizedFont(this, fontSize)).height() + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
        QPainter painter(this);
        paintCellEdges(painter, rect(), scheme.gridLine);
        painter.setFont(sizedFont(this, fontSize));
        painter.setPen(argb(scheme.primaryText));
        painter.drawText(rect(), Qt::AlignCenter, label_);
    }

private:
    QString label_;
};

}  // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int column = 0; column < 7; ++column) {
        auto* cell = new WeekdayCell(weekDayLabels()[column], this);
        weekdays_.append(cell);
        layout->addWidget(cell, 0, column);
        layout->setColumnStretch(column, 1);
    }
    for (int index = 0; index < 41; ++index) {
        auto* cell = new CalendarDayWidget(this);
        days_.append(cell);
        layout->addWidget(cell, 1 + index / 7, index % 7);
    }
    menu_ = new CalendarMenuCell(this);
    layout->addWidget(menu_, 6, 6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CalendarGrid::setInputs(Inputs inputs) {
    const bool resized = inputs.fontSize != inputs_.fontSize;
    inputs_ = std::move(inputs);
    const QList<QList<CalendarDay>> weeks =
        _buildCalendar(inputs_.month, inputs_.selectedDay, inputs_.appointmentDays, Clock::now());
    for (int index = 0; index < 41; ++index) {
        const CalendarDay& day = weeks[index / 7][index % 7];
        const LocalDateTime date = day.date;
        days_[index]->setInputs(
            day, [this, date] { if (inputs_.onDaySelected) inputs_.onDaySelected(date); },
            [this, date] { if (inputs_.onDayDoubleTapped) inputs_.onDayDoubleTapped(date); }, inputs_.fontSize);
    }
    menu_->setInputs([this] { if (inputs_.onMenuTap) inputs_.onMenuTap(); }, inputs_.fontSize);
    for (QWidget* cell : weekdays_) {
        static_cast<WeekdayCell*>(cell)->fontSize = inputs_.fontSize;
        if (resized) cell->updateGeometry();
        cell->update();
    }
    update();
}

void CalendarGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), argb(ColorSchemeProvider::of(this).colorScheme->calendarBackground));
}
