/*
 * Tests the settings dialog at three levels. First, SettingsDialogState's pure helpers for labels
 * and slider positions. Second, the dialog shown alone over a provider window, where the font-size
 * callback and the colour-mode setter record each call in calls_ and publish a new scheme, as the
 * shell does. Third, the dialog opened from the running app, which writes settings to a
 * preferences JSON file in a temporary directory. Fake URL-launcher and background-service objects
 * record calls and can throw, to drive the error paths.
 */
#include "settings_dialog.h"

#include "calendar_grid.h"
#include "calendar_home_page.h"
#include "calendar_menu_cell.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "dialog_test_util.h"
#include "dayvane_app.h"
#include "fresh_store.h"
#include "modal_dialog.h"
#include "preferences_store.h"
#include "settings_dialog_state.h"
#include "uncaught_errors.h"
#include "background_service.h"
#include "url_launcher.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace dayvane {

namespace {

using State = SettingsDialogState;

// The text truncates (17.9 shows "17") but the position rounds: (17.9-10)/2 = 3.95 gives 4.
// Positions are clamped to 0..9, so 40 maps to 9 and 5 to 0. sliderValue(p) = 10 + 2p, so position
// 9 is 28.
TEST(SettingsDialogLabels, WholeNumbersSliderPositionsAndThemeLabels) {
    EXPECT_EQ(State::fontSizeText(18.0), QStringLiteral("18"));
    EXPECT_EQ(State::fontSizeText(17.9), QStringLiteral("17"));
    EXPECT_EQ(State::fontSizeText(28.0), QStringLiteral("28"));
    const std::pair<double, int> positions[] = {{10, 0}, {12, 1}, {18, 4}, {24, 7}, {28, 9}, {40, 9}, {5, 0}, {17.9, 4}};
    for (const auto& [size, position] : positions) {
        SCOPED_TRACE(size);
        EXPECT_EQ(State::sliderPosition(size), position);
    }
    for (int p = 0; p <= 9; ++p) EXPECT_DOUBLE_EQ(State::sliderValue(p), 10.0 + 2 * p);
    EXPECT_EQ(State::colorModeLabel(ColorMode::pink), QStringLiteral("🌸 Pink (Default)"));
    EXPECT_EQ(State::colorModeLabel(ColorMode::dark), QStringLiteral("🌙 Dark"));
    EXPECT_EQ(State::colorModeLabel(ColorMode::professional), QStringLiteral("💼 Professional"));
    EXPECT_EQ(State::websiteHost(), QStringLiteral("quenmoor.com"));
}

// Records every call. With `fail` set, canLaunch throws inside the coroutine. The test expects
// that error to reach the uncaught-error handler once and launch not to be called.
class FakeLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QString url) override {
        calls << QStringLiteral("canLaunch ") + url;
        if (fail) throw std::runtime_error("url launcher did not answer");
        co_return answer;
    }
    QCoro::Task<bool> launch(QString url) override {
        calls << QStringLiteral("launch ") + url;
        co_return true;
    }
    bool answer = true;
    bool fail = false;
    QStringList calls;
};

// The dialog over a page below a provider whose mode setter publishes the new scheme, as the
// shell does; every setter call is recorded in order.
class SettingsDialogTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(test::showProviderWindow(window_, QSize(800, 600), data(ColorMode::pink), &provider_, &page_));
    }
    void TearDown() override { test::closeOpenDialogs(window_, pending_); }

    // Builds provider data for `mode`. The setter records "colorMode N" and then republishes the
    // provider with data for the new mode, so later calls to the setter still record.
    ColorSchemeProvider::Data data(ColorMode mode) {
        return {getColorScheme(mode), mode, [this](ColorMode m) {
                    calls_ << QStringLiteral("colorMode %1").arg(static_cast<int>(m));
                    provider_->setData(data(m));
                }};
    }

    SettingsDialog* open(double fontSize) {
        // The font-size callback records the size and republishes the current mode with a fresh
        // scheme object. This checks that the dialog survives the shell rebuilding under it.
        auto* dialog = new SettingsDialog(fontSize, [this](double size) {
            calls_ << QStringLiteral("fontSize %1").arg(size);
            // The shell rebuilds after each setter: a new scheme object with the same mode.
            provider_->setData(data(provider_->data().colorMode));
        });
        // Overwrites pending_, so TearDown sees only the last dialog's task.
        pending_ = showModalDialog(page_, dialog);
        EXPECT_TRUE(dialog->isVisible());
        return dialog;
    }

    // Returns the index of the single option whose label is marked "selected", -1 when none is,
    // and 99 when more than one is. A double highlight therefore fails any check for 0, 1 or 2.
    static int selectedTheme(SettingsDialog* dialog) {
        int selected = -1;
        for (int i = 0; i < 3; ++i) {
            QWidget* row = test::child<QWidget>(dialog, QStringLiteral("themeOption%1").arg(i).toLatin1().constData());
            for (QLabel* l : row->findChildren<QLabel*>())
                if (l->property("selected").toBool()) selected = selected == -1 ? i : 99;
        }
        return selected;
    }

    QWidget window_;
    ColorSchemeProvider* provider_ = nullptr;
    QWidget* page_ = nullptr;
    QCoro::Task<void> pending_;
    QStringList calls_;
};

