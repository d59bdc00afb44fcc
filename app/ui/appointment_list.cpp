/*
 * Shows the upcoming appointments as a flat list of day headers and entry rows.
 * AppointmentListModel flattens the sections into rows that point into its own copy of the
 * sections. The Delegate sizes and paints each row through the static header and tile painters,
 * and ListView adds the keyboard moves, activation and the focus announcement. AppointmentList
 * stacks a spinner over the view. Each setInputs starts a coroutine fetch tagged with a generation
 * number, and only the newest generation may change the model or the stack.
 */
#include "appointment_list.h"

#include "callback.h"
#include "cell_painting.h"
#include "color_scheme_provider.h"
#include "date_text.h"
#include "focus_ring.h"
#include "uncaught_errors.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace dayvane {

namespace {

// Layout in pixels: padding inside header and tile bands, the gap between an entry's time and its
// text, and the height of the divider under each row.
constexpr int kHeaderPaddingX = 16;
constexpr int kHeaderPaddingY = 8;
constexpr int kTilePaddingX = 16;
constexpr int kTilePaddingY = 12;
constexpr int kTimeGap = 12;
constexpr int kDivider = 1;

QTextOption wrapping(Qt::Alignment alignment) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Height of `text` laid out at `width`, wrapping at word boundaries (or anywhere in a long word).
int wrappedHeight(const QFont& font, const QString& text, int width) {
    // An empty text is laid out as one space, so an empty title still takes one line's height. The
    // line width is clamped to at least 1, so a zero or negative width still lays out, one glyph
    // or so per line.
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font);
    layout.setTextOption(wrapping(Qt::AlignLeft));
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so the row is never shorter than its text: 37.2 gives 38.
    return static_cast<int>(std::ceil(height));
}

}  // namespace

// A centred progress ring in primaryText, turning while shown.
class Spinner : public QWidget {
public:
    // A 16 ms tick turning 6 degrees gives one full turn every 60 ticks, about once a second.
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        _timer.setInterval(16);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _angle = (_angle + 6) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so a hidden spinner costs no repaints.
    void showEvent(QShowEvent*) override { _timer.start(); }
    void hideEvent(QHideEvent*) override { _timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
        QPainter painter(this);
        painter.fillRect(rect(), argb(scheme.listBackground));
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(argb(scheme.primaryText), 4, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // A 36 px ring around the widget's centre.
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        // Qt angles are in sixteenths of a degree. A negative start moves the 270° arc clockwise
        // as `_angle` grows.
        painter.drawArc(ring, -_angle * 16, 270 * 16);
    }

private:
    QTimer _timer;
    int _angle = 0;
};

namespace {

class ListView : public QListView {
public:
    ListView(AppointmentList* list) : QListView(list), _list(list) {}

protected:
    // Header rows are the rows with no entry.
    bool isHeader(const QModelIndex& index) const {
        return index.isValid() && !static_cast<const AppointmentListModel*>(model())->rowAt(index.row()).entry;
    }
    // Up and Down pass over the day headers; a header at either end keeps the current row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // Only Up and Down are changed; Page, Home and the rest keep Qt's behaviour and may land
        // on a header.
        if (action != MoveUp && action != MoveDown) return QListView::moveCursor(action, modifiers);
        const int step = action == MoveUp ? -1 : 1;
        const QModelIndex current = currentIndex();
        // With no current row, Down starts from the first row and Up from the last. With rows
        // header, entry, entry, header, entry and current row 1, Up finds only the header at row
        // 0, runs off the top, and keeps row 1.
        int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : model()->rowCount() - 1);
        for (; row >= 0 && row < model()->rowCount(); row += step) {
            const QModelIndex candidate = model()->index(row, 0);
            if (!isHeader(candidate)) return candidate;
        }
        return current;
    }
    void focusInEvent(QFocusEvent* event) override {
        QListView::focusInEvent(event);
        // From the event loop: the view's own focus is announced after this handler, and the
        // row that has the focus must be announced after the view.
        QMetaObject::invokeMethod(this, [this] {
            // The focus may have left before this queued call runs. In that case the current row
            // is not changed or announced.
            if (!hasFocus()) return;
            // Gaining focus with no current row, or on a header, moves to the first entry row. If
            // every row is a header, the current index is not changed.
            if (!currentIndex().isValid() || isHeader(currentIndex())) {
                QPersistentModelIndex first;
                for (int row = 0; row < model()->rowCount() && !first.isValid(); ++row)
                    if (!isHeader(model()->index(row, 0))) first = model()->index(row, 0);
                if (first.isValid()) setCurrentIndex(first);
            }
            if (currentIndex().isValid() && QAccessible::isActive()) {
                QAccessibleEvent focus(this, QAccessible::Focus);
                // The child is the row number, so assistive technology reads that row rather than
                // the whole list.
                focus.setChild(currentIndex().row());
                QAccessible::updateAccessibility(&focus);
            }
        }, Qt::QueuedConnection);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Enter or Space with a current row acts as a click on it. Without a current row the key
        // goes to QListView.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
            event->accept();
            _list->activate(currentIndex());
            return;
        }
        QListView::keyPressEvent(event);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QListView::currentChanged(current, previous);
        // A full viewport repaint, so the focus ring leaves the old row and is drawn on the new
        // one.
        viewport()->update();
    }

    void paintEvent(QPaintEvent* event) override {
        {
            // This painter is scoped so it ends before QListView opens its own on the viewport,
            // since a device takes one active painter at a time.
            QPainter painter(viewport());
            painter.fillRect(viewport()->rect(), argb(ColorSchemeProvider::of(viewport()).colorScheme->listBackground));
        }
        QListView::paintEvent(event);
    }

