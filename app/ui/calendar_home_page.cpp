/*
 * Runs the calendar home page. CalendarHomePageState holds the displayed month, the selected day
 * and the latest appointment marks, and every change goes through setState, which calls build.
 * build pushes fresh inputs into the header, grid and appointment list, then starts an
 * asynchronous marks query. A generation counter discards answers from superseded builds, and the
 * surviving answer is patched into the grid's existing inputs. CalendarHomePage owns the widgets,
 * creates the state after them, and maps arrow, Page and Home keys onto the state's navigation
 * methods.
 */
#include "calendar_home_page.h"

#include "appointment_list.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_header.h"
#include "clock.h"
#include "database_helper.h"
#include "edit_event_dialog.h"
#include "focus_ring.h"
#include "modal_dialog.h"
#include "settings_dialog.h"
#include "uncaught_errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace dayvane {

namespace {
// 7 × 24 × 3600 = 604800 seconds.
constexpr qint64 kSevenDaysSeconds = 604800;
}  // namespace

CalendarHomePageState::CalendarHomePageState(CalendarHomePage* page) : QObject(page), _page(page) {
    _displayedMonth = Clock::now();
    // The selection starts at midnight today, while the month holds the full current time.
    _selectedDay = _displayedMonth.startOfDay();
}

void CalendarHomePageState::setState(const std::function<void()>& change) {
    // An empty change is allowed; it just rebuilds, which is how dialogs trigger a reload of the
    // marks and the list.
    if (change) change();
    build();
}

void CalendarHomePageState::_previousMonth() {
    setState([this] {
        // The month number is passed as computed, so in January it is 0 and turning that into
        // December of the year before is left to LocalDateTime::local. The selection jumps to day
        // 1.
        _displayedMonth = LocalDateTime::local(_displayedMonth.year(), _displayedMonth.month() - 1, 1);
        _selectedDay = _displayedMonth;
    });
}

void CalendarHomePageState::_nextMonth() {
    setState([this] {
        _displayedMonth = LocalDateTime::local(_displayedMonth.year(), _displayedMonth.month() + 1, 1);
        _selectedDay = _displayedMonth;
    });
}

void CalendarHomePageState::_resetToCurrentMonth() {
    setState([this] {
        _displayedMonth = Clock::now();
        // The same starting point as the constructor: the current month, with today selected.
        _selectedDay = _displayedMonth.startOfDay();
    });
}

void CalendarHomePageState::selectDay(LocalDateTime day) {
    setState([this, day] { _selectedDay = day; });
}

void CalendarHomePageState::selectAndAdd(LocalDateTime day) {
    setState([this, day] { _selectedDay = day; });
    // The selection is rebuilt first so the page shows the chosen day while the editor is open.
    runDetached(_showEditDialog(day, std::nullopt));
}

void CalendarHomePageState::moveSelection(int days) {
    setState([this, days] {
        // The day is shifted as a plain number: Down from the 28th passes day 35. If the result
        // falls in another month, the display follows to that month's day 1 while the selected day
        // keeps its date.
        _selectedDay = LocalDateTime::local(_selectedDay.year(), _selectedDay.month(), _selectedDay.day() + days);
        if (_selectedDay.year() != _displayedMonth.year() || _selectedDay.month() != _displayedMonth.month())
            _displayedMonth = LocalDateTime::local(_selectedDay.year(), _selectedDay.month(), 1);
    });
}

void CalendarHomePageState::add() { runDetached(_showEditDialog(_selectedDay, std::nullopt)); }

void CalendarHomePageState::edit(Appointment appointment) {
    // The date is copied before the call because the appointment is moved in the same argument
    // list, and argument evaluation order is unspecified.
    const LocalDateTime date = appointment.datum;
    runDetached(_showEditDialog(date, std::move(appointment)));
}

QCoro::Task<void> CalendarHomePageState::_showEditDialog(LocalDateTime date, std::optional<Appointment> appointment) {
    // The dialog outlives this frame, so the state is guarded with a QPointer, and the page is
    // copied into a local before the co_await.
    QPointer<CalendarHomePageState> self(this);
    QWidget* page = _page;
    co_await showModalDialog(page, new EditEventDialog(date, std::move(appointment)));
    // After the dialog closes, the page is rebuilt to reload the marks and the list; this is
    // skipped if the state is gone.
    if (self) self->setState();
}

void CalendarHomePageState::_showAboutDialog() {
    auto* dialog = new SettingsDialog(_page->_fontSize, _page->_onFontSizeChanged);
    // Changes to appointments made in the settings dialog trigger a rebuild, guarded against the
    // state being destroyed while the dialog is open.
    dialog->setOnAppointmentsChanged([self = QPointer<CalendarHomePageState>(this)] {
        if (self) self->setState();
    });
    runDetached(showModalDialog(_page, dialog));
}

LocalDateTime CalendarHomePageState::marksWindowStart(const LocalDateTime& month) {
    // The window starts a week before day 1 so that leading days from the previous month can get
    // marks. For March that is seven days before March 1.
    return LocalDateTime::local(month.year(), month.month(), 1).addSeconds(-kSevenDaysSeconds);
}

