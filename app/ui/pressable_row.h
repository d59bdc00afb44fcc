// A plain widget that reacts to a left-button press released on it (the repeat options, the
// theme options and the website link react on their whole area), and to Space, or also Enter
// when setPressOnEnter(true), while it has the keyboard focus. It is in the Tab chain; a click
// does not focus it.
#pragma once

#include <QWidget>

#include <functional>

namespace dayvane {

class PressableRow : public QWidget {
public:
    PressableRow(std::function<void()> onPress, QWidget* parent = nullptr);
    void setPressOnEnter(bool pressOnEnter) { _pressOnEnter = pressOnEnter; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press();

    std::function<void()> _onPress;
    bool _pressOnEnter = false;
};

}  // namespace dayvane