TEST_F(SettingsDialogTest, ShowsTheCurrentSettings) {
    struct Case {
        const char* name;
        double fontSize;
        const char* number;
        int position;
    };
    // The 17.9 case shows "17" yet sits at position 4, the same as 18.
    const Case cases[] = {{"18", 18.0, "18", 4}, {"17.9 from a hand-edited file", 17.9, "17", 4}, {"10", 10.0, "10", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDialog* dialog = open(c.fontSize);
        EXPECT_EQ(test::child<QLabel>(dialog, "fontSizeLine")->text(), QStringLiteral("Font Size: <b>%1</b>").arg(c.number));
        EXPECT_EQ(test::child<QLabel>(dialog, "sliderValueLabel")->text(), QString::fromLatin1(c.number));
        EXPECT_EQ(test::child<QSlider>(dialog, "fontSizeSlider")->value(), c.position);
        EXPECT_EQ(selectedTheme(dialog), 0);
        QStringList texts;
        for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Color Theme:")));
        EXPECT_TRUE(texts.contains(QStringLiteral("🌸 Pink (Default)")));
        EXPECT_TRUE(texts.contains(QStringLiteral("🌙 Dark")));
        EXPECT_TRUE(texts.contains(QStringLiteral("💼 Professional")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Version: 20260502")));
        EXPECT_TRUE(texts.contains(QStringLiteral("quenmoor.com")));
        closeModalDialog(dialog);
        // Lets the close finish before the next case opens a new dialog.
        QTest::qWait(10);
    }
    EXPECT_TRUE(calls_.isEmpty());  // opening and dismissing sets nothing
}

TEST_F(SettingsDialogTest, EverySliderStepIsAppliedAtOnceInOrder) {
    SettingsDialog* dialog = open(18.0);
    auto* slider = test::child<QSlider>(dialog, "fontSizeSlider");
    slider->setFocus();
    // Three Right steps from position 4 give 20, 22 and 24, each sent to the callback at once.
    for (int i = 0; i < 3; ++i) QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("fontSize 20"), QStringLiteral("fontSize 22"), QStringLiteral("fontSize 24")}));
    EXPECT_EQ(test::child<QLabel>(dialog, "fontSizeLine")->text(), QStringLiteral("Font Size: <b>24</b>"));
    EXPECT_EQ(test::child<QLabel>(dialog, "sliderValueLabel")->text(), QStringLiteral("24"));

    test::click(test::child<QWidget>(dialog, "okButton"));
    EXPECT_EQ(calls_.last(), QStringLiteral("fontSize 24"));
    // OK repeats the font size as the fourth call. There is no colorMode call because the theme
    // was left at its first value.
    EXPECT_EQ(calls_.size(), 4);  // the theme did not change: only the font size
    EXPECT_FALSE(isModalDialogOpen(dialog));
}

