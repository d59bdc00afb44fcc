/*
 * Gives the app's custom widgets a Qt accessibility presence through one interface factory. The
 * factory picks a wrapper per widget: the CalendarGrid becomes a table, and widgets that carry a
 * role property become role widgets. A role widget that is a day cell or the menu cell of that
 * grid also becomes a table cell, and a slider with a value step becomes a scaled value slider.
 * The wrappers read the dynamic properties that the setters below write, so state is stored on the
 * widget itself and re-read on each query. The setters announce a change only when the property
 * already held a different value.
 */
#include "accessibility.h"

#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_menu_cell.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>

#include <cmath>

namespace dayvane {

namespace accessibility {
namespace {

// Dynamic property names shared by the setters, which write them, and the wrappers, which read
// them; a property that was never set reads as an invalid QVariant.
constexpr char kRole[] = "accessibleRole";
constexpr char kChecked[] = "accessibleChecked";
constexpr char kSelected[] = "accessibleSelected";
constexpr char kExpanded[] = "accessibleExpanded";
constexpr char kValueBase[] = "accessibleValueBase";
constexpr char kValueStep[] = "accessibleValueStep";

// Sends a state-change event whose flag set marks only the flags that `mark` sets, so listeners
// re-read just that state. Nothing is built or sent when no assistive client is active.
void notifyState(QWidget* widget, void (*mark)(QAccessible::State&)) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

// A widget that describes itself through the properties above.
class RoleWidget : public QAccessibleWidget {
public:
    // Buttons declare clicked() as their controlling signal. Other roles get none.
    RoleWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {
        if (qobject_cast<QAbstractButton*>(widget)) addControllingSignal(QStringLiteral("clicked()"));
    }

    // Each flag pair is reported only once its property exists. A widget never passed to
    // setChecked is not checkable at all, rather than checkable and unchecked.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant checked = widget()->property(kChecked);
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        const QVariant selected = widget()->property(kSelected);
        if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        const QVariant expanded = widget()->property(kExpanded);
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
        }
        return s;
    }

    // The press action goes first, so a client that runs the first action presses the widget.
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (isPressable()) names.prepend(pressAction());
        return names;
    }

    // Any other action, or a press on a role outside isPressable, goes to Qt's default handling.
    // Only a KeyPress is sent, with no matching release.
    void doAction(const QString& action) override {
        if (action != pressAction() || !isPressable()) return QAccessibleWidget::doAction(action);
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            button->click();
            return;
        }
        // The app's own pressable widgets answer Space as a tap.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }

private:
    // The roles that get a press action; for any other role the widget offers only Qt's own
    // actions.
    bool isPressable() const {
        switch (role()) {
            case QAccessible::Button:
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
            case QAccessible::Link:
            case QAccessible::Cell:
            case QAccessible::ListItem: return true;
            default: return false;
        }
    }
};

class GridTable;

// One cell of the month grid: a day cell, or the menu cell in the last position.
class GridCell : public RoleWidget, public QAccessibleTableCellInterface {
public:
    // `index` is the cell's position in the grid, counted row by row, 0 to 41.
    GridCell(QWidget* widget, QAccessible::Role role, CalendarGrid* grid, int index)
        : RoleWidget(widget, role), _grid(grid), _index(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return RoleWidget::interface_cast(type);
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // The header is the weekday cell above this cell's column, so weekdayCells() needs at
        // least seven entries.
        return {QAccessible::queryAccessibleInterface(_grid->weekdayCells().at(columnIndex()))};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Seven cells per week row: index 16 gives column 2 and row 2.
    int columnIndex() const override { return _index % 7; }
    int rowIndex() const override { return _index / 7; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return QAccessible::queryAccessibleInterface(_grid); }

private:
    CalendarGrid* _grid;
    int _index;
};

// The month grid: 6 rows of weeks, 7 columns of weekdays.
class GridTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(CalendarGrid* grid) : QAccessibleWidget(grid, QAccessible::Table), _grid(grid) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Out-of-range coordinates give no cell. Row 5, column 6 is index 41.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= 6 || column < 0 || column >= 7) return nullptr;
        const int index = row * 7 + column;
        // Positions past the day cells go to the menu cell. With 41 day cells, index 41 is the
        // menu cell.
        QWidget* cell = index < _grid->dayCells().size() ? static_cast<QWidget*>(_grid->dayCells().at(index))
                                                         : static_cast<QWidget*>(_grid->menuCell());
        return QAccessible::queryAccessibleInterface(cell);
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    // Selection comes from the day's model flag rather than the accessibleSelected property, and
    // the menu cell is never counted.
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (CalendarDayWidget* cell : _grid->dayCells())
            if (cell->day().isSelected) cells << QAccessible::queryAccessibleInterface(cell);
        return cells;
    }
    QString columnDescription(int column) const override {
        return column >= 0 && column < 7 ? _grid->weekdayCells().at(column)->accessibleName() : QString();
    }
    // Rows are numbered from 1 for reading: row 0 reads "Week 1".
    QString rowDescription(int row) const override { return QStringLiteral("Week %1").arg(row + 1); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return 7; }
    int rowCount() const override { return 6; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    CalendarGrid* _grid;
};

