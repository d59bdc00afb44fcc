#include "settings_dialog.h"

#include "accessibility.h"
#include "color_scheme_provider.h"
#include "material_icons.h"
#include "modal_dialog.h"
#include "pressable_row.h"
#include "settings_dialog_state.h"
#include "uncaught_errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QRgb kLinkBlue = 0xFF2196F3;
constexpr int kLineSize = 16;
constexpr int kOptionSize = 14;
constexpr int kRadioSize = 20;
constexpr int kValueBubbleWidth = 36;
constexpr int kValueBubbleHeight = 26;
constexpr ColorMode kModes[] = {ColorMode::pink, ColorMode::dark, ColorMode::professional};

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

QString chooseWithFileDialog(QWidget* parent, bool forExport) {
    QFileDialog dialog(parent, forExport ? QStringLiteral("Export calendar file") : QStringLiteral("Import calendar file"),
                       QString(), QStringLiteral("Calendar files (*.ics)"));
    dialog.setAcceptMode(forExport ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forExport ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

SettingsDialog::SettingsDialog(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent)
    : QWidget(parent), fontSize_(fontSize), state_(new _SettingsDialogState(fontSize, std::move(onFontSizeChanged), this)) {
    setObjectName(QStringLiteral("SettingsDialog"));
    accessibility::install();
    accessibility::setRole(this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Settings and about"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(8);

    fontSizeLine_ = new QLabel(this);
    fontSizeLine_->setObjectName(QStringLiteral("fontSizeLine"));
    fontSizeLine_->setFont(sized(kLineSize));
    fontSizeLine_->setTextFormat(Qt::RichText);
    layout->addWidget(fontSizeLine_);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("fontSizeSlider"));
    slider_->setRange(0, _SettingsDialogState::kSliderDivisions);
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setTracking(true);
    slider_->setMinimumWidth(240);
    slider_->setCursor(Qt::PointingHandCursor);
    accessibility::setValueScale(slider_, _SettingsDialogState::sliderValue(0),
                                 _SettingsDialogState::sliderValue(1) - _SettingsDialogState::sliderValue(0));
    slider_->setAccessibleName(QStringLiteral("Font size"));
    layout->addWidget(slider_);
    // The slider's value label: a bubble over the handle while the slider is held, as sliders
    // with divisions show their value; not part of the layout.
    sliderValueLabel_ = new QLabel(this);
    sliderValueLabel_->setObjectName(QStringLiteral("sliderValueLabel"));
    sliderValueLabel_->setFont(sized(kOptionSize));
    sliderValueLabel_->setAlignment(Qt::AlignCenter);
    sliderValueLabel_->setFixedSize(kValueBubbleWidth, kValueBubbleHeight);
    sliderValueLabel_->hide();

    themeHeading_ = new QLabel(QStringLiteral("Color Theme:"), this);
    themeHeading_->setFont(sized(kLineSize));
    layout->addWidget(themeHeading_);

    for (int i = 0; i < 3; ++i) {
        const ColorMode mode = kModes[i];
        auto* row = new PressableRow([state = state_, mode] { state->selectColorMode(mode); }, this);
        row->setObjectName(QStringLiteral("themeOption%1").arg(i));
        accessibility::setRole(row, QAccessible::RadioButton);
        row->setAccessibleName(_SettingsDialogState::colorModeLabel(mode));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 4, 4, 4);
        rowLayout->setSpacing(12);
        themeRadios_[i] = new QLabel(row);
        themeRadios_[i]->setFont(material_icons::font(kRadioSize));
        themeLabels_[i] = new QLabel(_SettingsDialogState::colorModeLabel(mode), row);
        themeLabels_[i]->setFont(sized(kOptionSize));
        rowLayout->addWidget(themeRadios_[i]);
        rowLayout->addWidget(themeLabels_[i], 1);
        themeRows_[i] = row;
        layout->addWidget(row);
    }

    // Calendar files: a chosen file is handed to the state, which reports back in the message line.
    chooseCalendarFile_ = &chooseWithFileDialog;
    auto calendarFileRow = [this, layout](const QString& name, const QString& text, bool forExport, QLabel** label) {
        auto* row = new PressableRow(
            [this, forExport] {
                const QString path = chooseCalendarFile_ ? chooseCalendarFile_(window(), forExport) : QString();
                if (path.isEmpty()) return;
                runDetached(forExport ? state_->exportCalendarFile(path) : state_->importCalendarFile(path));
            },
            this);
        row->setObjectName(name);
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
    importRow_ = calendarFileRow(QStringLiteral("importCalendarFile"), QStringLiteral("Import calendar file…"), false,
                                 &importLabel_);
    exportRow_ = calendarFileRow(QStringLiteral("exportCalendarFile"), QStringLiteral("Export calendar file…"), true,
                                 &exportLabel_);
    calendarFileMessage_ = new QLabel(this);
    calendarFileMessage_->setObjectName(QStringLiteral("calendarFileMessage"));
    calendarFileMessage_->setFont(sized(kOptionSize));
    calendarFileMessage_->setWordWrap(true);
    calendarFileMessage_->hide();
    layout->addWidget(calendarFileMessage_);

    version_ = new QLabel(QStringLiteral("Version: ") + _SettingsDialogState::kVersion, this);
    version_->setFont(sized(kLineSize));
    layout->addSpacing(8);
    layout->addWidget(version_);

    // Only the text reacts, not the free width beside it.
    auto* linkRow = new PressableRow([state = state_] { runDetached(state->openWebsite()); }, this);
    linkRow->setObjectName(QStringLiteral("websiteLink"));
    linkRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    linkRow->setPressOnEnter(true);
    accessibility::setRole(linkRow, QAccessible::Link);
    linkRow->setAccessibleName(_SettingsDialogState::websiteHost());
    linkRow->setAccessibleDescription(_SettingsDialogState::kWebsite);
    auto* linkLayout = new QHBoxLayout(linkRow);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    link_ = new QLabel(_SettingsDialogState::websiteHost(), linkRow);
    QFont linkFont = sized(kLineSize);
    linkFont.setUnderline(true);
    link_->setFont(linkFont);
    link_->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(kLinkBlue)));
    link_->setToolTip(_SettingsDialogState::kWebsite);
    linkLayout->addWidget(link_);
    auto* linkLine = new QHBoxLayout;
    linkLine->addWidget(linkRow);
    linkLine->addStretch(1);
    layout->addLayout(linkLine);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setFlat(true);
    okButton_->setCursor(Qt::PointingHandCursor);
    actions->addWidget(okButton_);
    layout->addLayout(actions);

    connect(slider_, &QSlider::valueChanged, state_,
            [state = state_](int position) { state->onSliderChanged(_SettingsDialogState::sliderValue(position)); });
    connect(slider_, &QSlider::sliderPressed, this, &SettingsDialog::placeValueBubble);
    connect(slider_, &QSlider::sliderReleased, sliderValueLabel_, &QWidget::hide);
    connect(okButton_, &QPushButton::clicked, state_, &_SettingsDialogState::ok);
    connect(state_, &_SettingsDialogState::changed, this, &SettingsDialog::refresh);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::setOnAppointmentsChanged(std::function<void()> callback) {
    state_->setOnAppointmentsChanged(std::move(callback));
}

QSize SettingsDialog::sizeHint() const { return QSize(360, QWidget::sizeHint().height()); }

void SettingsDialog::colorSchemeChanged() { refresh(); }

void SettingsDialog::placeValueBubble() {
    if (!slider_->isSliderDown()) {
        sliderValueLabel_->hide();
        return;
    }
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = slider_->orientation();
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = slider_->sliderPosition();
    option.sliderValue = slider_->value();
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
    const QPoint top = slider_->mapTo(this, QPoint(handle.center().x(), handle.top()));
    sliderValueLabel_->move(top.x() - kValueBubbleWidth / 2, std::max(0, top.y() - kValueBubbleHeight - 4));
    sliderValueLabel_->raise();
    sliderValueLabel_->show();
}

void SettingsDialog::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    paintDialogFrame(this, QColor::fromRgba(ColorSchemeProvider::of(this).colorScheme->dialogBackground));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        state_->takeColorModeOnce();
        refresh();
        // The keyboard starts on the slider, whatever the modal layer focused first.
        QTimer::singleShot(0, slider_, [slider = slider_] { slider->setFocus(Qt::OtherFocusReason); });
    }
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    QWidget* focused = QApplication::focusWidget();
    const auto option = std::find(themeRows_.begin(), themeRows_.end(), focused);
    if (option != themeRows_.end() &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)) {
        const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : 1;
        const int next = (static_cast<int>(option - themeRows_.begin()) + step + 3) % 3;
        event->accept();
        state_->selectColorMode(kModes[next]);
        themeRows_[next]->setFocus(Qt::TabFocusReason);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        okButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsDialog::refresh() {
    if (!shown_) return;  // colours and the pending theme come from the provider, found once placed
    const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
    const _SettingsDialogState& s = *state_;
    const QString text = rgba(scheme.dialogText);
    const QString number = _SettingsDialogState::fontSizeText(s.tempFontSize());

    fontSizeLine_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    fontSizeLine_->setText(QStringLiteral("Font Size: <b>%1</b>").arg(number));

    {
        const QSignalBlocker block(slider_);
        slider_->setValue(_SettingsDialogState::sliderPosition(s.tempFontSize()));
    }
    const QString active = rgba(scheme.primaryText);
    const QString inactive = rgba(withAlpha(scheme.primaryText, 77));
    // The groove itself is the inactive part; the sub-page paints the active part over it. No
    // add-page: painted over the groove, a translucent colour would show twice as dark.
    slider_->setStyleSheet(QStringLiteral("QSlider { min-height: 28px; }"
                                          "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                                          "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                                          "QSlider::handle:horizontal { background: %1; width: 20px; height: 20px;"
                                          " margin: -8px 0; border-radius: 10px; }")
                               .arg(active, inactive));
    sliderValueLabel_->setText(number);
    sliderValueLabel_->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; }").arg(active));
    placeValueBubble();

    themeHeading_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    for (int i = 0; i < 3; ++i) {
        const bool selected = kModes[i] == s.tempColorMode();
        themeRadios_[i]->setText(
            material_icons::glyph(selected ? material_icons::radioButtonChecked : material_icons::radioButtonUnchecked));
        themeRadios_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(selected ? active : text));
        themeRadios_[i]->setProperty("selected", selected);
        accessibility::setChecked(themeRows_[i], selected);
        // The options are one Tab stop: the selected one.
        themeRows_[i]->setFocusPolicy(selected ? Qt::TabFocus : Qt::NoFocus);
        themeLabels_[i]->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    }
    importLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    exportLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    calendarFileMessage_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    calendarFileMessage_->setText(s.calendarFileMessage());
    calendarFileMessage_->setVisible(!s.calendarFileMessage().isEmpty());
    version_->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    okButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 16px; font-family: 'Roboto'; font-size: 14px;"
                                            " font-weight: 500; background: transparent; }"
                                            "QPushButton:hover { background: %2; border-radius: 4px; }")
                                 .arg(active, rgba(withAlpha(scheme.primaryText, 25))));
    update();
}