TEST_F(SettingsDialogTest, ThemeAppliesOnlyOnOkAndSurvivesRebuilds) {
    SettingsDialog* dialog = open(18.0);
    // Choosing a theme only marks it. Nothing is applied until OK.
    test::click(test::child<QWidget>(dialog, "themeOption1"));
    EXPECT_EQ(selectedTheme(dialog), 1);
    EXPECT_EQ(provider_->data().colorMode, ColorMode::pink);
    EXPECT_TRUE(calls_.isEmpty());
    // The dialog keeps the scheme in force.
    const QImage before = dialog->grab().toImage();
    // The dialog's top edge must still be drawn in the pink scheme while the dark choice is
    // pending.
    EXPECT_EQ(before.pixel(dialog->width() / 2, 4), 0xFFF7D6F7u);

    // A font-size step rebuilds the shell; the pending choice stays.
    QTest::keyClick(test::child<QSlider>(dialog, "fontSizeSlider"), Qt::Key_Left);
    EXPECT_EQ(selectedTheme(dialog), 1);
    EXPECT_EQ(ColorSchemeProvider::of(dialog).colorMode, ColorMode::pink);

    test::click(test::child<QWidget>(dialog, "okButton"));
    // The Left step from 18 records 16. OK then sends 16 again and finally colorMode 1, which is
    // dark.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("fontSize 16"), QStringLiteral("fontSize 16"), QStringLiteral("colorMode 1")}));
    EXPECT_EQ(provider_->data().colorMode, ColorMode::dark);
}

TEST_F(SettingsDialogTest, DismissKeepsTheThemeAndTheFontSize) {
    SettingsDialog* dialog = open(18.0);
    test::click(test::child<QWidget>(dialog, "themeOption2"));
    QTest::keyClick(test::child<QSlider>(dialog, "fontSizeSlider"), Qt::Key_Right);
    // (5, 5) is far outside the dialog centred in 800x600, so the widget there is the barrier.
    QWidget* barrier = window_.childAt(5, 5);  // the shade around the dialog
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, barrier->mapFrom(&window_, QPoint(5, 5)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isModalDialogOpen(dialog); }, 5000));
    // A slider step applied before dismissal is kept, while the Professional theme choice is
    // dropped.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("fontSize 20")}));
    EXPECT_EQ(provider_->data().colorMode, ColorMode::pink);

    // Opened again, the dialog shows the mode in force, not the discarded choice.
    SettingsDialog* again = open(20.0);
    EXPECT_EQ(selectedTheme(again), 0);
    closeModalDialog(again);
}

TEST_F(SettingsDialogTest, DrawsInTheSchemeInForce) {
    // With the provider switched to dark before opening, the dialog reads that scheme and marks
    // row 1.
    provider_->setData(data(ColorMode::dark));
    SettingsDialog* dialog = open(18.0);
    const QImage image = dialog->grab().toImage();
    EXPECT_EQ(image.pixel(dialog->width() / 2, 4), 0xFF1A1A2Eu);  // dark dialogBackground
    EXPECT_EQ(selectedTheme(dialog), 1);
    auto* link = test::child<QWidget>(dialog, "websiteLink")->findChild<QLabel*>();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->styleSheet(), QStringLiteral("color: rgba(33, 150, 243, 255);"));
    closeModalDialog(dialog);
}

