#include "dayvane_app.h"

#include "calendar_day.h"
#include "calendar_home_page.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "preferences_store.h"
#include "reminder_refresher.h"
#include "uncaught_errors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QLocale>
#include <QPointer>
#include <QFocusEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dayvane {

namespace {
const QString kFontFamily = QStringLiteral("Roboto");
const QString kFontSizeKey = QStringLiteral("fontSize");
const QString kColorModeKey = QStringLiteral("colorMode");
}  // namespace

// Waits until every settings call started earlier has finished.
struct DayvaneAppState::TurnAwaiter {
    DayvaneAppState* state;
    quint64 ticket;
    bool await_ready() const noexcept { return state->_serving == ticket; }
    void await_suspend(std::coroutine_handle<> h) { state->_waiting[ticket] = h; }
    void await_resume() const noexcept {}
};

// Ends the turn when the call ends, also when it fails.
class DayvaneAppState::Turn {
public:
    explicit Turn(DayvaneAppState* state) : _state(state) {}
    ~Turn() {
        if (_state) _state->endTurn();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    QPointer<DayvaneAppState> _state;
};

void DayvaneAppState::endTurn() {
    ++_serving;
    emit settingsCallFinished();
    const auto next = _waiting.find(_serving);
    if (next == _waiting.end()) return;
    const std::coroutine_handle<> h = next->second;
    _waiting.erase(next);
    QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
}

DayvaneAppState::DayvaneAppState(DayvaneApp* app) : QObject(app), _app(app) {}

void DayvaneAppState::setState(const std::function<void()>& change) {
    if (change) change();
    build();
}

ColorSchemeProvider::Data DayvaneAppState::providerData() {
    QPointer<DayvaneAppState> self(this);
    return {getColorScheme(_colorMode), _colorMode,
            [self](ColorMode mode) { if (self) runDetached(self->_setColorMode(mode)); }};
}

std::function<void(double)> DayvaneAppState::fontSizeSetter() {
    QPointer<DayvaneAppState> self(this);
    return [self](double size) { if (self) runDetached(self->_setFontSize(size)); };
}

void DayvaneAppState::build() {
    // Before the shell's first build there is nothing to hand the values to; that build reads them.
    if (!_app->_homePage) return;
    _app->_provider->setData(providerData());
    _app->_homePage->setInputs(_fontSize, fontSizeSetter());
}

QCoro::Task<void> DayvaneAppState::_loadSettings() {
    TurnAwaiter turn{this, _nextTicket++};
    co_await turn;
    Turn guard(this);
    QPointer<DayvaneAppState> self(this);
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    if (!self) co_return;
    const std::optional<double> fontSize = store->getDouble(kFontSizeKey);
    const std::optional<long long> colorMode = store->getInt(kColorModeKey);
    setState([&] {
        // Used as stored (no clamping on load); only a size that cannot be drawn falls back.
        _fontSize = fontSize && std::isfinite(*fontSize) && *fontSize > 0 && *fontSize <= kMaxDrawableFontSize
                        ? *fontSize
                        : kDefaultFontSize;
        _colorMode = colorModeFromIndex(colorMode.value_or(0));
    });
}

QCoro::Task<void> DayvaneAppState::_setFontSize(double requested) {
    const double size = std::clamp(requested, kMinFontSize, kMaxFontSize);
    TurnAwaiter turn{this, _nextTicket++};
    co_await turn;
    Turn guard(this);
    QPointer<DayvaneAppState> self(this);
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    co_await store->setDouble(kFontSizeKey, size);
    if (!self) co_return;
    setState([&] { _fontSize = size; });
}

QCoro::Task<void> DayvaneAppState::_setColorMode(ColorMode mode) {
    TurnAwaiter turn{this, _nextTicket++};
    co_await turn;
    Turn guard(this);
    QPointer<DayvaneAppState> self(this);
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    co_await store->setInt(kColorModeKey, static_cast<long long>(mode));
    if (!self) co_return;
    setState([&] { _colorMode = mode; });
}

void DayvaneApp::applyLightTheme() {
    if (QApplication::style()->name() != QLatin1String("fusion")) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    }
    QPalette light = QApplication::style()->standardPalette();
    // Setting each brush marks it as the application's own, so the platform's palette never fills in.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            light.setBrush(g, r, light.brush(g, r));
        }
    }
    QApplication::setPalette(light);
    QToolTip::setPalette(light);
}

DayvaneApp::DayvaneApp(QWidget* parent) : QWidget(parent) {
    applyLightTheme();
    setWindowTitle(QStringLiteral("Dayvane"));
    setFont(QFont(kFontFamily));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // Settings the store already holds apply at once, so the first build below uses them and the
    // page is built (and queries the store) once rather than again straight away.
    _state = new DayvaneAppState(this);
    runDetached(_state->_loadSettings());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _provider = new ColorSchemeProvider(_state->providerData(), this);
    _provider->setTransitionDuration(kThemeAnimationMs);
    layout->addWidget(_provider);
    _pages = new QStackedWidget(_provider);
    _provider->layout()->addWidget(_pages);
    _homePage = new CalendarHomePage(_state->_fontSize, _state->fontSizeSetter(), _pages);
    _pages->addWidget(_homePage);

    // A new day (midnight, or a wake or clock change that crossed one) moves today's highlight,
    // the marks and the list on; a selection that followed today follows it to the new day.
    connect(&ReminderRefresher::instance(), &ReminderRefresher::dayChanged, _homePage,
            [page = _homePage](QDate previousDay, QDate) {
                CalendarHomePageState& state = page->state();
                const LocalDateTime selected = state._selectedDay;
                if (QDate(selected.year(), selected.month(), selected.day()) == previousDay) {
                    state._resetToCurrentMonth();
                } else {
                    state.setState();
                }
            });
}

DayvaneApp::~DayvaneApp() = default;

void DayvaneApp::showDay(QDate day) {
    if (_homePage && day.isValid()) {
        _homePage->state().setState([state = &_homePage->state(), day] {
            state->_selectedDay = LocalDateTime::local(day.year(), day.month(), day.day());
            state->_displayedMonth = LocalDateTime::local(day.year(), day.month(), 1);
        });
    }
    QWidget* top = window();
    if (top->isHidden()) top->show();
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
}

void DayvaneApp::focusInEvent(QFocusEvent* event) {
    // From the event loop, after the focus event of the root itself has gone out.
    const Qt::FocusReason reason = event->reason();
    QMetaObject::invokeMethod(this, [this, reason] { if (hasFocus() && _homePage) _homePage->focusSelectedDay(reason); },
                              Qt::QueuedConnection);
}

void DayvaneApp::warmUpFonts() {
    // The sizes and texts of the first frame at the default font size: day cells and weekday titles
    // at the size itself, the menu cell at +2, the header's buttons at +4 and its title at +6, the
    // list at -1 (see the widgets' paint code). Drawing them once creates the font engines and
    // caches their glyphs, which the first frame then finds ready.
    const int size = static_cast<int>(DayvaneAppState::kDefaultFontSize);
    const QString days = QStringLiteral("0123456789") + weekDayLabels().join(QString());
    const std::pair<int, QString> samples[] = {
        {size, days},
        {size + 2, QStringLiteral("\u2022")},
        {size + 4, QStringLiteral("<>")},
        {size + 6, monthTitle(Clock::now())},
        {size - 1, QString()},
    };
    QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    for (const auto& [pixelSize, text] : samples) {
        QFont font(kFontFamily);
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        if (text.isEmpty()) {
            QFontMetrics(font).height();
        } else {
            painter.drawText(0, 0, text);
        }
    }
}

}  // namespace dayvane
