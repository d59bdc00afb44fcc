// The editor for one appointment: create, change or delete it.
//
// The home page shows it with showModalDialog(page, new EditEventDialog(date, appointment)) and
// awaits its closing. `date` is the day for a new appointment; when `appointment` is given it is
// edited and `date` is not used.
//
// Thread: the UI thread. Ownership: the modal dialog layer owns the widget once shown.
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QWidget>

#include <optional>

class EditEventDialog : public QWidget {
    Q_OBJECT
public:
    EditEventDialog(LocalDateTime date, std::optional<Appointment> appointment, QWidget* parent = nullptr);
    ~EditEventDialog() override;

    const LocalDateTime& date() const { return date_; }
    const std::optional<Appointment>& appointment() const { return appointment_; }

private:
    const LocalDateTime date_;
    const std::optional<Appointment> appointment_;
};