TEST_F(SettingsDialogTest, WebsiteLinkAsksTheLauncherFirst) {
    struct Case {
        const char* name;
        bool answer;
        bool fail;
        QStringList calls;
        int reported;
    };
    const QString url = QStringLiteral("https://quenmoor.com");
    // When canLaunch answers false, launch is skipped. When canLaunch throws, one error is
    // reported and launch is skipped. The dialog stays open in every case.
    const Case cases[] = {
        {"can open", true, false, {QStringLiteral("canLaunch ") + url, QStringLiteral("launch ") + url}, 0},
        {"cannot open", false, false, {QStringLiteral("canLaunch ") + url}, 0},
        {"launcher fails", true, true, {QStringLiteral("canLaunch ") + url}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLauncher launcher;
        launcher.answer = c.answer;
        launcher.fail = c.fail;
        ScopedUrlLauncher installed(&launcher);
        int reported = 0;
        ScopedUncaughtErrorHandler handler([&](const QString&) { ++reported; });

        SettingsDialog* dialog = open(18.0);
        test::click(test::child<QWidget>(dialog, "websiteLink"));
        // Gives the launcher's coroutines time to run before the calls are checked.
        QTest::qWait(20);
        EXPECT_EQ(launcher.calls, c.calls);
        EXPECT_EQ(reported, c.reported);
        EXPECT_TRUE(isModalDialogOpen(dialog));
        closeModalDialog(dialog);
    }
}

TEST_F(SettingsDialogTest, TheSliderShowsItsValueOverTheHandleOnlyWhileHeld) {
    SettingsDialog* dialog = open(18.0);
    auto* slider = test::child<QSlider>(dialog, "fontSizeSlider");
    auto* bubble = test::child<QLabel>(dialog, "sliderValueLabel");
    EXPECT_FALSE(bubble->isVisible()) << "no second, permanent number";
    EXPECT_FALSE(slider->geometry().intersects(bubble->geometry()) && bubble->isVisible());

    // Press on the handle (position 4 of 0..9), drag one step right, release.
    QStyleOptionSlider option;
    // Fills a style option from the slider's current state so the style can report where the
    // handle is drawn, which is at position 4 for size 18.
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    ASSERT_TRUE(slider->isSliderDown());
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->text(), QStringLiteral("18"));
    const QPoint handleTop = slider->mapTo(dialog, QPoint(handle.center().x(), handle.top()));
    EXPECT_NEAR(bubble->geometry().center().x(), handleTop.x(), 2) << "centred over the handle";
    EXPECT_LT(bubble->geometry().bottom(), handleTop.y());

    // Roughly the pixels per slider position: the track length without the handle, divided by the
    // 9 steps.
    const int step = (slider->width() - handle.width()) / slider->maximum();
    // The move is built by hand so that it carries the held left button, which a drag needs.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle.center() + QPoint(step, 0)),
                     QPointF(slider->mapToGlobal(handle.center() + QPoint(step, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_EQ(bubble->text(), QStringLiteral("20"));
    EXPECT_GT(bubble->geometry().center().x(), handleTop.x() + step / 2) << "it follows the handle";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle.center() + QPoint(step, 0));
    EXPECT_FALSE(bubble->isVisible());
    // Dragging one step and releasing applies 20 exactly once.
    EXPECT_EQ(calls_, QStringList{QStringLiteral("fontSize 20")});
    closeModalDialog(dialog);
}

TEST_F(SettingsDialogTest, TheSlidersInactivePartIsPrimaryTextAtAlpha77) {
    SettingsDialog* dialog = open(18.0);
    auto* slider = test::child<QSlider>(dialog, "fontSizeSlider");
    const QImage image = dialog->grab().toImage();
    const QRect onDialog(slider->mapTo(dialog, QPoint(0, 0)), slider->size());
    const int y = onDialog.center().y();
    const auto pink = getColorScheme(ColorMode::pink);
    const AppColorScheme& scheme = *pink;
    // Per-channel alpha blend with rounding: (o*a + u*(255-a) + 127)/255. For example, o=0, u=255,
    // a=77 gives 45517/255, which is 178.
    auto blend = [](QRgb over, QRgb under, int alpha) {
        auto c = [&](int o, int u) { return (o * alpha + u * (255 - alpha) + 127) / 255; };
        return qRgb(c(qRed(over), qRed(under)), c(qGreen(over), qGreen(under)), c(qBlue(over), qBlue(under)));
    };
    // Allows 3 levels per channel for rounding and antialiasing.
    auto near = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
    };
    const QRgb inactive = blend(scheme.primaryText, scheme.dialogBackground, 77);
    // The active part is primaryText with its alpha dropped.
    const QRgb active = qRgb(qRed(scheme.primaryText), qGreen(scheme.primaryText), qBlue(scheme.primaryText));
    // Handle at position 4 of 0..9: the left end is active, the right end inactive, painted once.
    const QRgb left = image.pixel(onDialog.left() + 8, y);
    // Sampling 8 px in from each end avoids the rounded ends. If the inactive part were painted
    // twice, its alpha would stack and miss the single blend.
    const QRgb right = image.pixel(onDialog.right() - 8, y);
    EXPECT_TRUE(near(left, active)) << std::hex << left;
    EXPECT_TRUE(near(right, inactive)) << std::hex << right << " expected " << inactive;
    closeModalDialog(dialog);
}

TEST_F(SettingsDialogTest, OnlyTheLinksTextOpensTheWebsiteAndOkIsNotBold) {
    FakeLauncher launcher;
    ScopedUrlLauncher installed(&launcher);
    SettingsDialog* dialog = open(18.0);
    QWidget* link = test::child<QWidget>(dialog, "websiteLink");
    auto* text = link->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    // Beside the text, on the same line.
    const QPoint beside = link->mapTo(dialog, QPoint(text->sizeHint().width() + 30, link->height() / 2));
    ASSERT_LT(beside.x(), dialog->width() - 30);
    QWidget* under = dialog->childAt(beside);
    // The press goes to whatever widget is under that point, or to the dialog itself. Either way
    // it must not reach the launcher.
    if (under) QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(dialog, beside));
    else QTest::mouseClick(dialog, Qt::LeftButton, {}, beside);
    QTest::qWait(20);
    EXPECT_TRUE(launcher.calls.isEmpty()) << launcher.calls.join(' ').toStdString();
    test::click(text);
    // A click on the text makes two calls, canLaunch and then launch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.calls.size() == 2; }, 5000));

    auto* ok = test::child<QPushButton>(dialog, "okButton");
    EXPECT_LT(ok->font().weight(), QFont::DemiBold);
    closeModalDialog(dialog);
}

