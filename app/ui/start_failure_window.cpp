/*
 * Shows the two windows about an unusable calendar file: a blocking question at start, which
 * returns the user's choice to the caller, and a single shared non-modal notice for failed
 * reminder passes. The question's buttons depend on the failure: keeping the file aside only for a
 * damaged file, and trying again only when the failure says a retry can help. Quit is always
 * present, is the default, and is what closing the box returns.
 */
#include "start_failure_window.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace dayvane {

namespace {

const QString kStartTitle = QStringLiteral("Dayvane could not start");

}  // namespace

StartFailureChoice askAfterStartFailure(const QString& file, const StorageFailure& failure, const QString& setAsideAs) {
    QMessageBox box(QMessageBox::Critical, kStartTitle, QStringLiteral("Dayvane cannot use its calendar file."));
    box.setObjectName(QStringLiteral("startFailureWindow"));
    QString details = failure.sentence + QStringLiteral("\n\nThe file: ") + file;
    // The damaged-file paragraph names only the file name of setAsideAs, not its folder, because
    // the new name lies beside the file.
    if (failure.fileIsDamaged()) {
        details += QStringLiteral("\n\nDayvane can keep the damaged file as it is, renamed to %1 in the same folder, "
                                  "and start with an empty calendar. Or quit, and move or repair the file yourself.")
                       .arg(QFileInfo(setAsideAs).fileName());
    }
    box.setInformativeText(details);
    box.setDetailedText(failure.detail);
    QPushButton* setAside = nullptr;
    QPushButton* tryAgain = nullptr;
    if (failure.fileIsDamaged())
        setAside = box.addButton(QStringLiteral("&Keep It Aside and Start Empty"), QMessageBox::AcceptRole);
    // A failure can offer both choices, one of them, or neither, leaving Quit alone.
    if (failure.worthRetrying()) tryAgain = box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
    // Enter and Escape both quit: nothing happens to the file unless the user picks it.
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    // Closing the box must not end the program with a success code; the caller decides.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
    // The null checks keep an absent button from matching a null clickedButton() when the box is
    // closed without a click.
    if (setAside && box.clickedButton() == setAside) return StartFailureChoice::SetAsideAndStartEmpty;
    if (tryAgain && box.clickedButton() == tryAgain) return StartFailureChoice::TryAgain;
    return StartFailureChoice::Quit;
}

void showPassFailureNotice(const QString& message) {
    // The static QPointer keeps one notice alive across calls; WA_DeleteOnClose deletes it when
    // closed, the pointer turns null, and the next call builds a fresh one.
    static QPointer<QMessageBox> notice;
    if (!notice) {
        notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("Dayvane: reminders not updated"),
                                 QStringLiteral("Reminders could not be updated."), QMessageBox::Ok);
        notice->setObjectName(QStringLiteral("passFailureNotice"));
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setAttribute(Qt::WA_QuitOnClose, false);
        notice->setWindowModality(Qt::NonModal);
    }
    // An open notice only gets the new text and is raised again.
    notice->setInformativeText(message);
    notice->show();
    notice->raise();
}

}  // namespace dayvane
