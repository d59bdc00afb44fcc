// A plain widget that reacts to a left-button press released on it (the repeat options, the
// theme options and the website link react on their whole area).
#pragma once

#include <QWidget>

#include <functional>

class PressableRow : public QWidget {
public:
    PressableRow(std::function<void()> onPress, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onPress_;
};