TEST_F(SettingsDialogTest, WebsiteLinkWithoutALauncherDoesNothing) {
    // With no launcher installed, clicking the link must do nothing and leave the dialog open.
    ScopedUrlLauncher none(nullptr);
    SettingsDialog* dialog = open(18.0);
    test::click(test::child<QWidget>(dialog, "websiteLink"));
    QTest::qWait(20);
    EXPECT_TRUE(isModalDialogOpen(dialog));
    closeModalDialog(dialog);
}

// The dialog as the app opens it: from the grid's menu cell, over the real shell, which stores
// every setting in a preferences file.
class SettingsInTheAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<DayvaneApp>();
        ASSERT_TRUE(test::showApp(*app_));
    }
    void TearDown() override {
        app_.reset();
        QTest::qWait(1);  // callers of dialogs closed with the app resume, and find it gone
    }

    SettingsDialog* openSettings() { return test::openSettingsFromMenu(*app_); }
    QJsonObject file() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // Looks up `key` under the fixed prefix that the app puts on its stored keys.
    QJsonValue stored(const char* key) const { return file().value(QStringLiteral("dayvane.") + QLatin1String(key)); }

    FakeClock clock_{LocalDateTime::local(2026, 5, 2, 9, 0)};
    ScopedClock scoped_{&clock_};
    test::FreshStore store_;
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("preferences.json"));
    ScopedPreferencesLocator locator_{[this]() -> std::optional<QString> { return path_; }};
    std::unique_ptr<DayvaneApp> app_;
};

TEST_F(SettingsInTheAppTest, SliderStepsAreStoredInOrderAndOkWithTheSameThemeWritesOnlyTheFontSize) {
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog alone writes no preferences file.
    EXPECT_FALSE(QFile::exists(path_));
    auto* slider = dialog->findChild<QSlider*>(QStringLiteral("fontSizeSlider"));

    // Each step is in the file, and on the page behind, before the next one is made.
    for (double expected : {20.0, 22.0, 24.0}) {
        SCOPED_TRACE(expected);
        QTest::keyClick(slider, Qt::Key_Right);
        // Each step must reach both the file and the home page before the next key press.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored("fontSize").toDouble() == expected; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app_->homePage()->fontSize() == expected; }, 5000));
    }
    EXPECT_TRUE(isModalDialogOpen(dialog));

    // Counts completed setter calls from the app, so OK can be shown to trigger exactly one.
    QSignalSpy calls(&app_->state(), &DayvaneAppState::settingsCallFinished);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.count() >= 1; }, 5000));
    // The extra wait lets a late second call show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(calls.count(), 1) << "the font size only";
    EXPECT_EQ(stored("fontSize").toDouble(), 24.0);
    // No colorMode key is written, because the theme was never changed.
    EXPECT_FALSE(file().contains(QStringLiteral("dayvane.colorMode")));
    EXPECT_EQ(app_->provider()->data().colorMode, ColorMode::pink);
}

