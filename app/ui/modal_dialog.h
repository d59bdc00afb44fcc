// Modal dialogs over a page, inside the app's window.
//
// showModalDialog lays a barrier over the whole app area (the nearest ColorSchemeProvider above
// `page`, or else page's top-level widget), shades it, and shows `dialog` centred on it at its
// size hint (limited to the area minus a margin: 40 left and right, 24 top and bottom, or the
// dialog's int property "modalInset" on every side). A press on the barrier outside the dialog, the
// Escape key, closeModalDialog, the dialog closing or deleting itself: each closes it. The dialog
// lies below the provider, so ColorSchemeProvider::of works inside it. While it is open, Tab and
// Shift+Tab go round the dialog's own widgets only; when it closes, the keyboard focus goes back
// to the widget that had it before (when that still exists and shows).
//
// Ownership: the barrier takes `dialog` over; both are deleted (later, from the event loop) once
// the dialog is closed. Thread: the UI thread. The returned task completes from the event loop
// after the close, whichever way it happened; a caller that resumes must check that its own
// widgets still exist (QPointer).
#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace dayvane {

QCoro::Task<void> showModalDialog(QWidget* page, QWidget* dialog);
// Closes the dialog's barrier; a no-op when `dialog` is not open (also for a deleted dialog).
void closeModalDialog(QWidget* dialog);
// Whether `dialog` is shown by showModalDialog and not closed yet. Safe on deleted pointers.
bool isModalDialogOpen(QWidget* dialog);
// Paints a dialog's frame: its whole rectangle with corners of radius 8, filled with `fill`.
// Called from the dialog's paintEvent.
void paintDialogFrame(QWidget* dialog, QColor fill);

}  // namespace dayvane
