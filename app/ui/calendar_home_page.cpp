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

namespace {
constexpr qint64 kSevenDaysSeconds = 604800;
}  // namespace

_CalendarHomePageState::_CalendarHomePageState(CalendarHomePage* page) : QObject(page), page_(page) {
    _displayedMonth = Clock::now();
    _selectedDay = _displayedMonth.startOfDay();
}

void _CalendarHomePageState::setState(const std::function<void()>& change) {
    if (change) change();
    build();
}

void _CalendarHomePageState::_previousMonth() {
    setState([this] {
        _displayedMonth = LocalDateTime::local(_displayedMonth.year(), _displayedMonth.month() - 1, 1);
        _selectedDay = _displayedMonth;
    });
}

void _CalendarHomePageState::_nextMonth() {
    setState([this] {
        _displayedMonth = LocalDateTime::local(_displayedMonth.year(), _displayedMonth.month() + 1, 1);
        _selectedDay = _displayedMonth;
    });
}

void _CalendarHomePageState::_resetToCurrentMonth() {
    setState([this] {
        _displayedMonth = Clock::now();
        _selectedDay = _displayedMonth.startOfDay();
    });
}

void _CalendarHomePageState::selectDay(LocalDateTime day) {
    setState([this, day] { _selectedDay = day; });
}

void _CalendarHomePageState::selectAndAdd(LocalDateTime day) {
    setState([this, day] { _selectedDay = day; });
    runDetached(_showEditDialog(day, std::nullopt));
}

void _CalendarHomePageState::moveSelection(int days) {
    setState([this, days] {
        _selectedDay = LocalDateTime::local(_selectedDay.year(), _selectedDay.month(), _selectedDay.day() + days);
        if (_selectedDay.year() != _displayedMonth.year() || _selectedDay.month() != _displayedMonth.month())
            _displayedMonth = LocalDateTime::local(_selectedDay.year(), _selectedDay.month(), 1);
    });
}

void _CalendarHomePageState::add() { runDetached(_showEditDialog(_selectedDay, std::nullopt)); }

void _CalendarHomePageState::edit(Appointment appointment) {
    const LocalDateTime date = appointment.datum;
    runDetached(_showEditDialog(date, std::move(appointment)));
}

QCoro::Task<void> _CalendarHomePageState::_showEditDialog(LocalDateTime date, std::optional<Appointment> appointment) {
    QPointer<_CalendarHomePageState> self(this);
    QWidget* page = page_;
    co_await showModalDialog(page, new EditEventDialog(date, std::move(appointment)));
    if (self) self->setState();
}

void _CalendarHomePageState::_showAboutDialog() {
    auto* dialog = new SettingsDialog(page_->fontSize_, page_->onFontSizeChanged_);
    dialog->setOnAppointmentsChanged([self = QPointer<_CalendarHomePageState>(this)] {
        if (self) self->setState();
    });
    runDetached(showModalDialog(page_, dialog));
}

LocalDateTime _CalendarHomePageState::marksWindowStart(const LocalDateTime& month) {
    return LocalDateTime::local(month.year(), month.month(), 1).addSeconds(-kSevenDaysSeconds);
}

void _CalendarHomePageState::build() {
    CalendarHomePage& page = *page_;
    page.header_->setInputs({_displayedMonth, [this] { _previousMonth(); }, [this] { _nextMonth(); },
                             [this] { _resetToCurrentMonth(); }, page.fontSize_});

    const quint64 generation = ++marksGeneration_;
    page.grid_->setInputs({_displayedMonth, _selectedDay, [this](LocalDateTime day) { selectDay(day); },
                           [this](LocalDateTime day) { selectAndAdd(day); }, marks_,
                           [this] { _showAboutDialog(); }, page.fontSize_});
    runDetached(queryMarks(generation, marksWindowStart(_displayedMonth)));

    page.list_->setInputs({_selectedDay, [this] { add(); },
                           [this](Appointment appointment) { edit(std::move(appointment)); }, page.fontSize_});
}

QCoro::Task<void> _CalendarHomePageState::queryMarks(quint64 generation, LocalDateTime start) {
    QPointer<_CalendarHomePageState> self(this);
    QList<Appointment> appointments;
    bool succeeded = true;
    try {
        appointments = co_await DatabaseHelper::instance().getUpcomingAppointments(start, kMarksLimit, kMarksWeeks);
    } catch (...) {
        // Reported (one line on standard error); the grid shows no marks and stays usable.
        reportUncaughtError(std::current_exception());
        succeeded = false;
    }
    if (!self || generation != marksGeneration_) co_return;  // a later rebuild's query wins
    answeredGeneration_ = generation;
    DaySet days;
    if (succeeded) {
        for (const Appointment& appointment : appointments) days.insert(appointment.datum.startOfDay());
    }
    marks_ = days;
    CalendarGrid::Inputs inputs = page_->grid_->inputs();
    inputs.appointmentDays = std::move(days);
    page_->grid_->setInputs(std::move(inputs));
    emit marksApplied();
}

CalendarHomePage::CalendarHomePage(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent)
    : QWidget(parent), fontSize_(fontSize), onFontSizeChanged_(std::move(onFontSizeChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new CalendarHeader(this);
    grid_ = new CalendarGrid(this);
    list_ = new AppointmentList(this);
    layout->addWidget(header_);
    layout->addWidget(grid_);
    layout->addWidget(list_, 1);
    state_ = new _CalendarHomePageState(this);
    state_->build();
    FocusRing::install();
}

void CalendarHomePage::focusSelectedDay(Qt::FocusReason reason) {
    if (QWidget* cell = grid_->keyboardCell()) cell->setFocus(reason);
}

void CalendarHomePage::focusInEvent(QFocusEvent* event) {
    // The page itself takes no focus: it hands it on to the selected day, from the event loop, so
    // that listeners (the accessibility bridge) hear of the page's focus before the day's.
    const Qt::FocusReason reason = event->reason();
    QMetaObject::invokeMethod(this, [this, reason] { if (hasFocus()) focusSelectedDay(reason); }, Qt::QueuedConnection);
}

void CalendarHomePage::keyPressEvent(QKeyEvent* event) {
    const bool inGrid = qobject_cast<CalendarDayWidget*>(QApplication::focusWidget()) &&
                        grid_->isAncestorOf(QApplication::focusWidget());
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!inGrid) return QWidget::keyPressEvent(event);
            const int key = event->key();
            state_->moveSelection(key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : key == Qt::Key_Up ? -7 : 7);
            break;
        }
        case Qt::Key_PageUp: state_->_previousMonth(); break;
        case Qt::Key_PageDown: state_->_nextMonth(); break;
        case Qt::Key_Home: state_->_resetToCurrentMonth(); break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

CalendarHomePage::~CalendarHomePage() = default;

void CalendarHomePage::setInputs(double fontSize, std::function<void(double)> onFontSizeChanged) {
    fontSize_ = fontSize;
    onFontSizeChanged_ = std::move(onFontSizeChanged);
    state_->build();
}
