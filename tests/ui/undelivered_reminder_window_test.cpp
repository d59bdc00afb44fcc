// The window that shows a reminder the desktop could not: what it reads, that the calendar stays
// usable beside it, that it goes away when closed, and that it does not keep the program running.
#include "undelivered_reminder_window.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

const UndeliveredReminder kReminder{QStringLiteral("9:05 AM"), QStringLiteral("Call Anna about the keys"),
                                    QStringLiteral("no notification server answered the set-up")};

QList<UndeliveredReminderWindow*> reminderWindows() {
    QList<UndeliveredReminderWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<UndeliveredReminderWindow*>(widget); window && window->isVisible()) windows << window;
    return windows;
}

QString labelText(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
}

TEST(UndeliveredReminderWindow, ShowsTheTimeTheTextAndWhyBesideAUsableCalendarAndClosesOnEscape) {
    QWidget calendar;
    calendar.show();
    showUndeliveredReminder(kReminder);

    const QList<UndeliveredReminderWindow*> windows = reminderWindows();
    ASSERT_EQ(windows.size(), 1);
    QPointer<UndeliveredReminderWindow> window = windows[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("9:05 AM"));
    EXPECT_EQ(labelText(window, "heading"), QStringLiteral("9:05 AM"));
    EXPECT_EQ(labelText(window, "body"), QStringLiteral("Call Anna about the keys"));
    EXPECT_TRUE(labelText(window, "notice").startsWith(QStringLiteral("Desktop notifications are not available right now")));
    // Nothing blocks the calendar's window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window->isModal());

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));  // closed and deleted
}

TEST(UndeliveredReminderWindow, OpenReminderDoesNotKeepTheProgramRunningAfterTheCalendarCloses) {
    QWidget calendar;
    calendar.show();
    showUndeliveredReminder(kReminder);
    ASSERT_EQ(reminderWindows().size(), 1);
    QPointer<UndeliveredReminderWindow> window = reminderWindows()[0];

    bool timedOut = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    timeout.start(5000);
    QTimer::singleShot(0, &calendar, [&] { calendar.close(); });
    QApplication::exec();  // ends when the last window that keeps the program closes
    EXPECT_FALSE(timedOut);

    // Quitting closes the reminder too, and it goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

}  // namespace

}  // namespace dayvane
