#include "settings_dialog.h"

SettingsDialog::SettingsDialog(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent)
    : QWidget(parent), fontSize_(fontSize), onFontSizeChanged_(std::move(onFontSizeChanged)) {
    setObjectName(QStringLiteral("SettingsDialog"));
}

SettingsDialog::~SettingsDialog() = default;
