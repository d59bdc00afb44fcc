// What the app's own widgets tell assistive technology (through Qt's accessibility layer, which
// Qt bridges to AT-SPI on Linux and to UI Automation on Windows).
//
// accessibility::install() registers one interface factory with Qt (idempotent; the screens call
// it when they are made). It serves:
// - CalendarGrid as a table of six week rows and seven weekday columns, whose cells are the day
//   cells (and the menu cell at the last position), with the weekday titles as column headers;
// - every widget given a role with setRole(): that role, the widget's accessible name and
//   description, the states set below, and a press action (a button's click, or the Space key
//   that the app's own pressable widgets answer);
// - a QSlider with a value scale (setValueScale): its value as the user reads it, not its step.
// Widgets without either keep Qt's own interface. Qt keeps the interface it made first, so the role
// and the value scale are set before anything else reads the widget (before its name is set).
//
// Thread: the UI thread.
#pragma once

#include <QAccessible>

class QSlider;
class QWidget;

namespace dayvane {

namespace accessibility {

void install();

void setRole(QWidget* widget, QAccessible::Role role);
// Makes the widget checkable and sets whether it is checked; tells listeners when it changes.
void setChecked(QWidget* widget, bool checked);
// Makes the widget selectable and sets whether it is selected; tells listeners when it changes.
void setSelected(QWidget* widget, bool selected);
// Makes the widget expandable and sets whether it is expanded.
void setExpanded(QWidget* widget, bool expanded);
// Sets the name (and description) and tells listeners when they change.
void setName(QWidget* widget, const QString& name, const QString& description = {});
// The slider's value reads as base + position * step.
void setValueScale(QSlider* slider, double base, double step);

}  // namespace accessibility

}  // namespace dayvane
