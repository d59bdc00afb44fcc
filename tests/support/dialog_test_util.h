// Helpers for widget tests of dialogs: a window laid out like the shell (the app's
// ColorSchemeProvider over a page), and lookups and clicks by object name.
#pragma once

#include "calendar_grid.h"
#include "calendar_home_page.h"
#include "calendar_menu_cell.h"
#include "color_scheme_provider.h"
#include "dayvane_app.h"
#include "modal_dialog.h"
#include "settings_dialog.h"

#include <QLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace dayvane {

namespace test {

// Fills `window` with a provider publishing `data` over an empty page, shows it, and waits until
// it is exposed. Returns false when it was not exposed in time.
inline bool showProviderWindow(QWidget& window, QSize size, ColorSchemeProvider::Data data,
                               ColorSchemeProvider** provider, QWidget** page) {
    window.resize(size);
    *provider = new ColorSchemeProvider(std::move(data), &window);
    *page = new QWidget;
    (*provider)->layout()->addWidget(*page);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(*provider);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The child named `name`; a test failure when there is none.
template <typename T = QWidget>
T* child(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Closes every dialog still open in `window` and waits until the caller awaiting it has resumed,
// so that no coroutine of the test resumes after the test's objects are gone. For TearDown.
inline void closeOpenDialogs(QWidget& window, const QCoro::Task<void>& pending) {
    for (QWidget* w : window.findChildren<QWidget*>())
        if (isModalDialogOpen(w)) closeModalDialog(w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isReady(); }, 5000)) << "a dialog's caller did not resume";
}

// For TearDown of tests that drive a whole page, where the awaiting caller is the page's own
// coroutine: closes every dialog still open below `root` and turns the event loop until none is
// open and the callers' posted resumptions have run, so no coroutine frame outlives the page.
inline void closeOpenDialogsAndSettle(QWidget& root) {
    auto anyOpen = [&] {
        for (QWidget* w : root.findChildren<QWidget*>())
            if (isModalDialogOpen(w)) return true;
        return false;
    };
    for (QWidget* w : root.findChildren<QWidget*>())
        if (isModalDialogOpen(w)) closeModalDialog(w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anyOpen(); }, 5000)) << "a dialog did not close";
    QTest::qWait(50);  // the callers resume from posted events, then finish their store queries
}

// Shows the whole app in a top-level window of the shell's size (455 x 768) and waits until it is
// exposed. Returns false when it was not exposed in time.
inline bool showApp(DayvaneApp& app) {
    app.resize(455, 768);
    app.show();
    return QTest::qWaitForWindowExposed(&app);
}

// Opens the settings dialog as the user does, from the grid's menu cell, and waits until it is
// open. Null (and a test failure) when it did not open within 5 s.
inline SettingsDialog* openSettingsFromMenu(DayvaneApp& app) {
    QTest::mouseClick(app.homePage()->grid()->menuCell(), Qt::LeftButton);
    SettingsDialog* dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = app.findChild<SettingsDialog*>()) && isModalDialogOpen(dialog); }, 5000));
    return dialog;
}

}  // namespace test

}  // namespace dayvane
