// The upcoming-appointments list: the selected day and the six weeks after it, one section per
// day, the selected day's section first and starting with the "Tap to add..." row.
//
// Every setInputs starts a fresh fetchSections; only the result of the latest one is shown.
// Before the first result, and after a failed query, only a centred spinner shows; while a later
// query runs, the rows of the previous result stay, but its appointment rows are inert (they may
// show an appointment that has since been changed or deleted); its "Tap to add..." row still runs
// the add action, which uses the start day in force. Rows are painted by a model/view list
// (AppointmentSectionHeader and AppointmentTile are its row painters), so only the visible rows
// cost anything. List font size = fontSize - 1, kept within [10, 28]. All colours come from the
// provider's scheme; the whole area is listBackground.
//
// Keyboard: the list is in the Tab chain (never focused by a click); Up and Down move between the
// rows, passing over the day headers, and Enter (or Space) on a row acts as a tap on it. The
// current row gets the focus ring while the keyboard is in use. Each row reads to assistive
// technology as "5:33 AM, Dentist at the corner", "Add an appointment on December 17", or the
// header's title (described as a heading).
//
// Thread: the UI thread. A query that completes after the widget is gone is dropped. A failed
// query is reported through reportUncaughtError, then the spinner shows.
#pragma once

#include "appointment.h"
#include "appointment_section.h"
#include "color_schemes.h"
#include "local_date_time.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace dayvane {

class Spinner;

// The sections flattened into rows: each section's header, then its entries.
class AppointmentListModel : public QAbstractListModel {
public:
    struct Row {
        const AppointmentSection* section;
        const AppointmentListEntry* entry;  // nullptr for a header row
    };

    using QAbstractListModel::QAbstractListModel;
    void setSections(QList<AppointmentSection> sections);
    const QList<AppointmentSection>& sections() const { return _sections; }
    Row rowAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<AppointmentSection> _sections;
    QList<Row> _rows;
};

// Row painters: the day header band (bold title in primaryText on sectionHeaderBackground) and
// the tile band (tileBackground) with its text; each followed by a 1 px divider.
struct AppointmentSectionHeader {
    static int height(const QFont& font, int width, const QString& title);
    static void paint(QPainter& painter, const QRect& rect, const QFont& font, const QString& title,
                      const AppColorScheme& scheme);
};
struct AppointmentTile {
    static int height(const QFont& font, int width, const AppointmentListEntry& entry);
    static void paint(QPainter& painter, const QRect& rect, const QFont& font, const AppointmentListEntry& entry,
                      const AppColorScheme& scheme);
};

class AppointmentList : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        LocalDateTime startDay;
        std::function<void()> onAdd;
        std::function<void(Appointment)> onEdit;
        double fontSize = 18.0;
    };

    explicit AppointmentList(QWidget* parent = nullptr);
    // Rebuilds: starts a new query for inputs.startDay.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _inputs; }

    static double listFontSize(double fontSize);

    bool isShowingSpinner() const;
    // Whether the latest build's query has not answered yet.
    bool isQueryPending() const { return _answeredGeneration != _generation; }
    QListView* view() const { return _view; }
    const AppointmentListModel& model() const { return *_model; }

signals:
    // A query's result is shown (sections set) or its failure left the spinner.
    void resultApplied(bool succeeded);

private:
    QCoro::Task<void> fetch(quint64 generation, LocalDateTime startDay);

public:
    // A tap (or Enter) on the row at `index`.
    void activate(const QModelIndex& index);

private:

    Inputs _inputs;
    quint64 _generation = 0;
    quint64 _answeredGeneration = 0;
    QStackedLayout* _stack;
    Spinner* _spinner;
    QListView* _view;
    AppointmentListModel* _model;
};

}  // namespace dayvane
