/*
 * Builds the window for an undelivered reminder from three labels and an OK button. plainLabel
 * gives every label the same treatment, and the constructor stacks the heading, body and notice
 * above the button box. showUndeliveredReminder creates a fresh parentless window on each call and
 * brings it forward.
 */
#include "undelivered_reminder_window.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dayvane {

namespace {

constexpr int kMinimumWidth = 320;
constexpr int kHeadingPixelSize = 22;
constexpr int kBodyPixelSize = 16;
constexpr int kNoticePixelSize = 13;

// Each label wraps, can be selected with the mouse, and uses a Roboto font sized in pixels rather
// than points.
QLabel* plainLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The appointment's text is the user's own: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

const QString UndeliveredReminderWindow::kNotice =
    QStringLiteral("Desktop notifications are not available right now, so Dayvane shows this reminder itself.");

UndeliveredReminderWindow::UndeliveredReminderWindow(const UndeliveredReminder& reminder, QWidget* parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Cleared so that Qt does not count this window when it decides whether closing the last
    // window quits the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setWindowTitle(reminder.title);
    setAccessibleName(reminder.title);
    setAccessibleDescription(reminder.body);
    setMinimumWidth(kMinimumWidth);

    auto* layout = new QVBoxLayout(this);
    QLabel* heading = plainLabel(reminder.title, kHeadingPixelSize, true, this);
    heading->setObjectName(QStringLiteral("heading"));
    QLabel* body = plainLabel(reminder.body, kBodyPixelSize, false, this);
    body->setObjectName(QStringLiteral("body"));
    QLabel* notice = plainLabel(kNotice, kNoticePixelSize, false, this);
    notice->setObjectName(QStringLiteral("notice"));
    // The placeholder-text colour sets the notice apart from the appointment's body text.
    notice->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addSpacing(8);
    layout->addWidget(notice);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // As with close(), accept() deletes the dialog because WA_DeleteOnClose is set.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void showUndeliveredReminder(const UndeliveredReminder& reminder) {
    // Without a parent, each reminder becomes a top-level window of its own.
    auto* window = new UndeliveredReminderWindow(reminder);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace dayvane