private:
    AppointmentList* _list;
};

class Delegate : public QStyledItemDelegate {
public:
    Delegate(AppointmentList* list, const AppointmentListModel* model)
        : QStyledItemDelegate(list), _list(list), _model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // Rows always take the viewport's width rather than the option's rect, so wrapping follows
        // the visible width.
        const int width = _list->view()->viewport()->width();
        const QFont font = listFont();
        const AppointmentListModel::Row row = _model->rowAt(index.row());
        if (!row.entry) return {width, AppointmentSectionHeader::height(font, width, row.section->title)};
        return {width, AppointmentTile::height(font, width, *row.entry)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppColorScheme& scheme = *ColorSchemeProvider::of(_list->view()).colorScheme;
        const AppointmentListModel::Row row = _model->rowAt(index.row());
        const QFont font = listFont();
        if (!row.entry) AppointmentSectionHeader::paint(*painter, option.rect, font, row.section->title, scheme);
        else AppointmentTile::paint(*painter, option.rect, font, *row.entry, scheme);
        // The ring is drawn only on the current row, and only while the keyboard focus rule holds.
        if (index == _list->view()->currentIndex() && FocusRing::isKeyboardFocus(_list->view())) {
            // The focus ring of the current row, the same two lines as elsewhere.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(Qt::NoBrush);
            // Inset 2 px on three sides and 3 px at the bottom, where the last pixel row is the
            // divider, so the ring sits 2 px inside the band on every side.
            const QRectF outer = QRectF(option.rect).adjusted(2, 2, -2, -3);
            painter->setPen(QPen(argb(scheme.primaryText), 2));
            painter->drawRoundedRect(outer, 4, 4);
            painter->setPen(QPen(argb(scheme.calendarBackground), 1));
            // The inner 1 px line in calendarBackground, 1.5 px inside the outer one, keeps the
            // ring visible on a background that matches primaryText.
            painter->drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
            painter->restore();
        }
    }

private:
    // The delegate re-reads the font size from the list's inputs on each call, so it follows
    // setInputs.
    QFont listFont() const { return sizedFont(_list, AppointmentList::listFontSize(_list->inputs().fontSize)); }

    AppointmentList* _list;
    const AppointmentListModel* _model;
};

}  // namespace

// The rows point into `_sections`, so they are rebuilt inside the reset each time the sections are
// replaced. Between begin and end, views hold no indexes into the old rows. Two sections with 1
// and 2 entries give five rows: header, entry, header, entry, entry.
void AppointmentListModel::setSections(QList<AppointmentSection> sections) {
    beginResetModel();
    _sections = std::move(sections);
    _rows.clear();
    for (const AppointmentSection& section : _sections) {
        _rows.append({&section, nullptr});
        for (const AppointmentListEntry& entry : section.rows) _rows.append({&section, &entry});
    }
    endResetModel();
}

// No range check; callers pass rows of the current model.
AppointmentListModel::Row AppointmentListModel::rowAt(int row) const { return _rows.at(row); }

int AppointmentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

