// The app's only page: month header, month grid and the upcoming list, top to bottom.
//
// CalendarHomePage is the view the shell rebuilds with new inputs (font size and the shell's
// font-size setter); CalendarHomePageState holds the displayed month and the selected day,
// answers every tap, opens the editor and the settings dialog, and rebuilds the three parts.
// Every rebuild re-queries the grid's marks (from the first of the month - 7 days, 500 rows,
// 6 weeks) and the list; only the latest marks query's result is used, and the grid is drawn
// before it completes (with the previous marks until then).
//
// Keyboard (keys the focused part does not use itself): in the grid, the arrows move the selection
// by a day or a week, and a move onto another month's day shows that month; anywhere, Page Up and
// Page Down are "<<" and ">>", Home is the title's tap. Focus given to the page goes on to the
// selected day (so at start, when the host focuses its content). Tab order: header, grid, menu
// cell, list.
//
// Thread: the UI thread. A failed marks query is reported through reportUncaughtError and leaves
// the grid without marks.
#pragma once

#include "appointment.h"
#include "calendar_day.h"
#include "local_date_time.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace dayvane {

class AppointmentList;
class CalendarGrid;
class CalendarHeader;
class CalendarHomePage;

class CalendarHomePageState : public QObject {
    Q_OBJECT
public:
    explicit CalendarHomePageState(CalendarHomePage* page);

    LocalDateTime _displayedMonth;  // only year and month are used
    LocalDateTime _selectedDay;     // local midnight

    void _previousMonth();
    void _nextMonth();
    void _resetToCurrentMonth();
    void selectDay(LocalDateTime day);
    void selectAndAdd(LocalDateTime day);
    // Moves the selection by `days`; a day of another month shows that month.
    void moveSelection(int days);
    void add();
    void edit(Appointment appointment);
    // Opens the editor and waits until it closes, then rebuilds.
    QCoro::Task<void> _showEditDialog(LocalDateTime date, std::optional<Appointment> appointment);
    // Opens the settings dialog; does not wait for it.
    void _showAboutDialog();

    // One state update: applies `change` (may be empty) and rebuilds the page.
    void setState(const std::function<void()>& change = {});
    void build();

    // The start of the marks query's window for `month`.
    static LocalDateTime marksWindowStart(const LocalDateTime& month);
    static constexpr int kMarksLimit = 500;
    static constexpr int kMarksWeeks = 6;

    const DaySet& appointmentDays() const { return _marks; }
    // Whether the latest rebuild's marks query has not answered yet.
    bool isMarksQueryPending() const { return _answeredGeneration != _marksGeneration; }
    // How many times the page has been built.
    quint64 buildCount() const { return _marksGeneration; }

signals:
    // The latest marks query's result has reached the grid.
    void marksApplied();

private:
    QCoro::Task<void> queryMarks(quint64 generation, LocalDateTime start);

    CalendarHomePage* _page;
    DaySet _marks;
    quint64 _marksGeneration = 0;
    quint64 _answeredGeneration = 0;
};

class CalendarHomePage : public QWidget {
    Q_OBJECT
public:
    CalendarHomePage(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent = nullptr);
    ~CalendarHomePage() override;

    // The shell's rebuild: new inputs, same state.
    void setInputs(double fontSize, std::function<void(double)> onFontSizeChanged);
    double fontSize() const { return _fontSize; }
    const std::function<void(double)>& onFontSizeChanged() const { return _onFontSizeChanged; }

    // Gives the keyboard focus to the grid's selected day.
    void focusSelectedDay(Qt::FocusReason reason);

    CalendarHomePageState& state() { return *_state; }
    CalendarHeader* header() const { return _header; }
    CalendarGrid* grid() const { return _grid; }
    AppointmentList* list() const { return _list; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class CalendarHomePageState;
    double _fontSize;
    std::function<void(double)> _onFontSizeChanged;
    CalendarHeader* _header;
    CalendarGrid* _grid;
    AppointmentList* _list;
    CalendarHomePageState* _state;
};

}  // namespace dayvane
