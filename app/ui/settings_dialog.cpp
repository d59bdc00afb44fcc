/*
 * Builds the settings and about dialog: a scrolling column with the font size slider, three colour
 * theme options, background checkboxes, calendar file import and export, the sync account section,
 * the version and the website link, with OK kept below the scroll area. Each control hands its
 * action to the owned SettingsDialogState, and the state's changed signal calls refresh(), which
 * rewrites colours, texts and values from the state and the colour scheme provider. Nothing is
 * coloured or painted before the first showEvent; that first show also takes the colour mode once
 * and moves the focus to the slider.
 */
#include "settings_dialog.h"

#include "accessibility.h"
#include "background_service.h"
#include "color_scheme_provider.h"
#include "material_icons.h"
#include "modal_dialog.h"
#include "pressable_row.h"
#include "settings_dialog_state.h"
#include "uncaught_errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace dayvane {

namespace {

constexpr QRgb kLinkBlue = 0xFF2196F3;
constexpr int kLineSize = 16;
constexpr int kOptionSize = 14;
constexpr int kRadioSize = 20;
constexpr int kValueBubbleWidth = 36;
constexpr int kValueBubbleHeight = 26;
// The order of the theme options: index i of _themeRows, _themeRadios and _themeLabels always
// stands for kModes[i], and moveBetweenThemeOptions wraps within these three.
constexpr ColorMode kModes[] = {ColorMode::pink, ColorMode::dark, ColorMode::professional};

// Formats a colour for a style sheet with alpha on the 0–255 scale that qAlpha returns, e.g.
// qRgba(10, 20, 30, 128) gives "rgba(10, 20, 30, 128)".
QString rgba(QRgb c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

QFont sized(int pixelSize) {
    // The shell's family, set explicitly: a style sheet on a label would otherwise drop the
    // inherited one.
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(pixelSize);
    return f;
}

// Runs a modal dialog limited to .ics files: for export a save dialog that may name a new file and
// adds the ics suffix when none is typed, for import an open dialog that accepts only an existing
// file.
QString chooseWithFileDialog(QWidget* parent, bool forExport) {
    QFileDialog dialog(parent, forExport ? QStringLiteral("Export calendar file") : QStringLiteral("Import calendar file"),
                       QString(), QStringLiteral("Calendar files (*.ics)"));
    dialog.setAcceptMode(forExport ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forExport ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    // Cancelling, or accepting with nothing selected, yields an empty string, which the calendar
    // file rows treat as nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

SettingsDialog::SettingsDialog(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent)
    : QWidget(parent), _fontSize(fontSize), _state(new SettingsDialogState(fontSize, std::move(onFontSizeChanged), this)) {
    setObjectName(QStringLiteral("SettingsDialog"));
    accessibility::install();
    accessibility::setRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Settings and about"));

    // Everything but OK scrolls when the window is too short for all of it; OK stays in view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 20, 0, 12);
    outer->setSpacing(8);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("settingsScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area itself is never a Tab stop, so Tab goes straight to the controls inside it.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    _content = new QWidget(_scroll);
    _content->setObjectName(QStringLiteral("settingsContent"));
    _scroll->setWidget(_content);
    _content->setAutoFillBackground(false);  // after setWidget, which turns it on
    outer->addWidget(_scroll, 1);
    // Key presses that the focused child leaves unaccepted travel up to the scroll area; this
    // filter sees them there first (see eventFilter).
    _scroll->installEventFilter(this);
    auto* layout = new QVBoxLayout(_content);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(8);

    _fontSizeLine = new QLabel(this);
    _fontSizeLine->setObjectName(QStringLiteral("fontSizeLine"));
    _fontSizeLine->setFont(sized(kLineSize));
    _fontSizeLine->setTextFormat(Qt::RichText);
    layout->addWidget(_fontSizeLine);

    _slider = new QSlider(Qt::Horizontal, this);
    _slider->setObjectName(QStringLiteral("fontSizeSlider"));
    // Integer positions 0 to kSliderDivisions; SettingsDialogState::sliderValue turns a position
    // into a font size and sliderPosition turns a size back into a position.
    _slider->setRange(0, SettingsDialogState::kSliderDivisions);
    _slider->setSingleStep(1);
    // A page step of 1 makes Page Up, Page Down and clicks on the groove move by one division,
    // like the arrow keys.
    _slider->setPageStep(1);
    _slider->setTracking(true);
    _slider->setMinimumWidth(240);
    _slider->setCursor(Qt::PointingHandCursor);
    accessibility::setValueScale(_slider, SettingsDialogState::sliderValue(0),
                                 SettingsDialogState::sliderValue(1) - SettingsDialogState::sliderValue(0));
    _slider->setAccessibleName(QStringLiteral("Font size"));
    layout->addWidget(_slider);
    // The slider's value label: a bubble over the handle while the slider is held, as sliders
    // with divisions show their value; not part of the layout.
    _sliderValueLabel = new QLabel(this);
    _sliderValueLabel->setObjectName(QStringLiteral("sliderValueLabel"));
    _sliderValueLabel->setFont(sized(kOptionSize));
    _sliderValueLabel->setAlignment(Qt::AlignCenter);
    // The fixed size is what placeValueBubble uses to centre the bubble over the handle and to
    // keep it above the slider.
    _sliderValueLabel->setFixedSize(kValueBubbleWidth, kValueBubbleHeight);
    _sliderValueLabel->hide();

    _themeHeading = new QLabel(QStringLiteral("Color Theme:"), this);
    _themeHeading->setFont(sized(kLineSize));
    layout->addWidget(_themeHeading);

    for (int i = 0; i < 3; ++i) {
        const ColorMode mode = kModes[i];
        // The lambda captures the state pointer and the mode by value, so each row selects its own
        // mode regardless of the loop variable.
        auto* row = new PressableRow([state = _state, mode] { state->selectColorMode(mode); }, this);
        row->setObjectName(QStringLiteral("themeOption%1").arg(i));
        accessibility::setRole(row, QAccessible::RadioButton);
        row->setAccessibleName(SettingsDialogState::colorModeLabel(mode));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 4, 4, 4);
        rowLayout->setSpacing(12);
        // Holds a radio glyph from the icon font; refresh() sets the checked or unchecked glyph
        // and its colour.
        _themeRadios[i] = new QLabel(row);
        _themeRadios[i]->setFont(material_icons::font(kRadioSize));
        _themeLabels[i] = new QLabel(SettingsDialogState::colorModeLabel(mode), row);
        _themeLabels[i]->setFont(sized(kOptionSize));
        rowLayout->addWidget(_themeRadios[i]);
        rowLayout->addWidget(_themeLabels[i], 1);
        _themeRows[i] = row;
        layout->addWidget(row);
    }

    // Running without the window: applied at once, like the font size.
    layout->addSpacing(4);
    auto backgroundBox = [this, layout](const QString& name, const QString& text) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(name);
        box->setFont(sized(kOptionSize));
        box->setAccessibleName(text);
        box->setCursor(Qt::PointingHandCursor);
        layout->addWidget(box);
        return box;
    };
    _keepReminding = backgroundBox(QStringLiteral("keepRemindingWhenClosed"),
                                   QStringLiteral("Keep reminding when the window is closed"));
    _startAtLogin = backgroundBox(QStringLiteral("startAtLogin"), QStringLiteral("Start at login"));
    // Offered only where the host can keep running without its window.
    const bool hostRunsInBackground = BackgroundService::instance() != nullptr;
    _keepReminding->setVisible(hostRunsInBackground);
    _startAtLogin->setVisible(hostRunsInBackground);
    _backgroundMessage = new QLabel(this);
    _backgroundMessage->setObjectName(QStringLiteral("backgroundMessage"));
    _backgroundMessage->setFont(sized(kOptionSize));
    _backgroundMessage->setWordWrap(true);
    _backgroundMessage->hide();
    layout->addWidget(_backgroundMessage);
    // The guard ignores toggles that only repeat the stored value; refresh() also blocks these
    // signals while it sets the boxes, so only a user's click starts the setter.
    connect(_keepReminding, &QCheckBox::toggled, _state, [state = _state](bool on) {
        if (on != state->keepRemindingWhenClosed()) runDetached(state->setKeepRemindingWhenClosed(on));
    });
    connect(_startAtLogin, &QCheckBox::toggled, _state, [state = _state](bool on) {
        if (on != state->startAtLogin()) runDetached(state->setStartAtLogin(on));
    });
    runDetached(_state->loadBackgroundSettings());

    // Calendar files: a chosen file is handed to the state, which reports back in the message line.
    _chooseCalendarFile = &chooseWithFileDialog;
    auto calendarFileRow = [this, layout](const QString& name, const QString& text, bool forExport, QLabel** label) {
        auto* row = new PressableRow(
            [this, forExport] {
                // The file dialog is parented to the top-level window, not to the row.
                const QString path = _chooseCalendarFile ? _chooseCalendarFile(window(), forExport) : QString();
                if (path.isEmpty()) return;
                // The path goes to the state as it was chosen; the result appears later in the
                // calendar file message line when refresh() runs.
                runDetached(forExport ? _state->exportCalendarFile(path) : _state->importCalendarFile(path));
            },
            this);
        row->setObjectName(name);
        // These rows also react to Enter, unlike the theme options, which react to Space only.
        row->setPressOnEnter(true);
        accessibility::setRole(row, QAccessible::Button);
        row->setAccessibleName(text);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 4, 4, 4);
        *label = new QLabel(text, row);
        (*label)->setFont(sized(kOptionSize));
        rowLayout->addWidget(*label, 1);
        layout->addWidget(row);
        return row;
    };
    layout->addSpacing(4);
    // The label's address is passed so the lambda stores the new label into the member that
    // refresh() recolours.
    _importRow = calendarFileRow(QStringLiteral("importCalendarFile"), QStringLiteral("Import calendar file…"), false,
                                 &_importLabel);
    _exportRow = calendarFileRow(QStringLiteral("exportCalendarFile"), QStringLiteral("Export calendar file…"), true,
                                 &_exportLabel);
    _calendarFileMessage = new QLabel(this);
    _calendarFileMessage->setObjectName(QStringLiteral("calendarFileMessage"));
    _calendarFileMessage->setFont(sized(kOptionSize));
    _calendarFileMessage->setWordWrap(true);
    _calendarFileMessage->hide();
    layout->addWidget(_calendarFileMessage);
    _importProgressRow = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(_importProgressRow);
    progressLayout->setContentsMargins(4, 0, 4, 0);
    _importProgress = new QProgressBar(_importProgressRow);
    _importProgress->setObjectName(QStringLiteral("importProgress"));
    // Thousandths: refresh() sets the bar from importPermille, so 1000 is a finished import.
    _importProgress->setRange(0, 1000);
    _importProgress->setTextVisible(false);
    _importProgress->setAccessibleName(QStringLiteral("Import progress"));
    auto* cancelImport = new QPushButton(QStringLiteral("Cancel"), _importProgressRow);
    cancelImport->setObjectName(QStringLiteral("cancelImport"));
    connect(cancelImport, &QPushButton::clicked, this, [this] { _state->cancelImport(); });
    progressLayout->addWidget(_importProgress, 1);
    progressLayout->addWidget(cancelImport);
    // Hidden until the state reports showsImportProgress; refresh() sets its visibility each time.
    _importProgressRow->hide();
    layout->addWidget(_importProgressRow);

    buildSyncSection(layout);

    _version = new QLabel(QStringLiteral("Version: ") + SettingsDialogState::kVersion, this);
    _version->setFont(sized(kLineSize));
    layout->addSpacing(8);
    layout->addWidget(_version);

    // Only the text reacts, not the free width beside it.
    auto* linkRow = new PressableRow([state = _state] { runDetached(state->openWebsite()); }, this);
    linkRow->setObjectName(QStringLiteral("websiteLink"));
    linkRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    linkRow->setPressOnEnter(true);
    accessibility::setRole(linkRow, QAccessible::Link);
    linkRow->setAccessibleName(SettingsDialogState::websiteHost());
    linkRow->setAccessibleDescription(SettingsDialogState::kWebsite);
    auto* linkLayout = new QHBoxLayout(linkRow);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    _link = new QLabel(SettingsDialogState::websiteHost(), linkRow);
    QFont linkFont = sized(kLineSize);
    linkFont.setUnderline(true);
    _link->setFont(linkFont);
    _link->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(kLinkBlue)));
    _link->setToolTip(SettingsDialogState::kWebsite);
    linkLayout->addWidget(_link);
    auto* linkLine = new QHBoxLayout;
    linkLine->addWidget(linkRow);
    // The stretch takes the rest of the line, so the fixed-size row stays only as wide as the link
    // text.
    linkLine->addStretch(1);
    layout->addLayout(linkLine);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    _okButton = new QPushButton(QStringLiteral("OK"), this);
    _okButton->setObjectName(QStringLiteral("okButton"));
    _okButton->setFlat(true);
    _okButton->setCursor(Qt::PointingHandCursor);
    // Its size from the start (refresh() adds the colours), so the dialog's first size holds it.
    _okButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 8px 16px; font-family: 'Roboto'; font-size: 14px;"
                                            " font-weight: 500; background: transparent; }"));
    actions->addWidget(_okButton);
    actions->setContentsMargins(24, 0, 24, 0);
    // OK sits in the outer layout, below the scroll area, so it stays in view whatever the scroll
    // position.
    outer->addLayout(actions);
    // A field reached by Tab scrolls into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Margins of 8 pixels leave a little room around the field; focus moving to OK or outside
        // the content is ignored.
        if (now && _content->isAncestorOf(now)) _scroll->ensureWidgetVisible(now, 8, 8);
    });

    // With tracking on, every position while dragging reaches the state; refresh() sets the value
    // under a QSignalBlocker so it does not feed back here.
    connect(_slider, &QSlider::valueChanged, _state,
            [state = _state](int position) { state->onSliderChanged(SettingsDialogState::sliderValue(position)); });
    // Shown on press; refresh() calls placeValueBubble on each change, so the bubble follows the
    // handle while it is held.
    connect(_slider, &QSlider::sliderPressed, this, &SettingsDialog::placeValueBubble);
    connect(_slider, &QSlider::sliderReleased, _sliderValueLabel, &QWidget::hide);
    connect(_okButton, &QPushButton::clicked, _state, &SettingsDialogState::ok);
    connect(_state, &SettingsDialogState::changed, this, &SettingsDialog::refresh);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildSyncSection(QVBoxLayout* layout) {
    // A two-column grid: labels in column 0, fields and the Find button in column 1, and
    // full-width rows below spanning both.
    _syncSection = new QWidget(this);
    _syncSection->setObjectName(QStringLiteral("syncSection"));
    auto* grid = new QGridLayout(_syncSection);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    _syncHeading = new QLabel(QStringLiteral("Sync"), _syncSection);
    _syncHeading->setFont(sized(kLineSize));
    grid->addWidget(_syncHeading, 0, 0, 1, 2);

    // Row 0 is the heading; labelled() and each row++ take the next free row in order, so the
    // order of the calls below is the order on screen.
    int row = 1;
    // A visible label with the field as its buddy; the field carries the same name for assistive
    // technology.
    auto labelled = [&](QWidget* field, const QString& name, const QString& text) {
        field->setObjectName(name);
        field->setFont(sized(kOptionSize));
        field->setAccessibleName(text);
        auto* label = new QLabel(text, _syncSection);
        label->setFont(sized(kOptionSize));
        label->setBuddy(field);
        _syncFieldLabels << label;
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    _serverAddress = new QLineEdit(_syncSection);
    _serverAddress->setPlaceholderText(QStringLiteral("https://"));
    labelled(_serverAddress, QStringLiteral("syncServerAddress"), QStringLiteral("Server address"));
    _userName = new QLineEdit(_syncSection);
    labelled(_userName, QStringLiteral("syncUserName"), QStringLiteral("User name"));
    _password = new QLineEdit(_syncSection);
    _password->setEchoMode(QLineEdit::Password);
    labelled(_password, QStringLiteral("syncPassword"), QStringLiteral("Password"));

    // Each button is connected with the state as context, so the connection ends if the state is
    // deleted; the buttons are collected for keyPressEvent and for refresh's enabling.
    auto button = [this](const QString& name, const QString& text, auto action) {
        auto* b = new QPushButton(text, _syncSection);
        b->setObjectName(name);
        b->setFont(sized(kOptionSize));
        b->setAccessibleName(text);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        connect(b, &QPushButton::clicked, _state, action);
        _syncButtons << b;
        return b;
    };
    // Reads the three fields at click time, so the search uses whatever is typed, saved or not.
    QPushButton* find = button(QStringLiteral("findCalendars"), QStringLiteral("Find calendars"), [this] {
        runDetached(_state->findCalendars(_serverAddress->text(), _userName->text(), _password->text()));
    });
    grid->addWidget(find, row++, 1, Qt::AlignLeft);
    _calendarChoice = new QComboBox(_syncSection);
    labelled(_calendarChoice, QStringLiteral("syncCalendar"), QStringLiteral("Calendar"));
    // activated fires only for a user's choice, not for the setCurrentIndex in refresh(), so
    // refreshing never re-chooses a calendar.
    connect(_calendarChoice, &QComboBox::activated, _state, [state = _state](int index) { state->chooseCalendar(index); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(button(QStringLiteral("saveSyncAccount"), QStringLiteral("Save account"), [this] {
        runDetached(_state->saveSyncAccount(_serverAddress->text(), _userName->text(), _password->text()));
    }));
    actions->addWidget(button(QStringLiteral("removeSyncAccount"), QStringLiteral("Remove account"),
                              [this] { runDetached(_state->removeSyncAccount()); }));
    actions->addWidget(button(QStringLiteral("syncNow"), QStringLiteral("Sync now"), [this] { _state->syncNow(); }));
    actions->addStretch(1);
    grid->addLayout(actions, row++, 0, 1, 2);

    _syncState = new QLabel(_syncSection);
    _syncState->setObjectName(QStringLiteral("syncState"));
    _syncState->setFont(sized(kOptionSize));
    _syncState->setWordWrap(true);
    grid->addWidget(_syncState, row++, 0, 1, 2);
    _syncMessage = new QLabel(_syncSection);
    _syncMessage->setObjectName(QStringLiteral("syncMessage"));
    _syncMessage->setFont(sized(kOptionSize));
    _syncMessage->setWordWrap(true);
    grid->addWidget(_syncMessage, row++, 0, 1, 2);
    // Column 1 takes the spare width, so the fields grow with the dialog while the labels keep
    // their size.
    grid->setColumnStretch(1, 1);

    // Without sync the section stays hidden and no stored account is loaded.
    _syncSection->setVisible(_state->offersSync());
    layout->addSpacing(4);
    layout->addWidget(_syncSection);
    // The stored account arrives later; fillSyncFields copies it into the fields when the state
    // reports it.
    connect(_state, &SettingsDialogState::syncAccountLoaded, this, &SettingsDialog::fillSyncFields);
    // Enter in a field looks for the calendars (not OK, which would drop what was typed).
    for (QLineEdit* field : {_serverAddress, _userName, _password})
        connect(field, &QLineEdit::returnPressed, find, &QPushButton::click);
    if (_state->offersSync()) runDetached(_state->loadSyncAccount());
}

// Copies only the stored address and user name into the fields; the password field is left
// untouched, and with no stored account nothing changes.
void SettingsDialog::fillSyncFields() {
    const std::optional<SyncAccount>& account = _state->storedSyncAccount();
    if (!account) return;
    _serverAddress->setText(account->serverUrl.toString());
    _userName->setText(account->userName);
}

void SettingsDialog::setOnAppointmentsChanged(std::function<void()> callback) {
    _state->setOnAppointmentsChanged(std::move(callback));
}

// Width fixed at 360; height is the outer top margin, the content's full hint, the spacing, OK's
// hint and the bottom margin, e.g. 20 + 500 + 8 + 36 + 12 = 576.
QSize SettingsDialog::sizeHint() const {
    // The scroll area's own hint is capped; the dialog asks for all of its content.
    const QMargins margins = layout()->contentsMargins();
    return QSize(360, margins.top() + _content->sizeHint().height() + layout()->spacing() +
                          _okButton->sizeHint().height() + margins.bottom());
}

void SettingsDialog::colorSchemeChanged() { refresh(); }

// Shows the bubble centred over the handle while the slider is held and hides it otherwise;
// refresh() calls it after each value change, so it tracks the handle.
void SettingsDialog::placeValueBubble() {
    if (!_slider->isSliderDown()) {
        _sliderValueLabel->hide();
        return;
    }
    // The option mirrors the slider's current state so the style returns the handle rectangle at
    // its present position.
    QStyleOptionSlider option;
    option.initFrom(_slider);
    option.orientation = _slider->orientation();
    option.minimum = _slider->minimum();
    option.maximum = _slider->maximum();
    option.sliderPosition = _slider->sliderPosition();
    option.sliderValue = _slider->value();
    const QRect handle = _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, _slider);
    // The bubble is a child of the dialog and outside any layout, so the handle's top centre is
    // mapped into dialog coordinates.
    const QPoint top = _slider->mapTo(this, QPoint(handle.center().x(), handle.top()));
    // E.g. a handle top centre at (150, 100) moves the bubble to (132, 70); the max keeps it from
    // going above the dialog's top edge.
    _sliderValueLabel->move(top.x() - kValueBubbleWidth / 2, std::max(0, top.y() - kValueBubbleHeight - 4));
    // Raised so it covers the widgets it overlaps, which are siblings under the dialog.
    _sliderValueLabel->raise();
    _sliderValueLabel->show();
}

// Nothing is painted before the first show, matching refresh(), which also waits for that first
// show before reading the provider.
void SettingsDialog::paintEvent(QPaintEvent*) {
    if (!_shown) return;
    paintDialogFrame(this, QColor::fromRgba(ColorSchemeProvider::of(this).colorScheme->dialogBackground));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs only on the first show; later shows keep the state's pending choices.
    if (!_shown) {
        _shown = true;
        // Taken before the refresh below, so the theme options first show the mode the state has
        // taken.
        _state->takeColorModeOnce();
        refresh();
        // The keyboard starts on the slider, whatever the modal layer focused first.
        QTimer::singleShot(0, _slider, [slider = _slider] { slider->setFocus(Qt::OtherFocusReason); });
    }
}

// Acts only when a theme option has the focus and the key is an arrow: it selects the neighbouring
// option, wrapping around, and focuses it. Returns false otherwise so the caller's handling goes
// on.
bool SettingsDialog::moveBetweenThemeOptions(QKeyEvent* event) {
    const int key = event->key();
    const auto option = std::find(_themeRows.begin(), _themeRows.end(), QApplication::focusWidget());
    if (option == _themeRows.end() ||
        !(key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right))
        return false;
    const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
    // Adding 3 keeps the operand non-negative: Up on option 0 gives (0 - 1 + 3) % 3 = 2, Down on
    // option 2 gives (2 + 1 + 3) % 3 = 0.
    const int next = (static_cast<int>(option - _themeRows.begin()) + step + 3) % 3;
    event->accept();
    _state->selectColorMode(kModes[next]);
    // The option gets the focus even though refresh() may have set its policy to NoFocus, since
    // setFocus does not check the policy.
    _themeRows[next]->setFocus(Qt::TabFocusReason);
    return true;
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area would take the arrows for scrolling before they reach keyPressEvent.
    if (watched == _scroll && event->type() == QEvent::KeyPress && moveBetweenThemeOptions(static_cast<QKeyEvent*>(event)))
        return true;
    // Everything else, including arrows with no theme option focused, goes on to the scroll area.
    return QWidget::eventFilter(watched, event);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Read before moveBetweenThemeOptions, which may move the focus.
    QWidget* focused = QApplication::focusWidget();
    if (moveBetweenThemeOptions(event)) return;
    // Enter without modifiers: a focused sync button clicks itself, a sync field is left to its
    // returnPressed connection, and anywhere else it clicks OK.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (auto* button = qobject_cast<QPushButton*>(focused); button && _syncButtons.contains(button)) {
            button->click();
            return;
        }
        if (qobject_cast<QLineEdit*>(focused) && _syncSection->isAncestorOf(focused)) return;  // handled by the field
        _okButton->click();
        return;
    }
    // Other keys, and Enter with modifiers, get the default handling.
    QWidget::keyPressEvent(event);
}