// Rows past the end and invalid indexes give no data.
QVariant AppointmentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const Row& row = _rows[index.row()];
    if (role == Qt::AccessibleTextRole) {
        if (!row.entry) return row.section->title;
        // A placeholder reads with its day rather than its own text, such as "Add an appointment
        // on" followed by the month name and the day number.
        if (row.entry->isPlaceholder)
            return QStringLiteral("Add an appointment on %1 %2")
                .arg(monthName(row.section->day.month()))
                .arg(row.section->day.day());
        return row.entry->time + QStringLiteral(", ") + row.entry->text;
    }
    // Only headers get a description, "heading". Entries get none.
    if (role == Qt::AccessibleDescriptionRole) return row.entry ? QVariant() : QStringLiteral("heading");
    if (role != Qt::DisplayRole) return {};
    if (!row.entry) return row.section->title;
    // An entry with an empty time shows its text alone, without a leading space.
    return row.entry->time.isEmpty() ? row.entry->text : row.entry->time + QLatin1Char(' ') + row.entry->text;
}

int AppointmentSectionHeader::height(const QFont& font, int width, const QString& title) {
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    // The title wraps within the width less both side paddings. One 20 px line gives 20 + 16 + 1 =
    // 37 px.
    return wrappedHeight(bold, title, width - 2 * kHeaderPaddingX) + 2 * kHeaderPaddingY + kDivider;
}

void AppointmentSectionHeader::paint(QPainter& painter, const QRect& rect, const QFont& font, const QString& title,
                                     const AppColorScheme& scheme) {
    // The band leaves out the last pixel row, and the divider fills that row just below it.
    const QRect band(rect.left(), rect.top(), rect.width(), rect.height() - kDivider);
    painter.fillRect(band, argb(scheme.sectionHeaderBackground));
    painter.fillRect(QRect(rect.left(), band.bottom() + 1, rect.width(), kDivider), argb(scheme.divider));
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(argb(scheme.primaryText));
    // The title is wrapped and centred vertically inside the padded band. The bold font matches
    // height(), so the measured and painted wrapping agree.
    painter.drawText(QRectF(band.adjusted(kHeaderPaddingX, kHeaderPaddingY, -kHeaderPaddingX, -kHeaderPaddingY)), title,
                     wrapping(Qt::AlignLeft | Qt::AlignVCenter));
}

int AppointmentTile::height(const QFont& font, int width, const AppointmentListEntry& entry) {
    // The widths here must match paint(): inner equals the paint's padded band width, and the text
    // width subtracts the time and the gap in the same way.
    const int inner = width - 2 * kTilePaddingX;
    int textHeight;
    if (entry.isPlaceholder) {
        textHeight = wrappedHeight(font, entry.text, inner);
    } else {
        const int timeWidth = QFontMetrics(font).horizontalAdvance(entry.time);
        // For width 400 and a 60 px time, the text wraps at 400 − 32 − 60 − 12 = 296 px. One 20 px
        // line gives 20 + 24 + 1 = 45 px. An empty time still keeps the 12 px gap.
        textHeight = wrappedHeight(font, entry.text, inner - timeWidth - kTimeGap);
    }
    return textHeight + 2 * kTilePaddingY + kDivider;
}

void AppointmentTile::paint(QPainter& painter, const QRect& rect, const QFont& font, const AppointmentListEntry& entry,
                            const AppColorScheme& scheme) {
    const QRect band(rect.left(), rect.top(), rect.width(), rect.height() - kDivider);
    painter.fillRect(band, argb(scheme.tileBackground));
    painter.fillRect(QRect(rect.left(), band.bottom() + 1, rect.width(), kDivider), argb(scheme.divider));
    painter.setFont(font);
    const QRect inner = band.adjusted(kTilePaddingX, kTilePaddingY, -kTilePaddingX, -kTilePaddingY);
    // A placeholder is centred in its own colour, with no time column.
    if (entry.isPlaceholder) {
        painter.setPen(argb(scheme.placeholderText));
        painter.drawText(QRectF(inner), entry.text, wrapping(Qt::AlignHCenter | Qt::AlignVCenter));
        return;
    }
    painter.setPen(argb(scheme.tileText));
    const int timeWidth = QFontMetrics(font).horizontalAdvance(entry.time);
    // The time takes one line at the top left. The text wraps in the column to its right, so a
    // long text does not flow under the time.
    painter.drawText(QRect(inner.left(), inner.top(), timeWidth, QFontMetrics(font).height()),
                     Qt::AlignLeft | Qt::AlignTop, entry.time);
    const QRect textArea(inner.left() + timeWidth + kTimeGap, inner.top(), inner.width() - timeWidth - kTimeGap,
                         inner.height());
    painter.drawText(QRectF(textArea), entry.text, wrapping(Qt::AlignLeft | Qt::AlignTop));
}