void CalendarHomePageState::build() {
    CalendarHomePage& page = *_page;
    page._header->setInputs({_displayedMonth, [this] { _previousMonth(); }, [this] { _nextMonth(); },
                             [this] { _resetToCurrentMonth(); }, page._fontSize});

    // The generation is bumped before the query starts, so any query still running from an earlier
    // build finds a mismatch and drops its answer.
    const quint64 generation = ++_marksGeneration;
    // The grid receives the previous _marks, so the old marks stay visible until the new query
    // answers.
    page._grid->setInputs({_displayedMonth, _selectedDay, [this](LocalDateTime day) { selectDay(day); },
                           [this](LocalDateTime day) { selectAndAdd(day); }, _marks,
                           [this] { _showAboutDialog(); }, page._fontSize});
    runDetached(queryMarks(generation, marksWindowStart(_displayedMonth)));

    page._list->setInputs({_selectedDay, [this] { add(); },
                           [this](Appointment appointment) { edit(std::move(appointment)); }, page._fontSize});
}

QCoro::Task<void> CalendarHomePageState::queryMarks(quint64 generation, LocalDateTime start) {
    QPointer<CalendarHomePageState> self(this);
    QList<Appointment> appointments;
    bool succeeded = true;
    try {
        // On success, the result replaces the empty list; a thrown error leaves it empty and sets
        // succeeded to false.
        appointments = co_await DatabaseHelper::instance().getUpcomingAppointments(start, kMarksLimit, kMarksWeeks);
    } catch (...) {
        // Reported (one line on standard error); the grid shows no marks and stays usable.
        reportUncaughtError(std::current_exception());
        succeeded = false;
    }
    // This check runs after the await, so both the state's lifetime and the generation must be
    // rechecked before anything is touched.
    if (!self || generation != _marksGeneration) co_return;  // a later rebuild's query wins
    _answeredGeneration = generation;
    DaySet days;
    if (succeeded) {
        // Each date is reduced to its start of day, so an appointment at any time of day marks
        // that date.
        for (const Appointment& appointment : appointments) days.insert(appointment.datum.startOfDay());
    }
    // The marks are kept so the next build hands them to the grid straight away.
    _marks = days;
    // Only appointmentDays is swapped in the grid's current inputs, so header and list are not
    // rebuilt and the marks do not start another query.
    CalendarGrid::Inputs inputs = _page->_grid->inputs();
    inputs.appointmentDays = std::move(days);
    _page->_grid->setInputs(std::move(inputs));
    emit marksApplied();
}

CalendarHomePage::CalendarHomePage(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent)
    : QWidget(parent), _fontSize(fontSize), _onFontSizeChanged(std::move(onFontSizeChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = new CalendarHeader(this);
    _grid = new CalendarGrid(this);
    _list = new AppointmentList(this);
    layout->addWidget(_header);
    layout->addWidget(_grid);
    layout->addWidget(_list, 1);
    // The state is created after the three widgets exist, because build dereferences _header,
    // _grid and _list.
    _state = new CalendarHomePageState(this);
    _state->build();
    FocusRing::install();
}

void CalendarHomePage::focusSelectedDay(Qt::FocusReason reason) {
    // This does nothing when no day cell is in the Tab chain.
    if (QWidget* cell = _grid->keyboardCell()) cell->setFocus(reason);
}

void CalendarHomePage::focusInEvent(QFocusEvent* event) {
    // The page itself takes no focus: it hands it on to the selected day, from the event loop, so
    // that listeners (the accessibility bridge) hear of the page's focus before the day's.
    const Qt::FocusReason reason = event->reason();
    // The hasFocus check skips the hand-off if focus has already moved on by the time the queued
    // call runs.
    QMetaObject::invokeMethod(this, [this, reason] { if (hasFocus()) focusSelectedDay(reason); }, Qt::QueuedConnection);
}

void CalendarHomePage::keyPressEvent(QKeyEvent* event) {
    // Arrow keys count only when focus is on a day cell of this grid.
    const bool inGrid = qobject_cast<CalendarDayWidget*>(QApplication::focusWidget()) &&
                        _grid->isAncestorOf(QApplication::focusWidget());
    // Any Ctrl, Alt or Meta combination is passed on untouched.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!inGrid) return QWidget::keyPressEvent(event);
            const int key = event->key();
            // Left is −1, Right +1, Up −7 and Down +7 days.
            _state->moveSelection(key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_Up ? -7 : 7);
            break;
        }
        // Page and Home keys act wherever the event reaches the page, with no inGrid check.
        case Qt::Key_PageUp: _state->_previousMonth(); break;
        case Qt::Key_PageDown: _state->_nextMonth(); break;
        case Qt::Key_Home: _state->_resetToCurrentMonth(); break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

CalendarHomePage::~CalendarHomePage() = default;

void CalendarHomePage::setInputs(double fontSize, std::function<void(double)> onFontSizeChanged) {
    _fontSize = fontSize;
    _onFontSizeChanged = std::move(onFontSizeChanged);
    // New font settings take effect through a full rebuild of header, grid and list.
    _state->build();
}

}  // namespace dayvane
