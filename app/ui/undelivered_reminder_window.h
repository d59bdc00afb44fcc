// A reminder that the desktop could not show, in a small window of the app's own: the reminder's
// time as the window's title and its heading, the appointment's text below it (always plain text),
// and a sentence that desktop notifications are not available right now.
//
// The window is non-modal: the calendar stays usable while it is open. OK, Enter or Escape close it,
// and it deletes itself when closed. It does not keep the program running: closing the calendar's
// window ends the program even while reminders are open.
//
// showUndeliveredReminder is the undelivered-reminder handler (undelivered_reminder.h) that the
// entry sequence installs for the process: one window per reminder, raised above the others.
//
// Thread: the UI thread. Ownership: the window owns itself once shown (Qt::WA_DeleteOnClose).
#pragma once

#include "undelivered_reminder.h"

#include <QDialog>

namespace dayvane {

class UndeliveredReminderWindow : public QDialog {
    Q_OBJECT
public:
    static const QString kNotice;

    explicit UndeliveredReminderWindow(const UndeliveredReminder& reminder, QWidget* parent = nullptr);
};

void showUndeliveredReminder(const UndeliveredReminder& reminder);

}  // namespace dayvane