// The spinner is added first and made current, so it shows until the first result arrives.
AppointmentList::AppointmentList(QWidget* parent) : QWidget(parent) {
    _stack = new QStackedLayout(this);
    _spinner = new Spinner(this);
    _model = new AppointmentListModel(this);
    _view = new ListView(this);
    _view->setObjectName(QStringLiteral("appointmentList"));
    _view->setAccessibleName(QStringLiteral("Appointments"));
    _view->setModel(_model);
    _view->setItemDelegate(new Delegate(this, _model));
    _view->setFrameShape(QFrame::NoFrame);
    // No selection: the current row is shown only by the focus ring that the delegate draws.
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab focus only, so a click activates a row without focusing the list.
    _view->setFocusPolicy(Qt::TabFocus);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows differ in height as their text wraps. Adjust re-lays them out when the width changes,
    // and Batched lays them out 64 at a time.
    _view->setResizeMode(QListView::Adjust);
    _view->setUniformItemSizes(false);
    _view->setLayoutMode(QListView::Batched);
    _view->setBatchSize(64);
    // Background fill is off because ListView::paintEvent fills the viewport with listBackground.
    _view->viewport()->setAutoFillBackground(false);
    _view->setAutoFillBackground(false);
    connect(_view, &QListView::clicked, this, &AppointmentList::activate);
    _stack->addWidget(_spinner);
    _stack->addWidget(_view);
    _stack->setCurrentWidget(_spinner);
}

// fontSize 18 gives 17, 8 gives 10, and 40 gives 28.
double AppointmentList::listFontSize(double fontSize) { return std::clamp(fontSize - 1, 10.0, 28.0); }

bool AppointmentList::isShowingSpinner() const { return _stack->currentWidget() == _spinner; }

void AppointmentList::setInputs(Inputs inputs) {
    // Compared before the move, because the old inputs are gone afterwards. A new size re-lays out
    // the items so their heights are measured again.
    const bool resized = inputs.fontSize != _inputs.fontSize;
    _inputs = std::move(inputs);
    if (resized) _view->doItemsLayout();
    // Each call takes the next generation. That makes isQueryPending true until this query
    // answers, and marks any older running query as stale.
    runDetached(fetch(++_generation, _inputs.startDay));
}

QCoro::Task<void> AppointmentList::fetch(quint64 generation, LocalDateTime startDay) {
    // The coroutine may resume after the widget is destroyed. The QPointer is checked before any
    // member is read.
    QPointer<AppointmentList> self(this);
    QList<AppointmentSection> sections;
    bool succeeded = true;
    try {
        sections = co_await fetchSections(startDay);
    } catch (...) {
        // Reported (one line on standard error); on screen the spinner stays, with no message.
        reportUncaughtError(std::current_exception());
        succeeded = false;
    }
    // `self` is tested first, so `_generation` is never read on a destroyed widget.
    if (!self || generation != _generation) co_return;  // a later build's query wins
    // Recorded only for the latest generation, which makes isQueryPending false again.
    _answeredGeneration = generation;
    if (succeeded) {
        _model->setSections(std::move(sections));
        _stack->setCurrentWidget(_view);
        // The current row is moved only if the view already had focus. It goes to the first row
        // that has an entry, often the "Tap to add..." row.
        if (_view->hasFocus()) {
            // A rebuild under the keyboard focus: the first row takes it again.
            for (int row = 0; row < _model->rowCount(); ++row) {
                if (!_model->rowAt(row).entry) continue;
                _view->setCurrentIndex(_model->index(row, 0));
                break;
            }
        }
    } else {
        // A failure clears the rows, so nothing from an earlier result stays behind the spinner.
        _model->setSections({});
        _stack->setCurrentWidget(_spinner);
    }
    emit resultApplied(succeeded);
}

void AppointmentList::activate(const QModelIndex& index) {
    if (!index.isValid()) return;
    const AppointmentListModel::Row row = _model->rowAt(index.row());
    if (!row.entry) return;  // headers do nothing
    // Header rows return above. A placeholder always works, even while a query is pending.
    if (row.entry->isPlaceholder) {
        // Adds on the start day in force, whichever result the row came from.
        invokeCallback(_inputs.onAdd);
    } else if (row.entry->appointment && !isQueryPending()) {
        // A row of an earlier result may show an appointment that has since changed or gone.
        invokeCallback(_inputs.onEdit, *row.entry->appointment);
    }
}

}  // namespace dayvane