// Rewrites every colour, text, check state, visibility and enabled state from the state and the
// current scheme. It reads only those two, so it can run on every changed signal and on each
// scheme change.
void SettingsDialog::refresh() {
    if (!_shown) return;  // colours and the pending theme come from the provider, found once placed
    const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
    const SettingsDialogState& s = *_state;
    const QString text = rgba(scheme.dialogText);
    const QString number = SettingsDialogState::fontSizeText(s.tempFontSize());

    _fontSizeLine->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _fontSizeLine->setText(QStringLiteral("Font Size: <b>%1</b>").arg(number));

    {
        // Without the blocker, setValue would emit valueChanged and send the rounded size back to
        // the state as a new choice.
        const QSignalBlocker block(_slider);
        _slider->setValue(SettingsDialogState::sliderPosition(s.tempFontSize()));
    }
    const QString active = rgba(scheme.primaryText);
    const QString inactive = rgba(withAlpha(scheme.primaryText, 77));
    // The groove itself is the inactive part; the sub-page paints the active part over it. No
    // add-page: painted over the groove, a translucent colour would show twice as dark.
    _slider->setStyleSheet(QStringLiteral("QSlider { min-height: 28px; }"
                                          "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                                          "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                                          "QSlider::handle:horizontal { background: %1; width: 20px; height: 20px;"
                                          " margin: -8px 0; border-radius: 10px; }")
                               .arg(active, inactive));
    _sliderValueLabel->setText(number);
    _sliderValueLabel->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; }").arg(active));
    // Moves the bubble to the handle's new position, or hides it if the slider is not held.
    placeValueBubble();

    _themeHeading->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    for (int i = 0; i < 3; ++i) {
        const bool selected = kModes[i] == s.tempColorMode();
        _themeRadios[i]->setText(
            material_icons::glyph(selected ? material_icons::radioButtonChecked : material_icons::radioButtonUnchecked));
        _themeRadios[i]->setStyleSheet(QStringLiteral("color: %1;").arg(selected ? active : text));
        _themeRadios[i]->setProperty("selected", selected);
        accessibility::setChecked(_themeRows[i], selected);
        // The options are one Tab stop: the selected one.
        _themeRows[i]->setFocusPolicy(selected ? Qt::TabFocus : Qt::NoFocus);
        _themeLabels[i]->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    }
    for (QCheckBox* box : {_keepReminding, _startAtLogin}) {
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(text));
    }
    {
        // Blocked so that setting the boxes from the state does not run the toggled handlers and
        // start a setter.
        const QSignalBlocker blockKeep(_keepReminding);
        const QSignalBlocker blockStart(_startAtLogin);
        _keepReminding->setChecked(s.keepRemindingWhenClosed());
        _startAtLogin->setChecked(s.startAtLogin());
    }
    _backgroundMessage->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _backgroundMessage->setText(s.backgroundMessage());
    _backgroundMessage->setVisible(!s.backgroundMessage().isEmpty());
    _importLabel->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _exportLabel->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _calendarFileMessage->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _calendarFileMessage->setText(s.calendarFileMessage());
    _calendarFileMessage->setVisible(!s.calendarFileMessage().isEmpty());
    _importProgressRow->setVisible(s.showsImportProgress());
    _importProgress->setValue(s.importPermille());
    _syncHeading->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    for (QLabel* label : _syncFieldLabels) label->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    {
        // Names fall back to the URL when a calendar has no display name; the list is rebuilt only
        // when the names differ, so an unchanged list keeps its items.
        const QSignalBlocker block(_calendarChoice);
        QStringList names;
        for (const CalendarChoice& choice : s.calendarChoices())
            names << (choice.displayName.isEmpty() ? choice.url.toString() : choice.displayName);
        QStringList shown;
        for (int i = 0; i < _calendarChoice->count(); ++i) shown << _calendarChoice->itemText(i);
        if (names != shown) {
            _calendarChoice->clear();
            _calendarChoice->addItems(names);
        }
        _calendarChoice->setCurrentIndex(s.chosenCalendar());
        _calendarChoice->setEnabled(!s.calendarChoices().isEmpty());
    }
    // Every sync button is disabled while the state is busy.
    for (QPushButton* b : _syncButtons) b->setEnabled(!s.syncBusy());
    // These two lookups run after the loop and override it for their buttons: Remove also needs a
    // stored account, and Sync now follows only whether an account is stored.
    findChild<QPushButton*>(QStringLiteral("removeSyncAccount"))->setEnabled(!s.syncBusy() && s.storedSyncAccount());
    findChild<QPushButton*>(QStringLiteral("syncNow"))->setEnabled(s.storedSyncAccount().has_value());
    const QString state = s.syncStateText();
    _syncState->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _syncState->setText(state);
    _syncState->setVisible(!state.isEmpty());
    // The status text is also the label's accessible name, so assistive technology reads the
    // current state.
    _syncState->setAccessibleName(state);
    _syncMessage->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    _syncMessage->setText(s.syncMessage());
    _syncMessage->setVisible(!s.syncMessage().isEmpty());
    _version->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    // Repeats the size rules set in the constructor, so OK keeps its size, and adds the text
    // colour and a hover background.
    _okButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; font-family: 'Roboto'; font-size: 14px;"
                                            " font-weight: 500; background: transparent; }"
                                            "QPushButton:hover { background: %2; border-radius: 4px; }")
                                 .arg(active, rgba(withAlpha(scheme.primaryText, 25))));
    // Repaints the dialog frame with the current scheme's background.
    update();
}

}  // namespace dayvane
