// The root of everything the app shows, and the owner of the two display settings.
//
// DayvaneApp wraps its page stack (one page, CalendarHomePage) in a ColorSchemeProvider, with the
// font family Roboto, the locale en_US and the title "Dayvane". Creating it gives the whole
// application one fixed light look (applyLightTheme), whatever the desktop's style and palette,
// and its provider changes colour schemes over kThemeAnimationMs. Its state, DayvaneAppState,
// starts with font size 18.0 and the pink scheme and starts _loadSettings (not awaited) before the
// page is first built: settings the preferences store already holds in memory (it reads its file in
// one synchronous step) apply to that first build; settings that arrive later rebuild the shell,
// and until then the frames use the defaults. The state changes only through _setFontSize and
// _setColorMode, which persist first and apply second. Overlapping calls take turns: each waits
// for the ones started before it, so writes and display updates happen in call order and the last
// value wins both in the file and on screen.
//
// Thread: the UI thread. Failure: a preferences store that cannot be loaded fails the call that
// needed it (its flow ends, reported as an uncaught error) and the display keeps its values; a
// write that fails is logged by the store and the value is applied anyway.
#pragma once

#include "color_scheme_provider.h"
#include "color_schemes.h"

#include <QDate>
#include <QObject>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <map>

class QStackedWidget;

namespace dayvane {

class CalendarHomePage;
class ColorSchemeProvider;
class DayvaneApp;

class DayvaneAppState : public QObject {
    Q_OBJECT
public:
    explicit DayvaneAppState(DayvaneApp* app);

    double _fontSize = 18.0;
    ColorMode _colorMode = ColorMode::pink;

    QCoro::Task<void> _loadSettings();
    QCoro::Task<void> _setFontSize(double requested);
    QCoro::Task<void> _setColorMode(ColorMode mode);

    // One state update: applies `change` and rebuilds the shell.
    void setState(const std::function<void()>& change);
    void build();

    // What a build hands to the provider and to the home page.
    ColorSchemeProvider::Data providerData();
    std::function<void(double)> fontSizeSetter();

    static constexpr double kMinFontSize = 10.0;
    static constexpr double kMaxFontSize = 28.0;
    static constexpr double kDefaultFontSize = 18.0;
    // A stored size above this (a hand-edited file) is not drawable and loads as the default.
    static constexpr double kMaxDrawableFontSize = 1000.0;

signals:
    // A call of _loadSettings, _setFontSize or _setColorMode has finished (also on failure).
    void settingsCallFinished();

private:
    class Turn;
    struct TurnAwaiter;
    quint64 _nextTicket = 0;
    quint64 _serving = 0;
    std::map<quint64, std::coroutine_handle<>> _waiting;
    void endTurn();

    DayvaneApp* _app;
};

class DayvaneApp : public QWidget {
    Q_OBJECT
public:
    explicit DayvaneApp(QWidget* parent = nullptr);
    ~DayvaneApp() override;

    // Loads what the first frame measures and draws text with (the font database, the Roboto
    // engines of the default size and the glyphs of the month) into the calling thread's font
    // cache, so that this can be done while the UI thread would otherwise wait. UI thread only;
    // harmless to repeat or to skip.
    static void warmUpFonts();

    // Makes the application's style Fusion and its palette Fusion's fixed light one, every role of
    // every colour group set, so a desktop palette (dark or not, also one that changes later)
    // reaches none of the toolkit's own parts: pickers, placeholders, scroll bars, tooltips.
    // UI thread; idempotent.
    static void applyLightTheme();
    static constexpr int kThemeAnimationMs = 200;

    DayvaneAppState& state() { return *_state; }
    ColorSchemeProvider* provider() const { return _provider; }
    CalendarHomePage* homePage() const { return _homePage; }

    // Selects `day` on the home page (its month shown) and brings the window that holds the app
    // to the front: shown if hidden, restored if minimised, raised and activated.
    void showDay(QDate day);

protected:
    // Focus given to the root (the host focuses its content) goes on to the home page.
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class DayvaneAppState;
    ColorSchemeProvider* _provider = nullptr;
    QStackedWidget* _pages = nullptr;
    CalendarHomePage* _homePage = nullptr;
    DayvaneAppState* _state = nullptr;
};

}  // namespace dayvane