TEST_F(SettingsInTheAppTest, DismissKeepsTheThemeAndOkAppliesAndStoresIt) {
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("themeOption1")), Qt::LeftButton);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the modal layer's dismiss
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->findChild<SettingsDialog*>() == nullptr; }, 5000));
    QTest::qWait(50);
    // Dismissing stores nothing, so the file does not exist yet.
    EXPECT_FALSE(QFile::exists(path_));
    EXPECT_EQ(app_->provider()->data().colorMode, ColorMode::pink);

    dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("themeOption0"))->findChildren<QLabel*>().first()->property("selected").toBool());
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("themeOption1")), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->provider()->data().colorMode == ColorMode::dark; }, 5000));
    // Dark is stored as 1, and the untouched font size 18 is written alongside it.
    EXPECT_EQ(stored("colorMode").toInt(-1), 1);
    EXPECT_EQ(stored("fontSize").toDouble(), 18.0);
}

class FakeBackgroundService : public BackgroundService {
public:
    QCoro::Task<void> setKeepRunningWhenClosed(bool enabled) override {
        calls << QStringLiteral("keepRunning %1").arg(enabled);
        co_return;
    }
    QCoro::Task<void> setStartAtLogin(bool enabled) override {
        calls << QStringLiteral("startAtLogin %1").arg(enabled);
        // The call is recorded before throwing, so a refused call still shows in `calls`.
        if (refuseLogin) throw std::runtime_error("cannot write /x/autostart/com.quenmoor.dayvane.desktop: Permission denied");
        co_return;
    }
    QStringList calls;
    bool refuseLogin = false;
};

TEST_F(SettingsInTheAppTest, RunningWithoutTheWindowIsChosenByKeyboardStoredAndHandedToTheHost) {
    FakeBackgroundService service;
    ScopedBackgroundService scoped{&service};
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    auto* keep = dialog->findChild<QCheckBox*>(QStringLiteral("keepRemindingWhenClosed"));
    auto* login = dialog->findChild<QCheckBox*>(QStringLiteral("startAtLogin"));
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(login, nullptr);
    // Both off by default; a screen reader hears check boxes with their texts.
    EXPECT_FALSE(keep->isChecked());
    EXPECT_FALSE(login->isChecked());
    for (QCheckBox* box : {keep, login}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
        EXPECT_EQ(accessible->text(QAccessible::Name), box->text());
    }
    EXPECT_EQ(keep->text(), QStringLiteral("Keep reminding when the window is closed"));
    EXPECT_EQ(login->text(), QStringLiteral("Start at login"));

    // From the slider: Tab to the theme, Tab to the first box, Space; Tab, Space.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->findChild<QSlider*>(); }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), keep);
    QTest::keyClick(keep, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored("keepRemindingWhenClosed") == QJsonValue(true); }, 5000));
    QTest::keyClick(keep, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), login);
    QTest::keyClick(login, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored("startAtLogin") == QJsonValue(true); }, 5000));
    // Each toggle goes to the service once, in the order it was made.
    EXPECT_EQ(service.calls, (QStringList{QStringLiteral("keepRunning 1"), QStringLiteral("startAtLogin 1")}));
    EXPECT_TRUE(isModalDialogOpen(dialog)) << "applied at once, the dialog stays";

    // A login entry the host cannot write: said in the dialog; the choice stays stored.
    service.refuseLogin = true;
    // This Space unchecks the box. The service then throws on that call.
    QTest::keyClick(login, Qt::Key_Space);
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("backgroundMessage"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 5000));
    EXPECT_TRUE(message->text().contains(QStringLiteral("Permission denied"))) << message->text().toStdString();
    // The new unchecked value is stored even though the host refused it.
    EXPECT_EQ(stored("startAtLogin"), QJsonValue(false));

    // Opened again, the dialog shows what is stored.
    closeModalDialog(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->findChild<SettingsDialog*>() == nullptr; }, 5000));
    dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("keepRemindingWhenClosed"))->isChecked());
    // Reopened, the dialog shows the stored values, and the earlier error message is gone.
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("startAtLogin"))->isChecked());
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("backgroundMessage"))->isVisible());
}

TEST_F(SettingsInTheAppTest, AHostThatCannotRunWithoutTheWindowIsNotOfferedTheTwoSettings) {
    // With no background service the two boxes still exist but are hidden.
    ScopedBackgroundService none{nullptr};
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    for (const char* name : {"keepRemindingWhenClosed", "startAtLogin"}) {
        SCOPED_TRACE(name);
        auto* box = dialog->findChild<QCheckBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isVisible());
    }
}

}  // namespace

}  // namespace dayvane
