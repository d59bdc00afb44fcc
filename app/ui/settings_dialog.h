// The settings dialog, which doubles as the about box: font size, colour theme, version and the
// maker's website.
//
// The home page shows it with showModalDialog(page, new SettingsDialog(fontSize, setter)) and does
// not wait for it. `onFontSizeChanged` is the shell's font-size setter; it is called, not awaited,
// on every slider change and on OK.
//
// Thread: the UI thread. Ownership: the modal dialog layer owns the widget once shown.
#pragma once

#include <QWidget>

#include <functional>

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    SettingsDialog(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    double fontSize() const { return fontSize_; }

private:
    const double fontSize_;
    const std::function<void(double)> onFontSizeChanged_;
};
