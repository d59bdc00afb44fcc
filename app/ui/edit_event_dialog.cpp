#include "edit_event_dialog.h"

EditEventDialog::EditEventDialog(LocalDateTime date, std::optional<Appointment> appointment, QWidget* parent)
    : QWidget(parent), date_(date), appointment_(std::move(appointment)) {
    setObjectName(QStringLiteral("EditEventDialog"));
}

EditEventDialog::~EditEventDialog() = default;
