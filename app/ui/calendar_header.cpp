/*
 * Builds the month header from two HeaderButtons and a HeaderTitle laid out in a 1:5:1 row. The
 * constructor wires each part's callback to a lambda that reads _inputs when it fires, so
 * setInputs can swap all three handlers and the month without re-wiring anything. setInputs pushes
 * the font size and title text into the parts, refreshes the title's accessible name, and
 * re-queries their sizes when the font changed. Every part reacts to a left-button release inside
 * its bounds and to Space or Enter.
 */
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

namespace dayvane {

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
        : QWidget(parent), _text(std::move(text)), _ripple(this) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // TabFocus rather than StrongFocus, so clicking a button never gives it keyboard focus.
        setFocusPolicy(Qt::TabFocus);
        accessibility::setRole(this, QAccessible::Button);
        setAccessibleName(accessibleName);
    }
    std::function<void()> onPressed;
    double fontSize = 18.0;
    const QString& text() const { return _text; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(sizedFont(this, fontSize + 4));
        // Width is the text advance plus 16 px of padding, and height is never below 48. A 30 px
        // line gives max(48, 46) = 48.
        return {metrics.horizontalAdvance(_text) + 16, std::max(48, metrics.height() + 16)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        _ripple.paint(painter);
        painter.setFont(sizedFont(this, fontSize + 4));
        painter.setPen(argb(ColorSchemeProvider::of(this).colorScheme->primaryText));
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // The ripple starts at the press point. No callback fires here; the action waits for the
        // release.
        _ripple.press(event->position());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        // The ripple ends on every left release, but onPressed fires only when the pointer is
        // still inside the button.
        _ripple.release();
        if (rect().contains(event->position().toPoint())) invokeCallback(onPressed);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!isPressKey(event)) return QWidget::keyPressEvent(event);
        // The key is accepted so that Space or Enter does not travel on to the page's
        // keyPressEvent.
        event->accept();
        invokeCallback(onPressed);
    }

private:
    QString _text;
    InkRipple _ripple;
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
        // The width reported here is not binding, because the constructor sets the title's
        // horizontal policy to Ignored and the layout's stretch decides it.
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
        // Only a left release inside the title's rect counts as a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) invokeCallback(onTap);
    }
    // Accepting the press keeps this widget as the receiver of the matching release, instead of
    // the press propagating to the header.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (!isPressKey(event)) return QWidget::keyPressEvent(event);
        event->accept();
        invokeCallback(onTap);
    }
};

CalendarHeader::CalendarHeader(QWidget* parent)
    : QWidget(parent),
      _previous((accessibility::install(), new HeaderButton(QStringLiteral("<<"), QStringLiteral("Previous month"), this))),
      _title(new HeaderTitle(this)),
      _next(new HeaderButton(QStringLiteral(">>"), QStringLiteral("Next month"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With stretch factors 1, 5 and 1 and ignored width hints, a 700 px header splits into roughly
    // 100, 500 and 100 px.
    layout->addWidget(_previous, 1);
    layout->addWidget(_title, 5);
    layout->addWidget(_next, 1);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _previous->setObjectName(QStringLiteral("previousMonth"));
    _title->setObjectName(QStringLiteral("monthTitle"));
    _next->setObjectName(QStringLiteral("nextMonth"));
    // These lambdas read _inputs when they fire, so the handlers from the latest setInputs are
    // used without re-wiring.
    _previous->onPressed = [this] { invokeCallback(_inputs.onPrevious); };
    _next->onPressed = [this] { invokeCallback(_inputs.onNext); };
    _title->onTap = [this] { invokeCallback(_inputs.onTitleTap); };
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CalendarHeader::setInputs(Inputs inputs) {
    // The comparison must happen before _inputs is replaced, because it reads the previous font
    // size.
    const bool resized = inputs.fontSize != _inputs.fontSize;
    _inputs = std::move(inputs);
    // The chained assignment gives all three parts the same base size; each part adds its own +4
    // or +6 when it paints.
    _previous->fontSize = _next->fontSize = _title->fontSize = _inputs.fontSize;
    _title->text = monthTitle(_inputs.month);
    accessibility::setName(_title, _title->text + QStringLiteral(", go to current month"));
    if (resized) {
        // Size hints depend on fontSize, so updateGeometry makes the layout ask for them again;
        // this is skipped when the font is unchanged.
        _previous->updateGeometry();
        _next->updateGeometry();
        _title->updateGeometry();
    }
    // Each part is repainted explicitly because only plain fields changed, and nothing in them
    // schedules a repaint on its own.
    update();
    _title->update();
    _previous->update();
    _next->update();
}

QWidget* CalendarHeader::previousButton() const { return _previous; }
QWidget* CalendarHeader::nextButton() const { return _next; }
QWidget* CalendarHeader::titleArea() const { return _title; }
QString CalendarHeader::titleText() const { return _title->text; }

void CalendarHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), argb(ColorSchemeProvider::of(this).colorScheme->calendarBackground));
}

}  // namespace dayvane
