#include "calendar_header.h"

#include "accessibility.h"
#include "calendar_day.h"
#include "callback.h"
#include "cell_painting.h"
#include "color_scheme_provider.h"
#include "ink_ripple.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Space and Enter act as a tap on the header's parts.
bool isPressKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

// A flat text button: the label in primaryText, the toolkit's ink ripple while pressed.
class HeaderButton : public QWidget {
public:
    HeaderButton(QString text, QString accessibleName, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), ripple_(this) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        accessibility::setRole(this, QAccessible::Button);
        setAccessibleName(accessibleName);
    }
    std::function<void()> onPressed;
    double fontSize = 18.0;
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(sizedFont(this, fontSize + 4));
        return {metrics.horizontalAdvance(text_) + 16, std::max(48, metrics.height() + 16)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ripple_.paint(painter);
        painter.setFont(sizedFont(this, fontSize + 4));
        painter.setPen(argb(ColorSchemeProvider::of(this).colorScheme->primaryText));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        ripple_.press(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        ripple_.release();
        if (rect().contains(event->position().toPoint())) invokeCallback(onPressed);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!isPressKey(event)) return QWidget::keyPressEvent(event);
        event->accept();
        invokeCallback(onPressed);
    }

private:
    QString text_;
    InkRipple ripple_;
};

// The month title; a tap anywhere on it calls back, with no feedback.
class HeaderTitle : public QWidget {
public:
    explicit HeaderTitle(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::TabFocus);
        accessibility::setRole(this, QAccessible::Button);
    }
    std::function<void()> onTap;
    QString text;
    double fontSize = 18.0;

    QSize sizeHint() const override {
        const QFontMetrics metrics(sizedFont(this, fontSize + 6));
        return {metrics.horizontalAdvance(text), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(sizedFont(this, fontSize + 6));
        painter.setPen(argb(ColorSchemeProvider::of(this).colorScheme->primaryText));
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) invokeCallback(onTap);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (!isPressKey(event)) return QWidget::keyPressEvent(event);
        event->accept();
        invokeCallback(onTap);
    }
};

CalendarHeader::CalendarHeader(QWidget* parent)
    : QWidget(parent),
      previous_((accessibility::install(), new HeaderButton(QStringLiteral("<<"), QStringLiteral("Previous month"), this))),
      title_(new HeaderTitle(this)),
      next_(new HeaderButton(QStringLiteral(">>"), QStringLiteral("Next month"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(previous_, 1);
    layout->addWidget(title_, 5);
    layout->addWidget(next_, 1);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    previous_->setObjectName(QStringLiteral("previousMonth"));
    title_->setObjectName(QStringLiteral("monthTitle"));
    next_->setObjectName(QStringLiteral("nextMonth"));
    previous_->onPressed = [this] { invokeCallback(inputs_.onPrevious); };
    next_->onPressed = [this] { invokeCallback(inputs_.onNext); };
    title_->onTap = [this] { invokeCallback(inputs_.onTitleTap); };
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CalendarHeader::setInputs(Inputs inputs) {
    const bool resized = inputs.fontSize != inputs_.fontSize;
    inputs_ = std::move(inputs);
    previous_->fontSize = next_->fontSize = title_->fontSize = inputs_.fontSize;
    title_->text = monthTitle(inputs_.month);
    accessibility::setName(title_, title_->text + QStringLiteral(", go to current month"));
    if (resized) {
        previous_->updateGeometry();
        next_->updateGeometry();
        title_->updateGeometry();
    }
    update();
    title_->update();
    previous_->update();
    next_->update();
}

QWidget* CalendarHeader::previousButton() const { return previous_; }
QWidget* CalendarHeader::nextButton() const { return next_; }
QWidget* CalendarHeader::titleArea() const { return title_; }
QString CalendarHeader::titleText() const { return title_->text; }

void CalendarHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), argb(ColorSchemeProvider::of(this).colorScheme->calendarBackground));
}
