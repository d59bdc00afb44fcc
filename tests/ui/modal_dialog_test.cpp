/*
 * Tests showModalDialog and its helpers over a window that holds a colour-scheme provider above a
 * page. The fixture's open builds a fixed-size Dialog, shows it on the page and wraps the awaited
 * task in track, so a test can see when the awaiting caller resumes. The tests check the dialog's
 * centred position and how it follows a resize, the colour mode it inherits, that each way of
 * closing ends the wait and deletes the dialog, that presses inside it keep it open, that the
 * barrier keeps clicks from the page, and that closing from its own click handler completes.
 */
#include "modal_dialog.h"

#include "await.h"
#include "color_scheme_provider.h"
#include "dialog_test_util.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace dayvane {

namespace {

// Awaits the dialog's task and sets *done only after it finishes, so `done` stays false for as
// long as the caller is still waiting.
QCoro::Task<void> track(QCoro::Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// The fixed 200x120 size makes the centred position easy to predict: in the 600x400 window it
// lands at ((600-200)/2, (400-120)/2) = (200, 140).
class Dialog : public QWidget {
public:
    Dialog() {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("A dialog")));
        button = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(button);
        setFixedSize(200, 120);
    }
    // Kept so tests can click the button or send keys to it.
    QPushButton* button;
};

// A window with the app's provider over a page.
class ModalDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        // The provider gets the pink scheme, the pink mode and no mode setter, and provider_ and
        // page_ are filled in for the tests.
        ASSERT_TRUE(test::showProviderWindow(window_, QSize(600, 400), {getColorScheme(ColorMode::pink), ColorMode::pink, {}}, &provider_, &page_));
    }
    // Only the task from the most recent open is held, since each open overwrites pending_.
    void TearDown() override { test::closeOpenDialogs(window_, pending_); }

    // Opens a dialog; `done` turns true when the awaiting caller resumes.
    Dialog* open(bool* done) {
        auto* dialog = new Dialog;
        *done = false;
        // Resetting *done first keeps a value left over from an earlier case from passing the
        // wait.
        pending_ = track(showModalDialog(page_, dialog), done);
        return dialog;
    }

    QWidget window_;
    ColorSchemeProvider* provider_;
    QWidget* page_;
    QCoro::Task<void> pending_;
};

TEST_F(ModalDialogTest, ShowsTheDialogCentredBelowTheProvider) {
    bool done;
    Dialog* dialog = open(&done);
    EXPECT_TRUE(isModalDialogOpen(dialog));
    EXPECT_TRUE(dialog->isVisible());
    // Top-left corner of the dialog in window coordinates, centred as worked out above Dialog.
    EXPECT_EQ(dialog->mapTo(&window_, QPoint(0, 0)), QPoint(200, 140));
    EXPECT_EQ(ColorSchemeProvider::of(dialog).colorMode, ColorMode::pink);

    window_.resize(800, 600);
    // After the resize the centre is ((800-200)/2, (600-120)/2) = (300, 240). The check polls
    // because the move need not happen at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->mapTo(&window_, QPoint(0, 0)) == QPoint(300, 240); }, 5000));
    closeModalDialog(dialog);
}

TEST_F(ModalDialogTest, EveryWayOfClosingEndsTheWait) {
    struct Case {
        const char* name;
        std::function<void(ModalDialogTest&, Dialog*)> close;
    };
    // Each case closes a fresh dialog in a different way. The press at (20, 20) of the window lies
    // outside the dialog at (200, 140), so it hits the barrier.
    const Case cases[] = {
        {"press on the barrier", [](ModalDialogTest& t, Dialog*) { QTest::mouseClick(t.window_.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"closeModalDialog", [](ModalDialogTest&, Dialog* d) { closeModalDialog(d); }},
        {"dialog closes itself", [](ModalDialogTest&, Dialog* d) { d->close(); }},
        {"dialog deleted", [](ModalDialogTest&, Dialog* d) { d->deleteLater(); }},
        {"escape", [](ModalDialogTest&, Dialog* d) { QTest::keyClick(d->button, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done;
        Dialog* dialog = open(&done);
        // The QPointer turns null when the dialog is deleted, so deletion can be checked without
        // touching a freed pointer.
        QPointer<Dialog> guard(dialog);
        c.close(*this, dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
        EXPECT_FALSE(isModalDialogOpen(dialog));
        EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000)) << "the dialog is deleted";
        closeModalDialog(dialog);  // a no-op once closed
    }
}

TEST_F(ModalDialogTest, PressesInsideTheDialogKeepItOpen) {
    bool done;
    Dialog* dialog = open(&done);
    int clicks = 0;
    QObject::connect(dialog->button, &QPushButton::clicked, [&] { ++clicks; });
    // (5, 5) is inside the dialog but away from the button, so this press must neither close the
    // dialog nor count as a click.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(dialog->button, Qt::LeftButton);
    // The short wait gives any queued close a chance to run before the checks.
    QTest::qWait(50);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(isModalDialogOpen(dialog));
    EXPECT_FALSE(done);
    closeModalDialog(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
}

TEST_F(ModalDialogTest, BarrierBlocksThePageBehind) {
    auto* behind = new QPushButton(QStringLiteral("behind"), page_);
    behind->setGeometry(0, 0, 100, 40);
    behind->show();
    int clicks = 0;
    QObject::connect(behind, &QPushButton::clicked, [&] { ++clicks; });
    bool done;
    open(&done);
    // This press lands on the barrier, where the page's button sits behind the dialog. The barrier
    // dismisses the dialog and the button gets no click.
    QTest::mouseClick(window_.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ModalDialogTest, ClosingFromInsideTheDialogsOwnHandlerIsSafe) {
    bool done;
    Dialog* dialog = open(&done);
    // The dialog is the connection's context, so the slot is disconnected when the dialog goes
    // away. Closing here happens inside the dialog's own clicked signal.
    QObject::connect(dialog->button, &QPushButton::clicked, dialog, [dialog] { closeModalDialog(dialog); });
    QTest::mouseClick(dialog->button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
}

}  // namespace

}  // namespace dayvane