// A slider whose steps stand for evenly spaced values (the font sizes 10, 12, ... 28).
class ScaledSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // valueChanged(int) is the controlling signal, so listeners learn of each slider move.
    explicit ScaledSlider(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider), _slider(slider) {
        addControllingSignal(QStringLiteral("valueChanged(int)"));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The spoken value is the scaled one: with base 10 and step 2, position 3 reads "16".
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(currentValue().toDouble());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return scaled(_slider->value()); }
    void setCurrentValue(const QVariant& value) override {
        // Maps the value back to the nearest position. With base 10 and step 2, asking for 17
        // gives (17 - 10) / 2 = 3.5, which rounds to position 4 and so reads back 18. The position
        // is passed to setValue, which keeps it within the slider's range.
        _slider->setValue(static_cast<int>(std::lround((value.toDouble() - base()) / step())));
    }
    QVariant maximumValue() const override { return scaled(_slider->maximum()); }
    QVariant minimumValue() const override { return scaled(_slider->minimum()); }
    // One slider step in user units: step 2 with singleStep 1 gives 2.
    QVariant minimumStepSize() const override { return step() * _slider->singleStep(); }

private:
    // Re-read on every call, so setValueScale after the interface exists still changes the values
    // reported.
    double base() const { return _slider->property(kValueBase).toDouble(); }
    double step() const { return _slider->property(kValueStep).toDouble(); }
    QVariant scaled(int position) const { return base() + position * step(); }

    QSlider* _slider;
};

// Returning nullptr leaves the object to Qt's own factories and interfaces.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // The grid is tested first, so it is always a table even if a role was set on it.
    if (auto* grid = qobject_cast<CalendarGrid*>(widget)) return new GridTable(grid);
    const QVariant role = widget->property(kRole);
    if (role.isValid()) {
        const auto r = static_cast<QAccessible::Role>(role.toInt());
        // A role widget whose parent is the grid becomes a table cell only if it is one of the
        // grid's day cells or its menu cell. Any other child of the grid, such as a weekday title
        // with a role, stays a plain role widget because its index stays -1.
        if (auto* grid = qobject_cast<CalendarGrid*>(widget->parentWidget())) {
            int index = -1;
            if (auto* day = qobject_cast<CalendarDayWidget*>(widget)) index = static_cast<int>(grid->dayCells().indexOf(day));
            else if (widget == grid->menuCell()) index = 41;
            if (index >= 0) return new GridCell(widget, r, grid, index);
        }
        return new RoleWidget(widget, r);
    }
    // Only a slider given a scale through setValueScale is wrapped. A role property takes
    // precedence, because the role branch above returns first.
    if (auto* slider = qobject_cast<QSlider*>(widget); slider && slider->property(kValueStep).isValid())
        return new ScaledSlider(slider);
    return nullptr;
}

}  // namespace

// Later calls do nothing, so the factory is registered only once however many screens call this.
void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}

// Stored as an int property. The factory reads it only when it first builds the widget's
// interface, so later calls do not change an interface that already exists.
void setRole(QWidget* widget, QAccessible::Role role) { widget->setProperty(kRole, static_cast<int>(role)); }

// The first call only stores the value. Later calls announce a change only when the value actually
// flips, and the same holds for setSelected and setExpanded.
void setChecked(QWidget* widget, bool checked) {
    const QVariant before = widget->property(kChecked);
    widget->setProperty(kChecked, checked);
    if (before.isValid() && before.toBool() != checked) notifyState(widget, [](QAccessible::State& s) { s.checked = true; });
}

void setSelected(QWidget* widget, bool selected) {
    const QVariant before = widget->property(kSelected);
    widget->setProperty(kSelected, selected);
    if (before.isValid() && before.toBool() != selected) notifyState(widget, [](QAccessible::State& s) { s.selected = true; });
}

void setExpanded(QWidget* widget, bool expanded) {
    const QVariant before = widget->property(kExpanded);
    widget->setProperty(kExpanded, expanded);
    if (before.isValid() && before.toBool() != expanded) notifyState(widget, [](QAccessible::State& s) { s.expanded = true; });
}

// Only values that differ are written.
void setName(QWidget* widget, const QString& name, const QString& description) {
    // QWidget tells listeners itself when a name or description changes.
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description) widget->setAccessibleDescription(description);
}

void setValueScale(QSlider* slider, double base, double step) {
    slider->setProperty(kValueBase, base);
    slider->setProperty(kValueStep, step);
}

}  // namespace accessibility

}  // namespace dayvane
