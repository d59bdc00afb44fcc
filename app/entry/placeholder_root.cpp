/*
 * Builds a widget filled with the pink scheme's calendar background, using the scheme's primary
 * text colour, with one centred 24-point label showing the app's name.
 */
#include "placeholder_root.h"

#include "color_schemes.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderRoot::PlaceholderRoot(QWidget* parent) : QWidget(parent) {
    // Without this, the Window colour set below would not be painted behind the label.
    setAutoFillBackground(true);
    QPalette colours = palette();
    const PinkColors scheme;
    colours.setColor(QPalette::Window, QColor::fromRgba(scheme.calendarBackground));
    colours.setColor(QPalette::WindowText, QColor::fromRgba(scheme.primaryText));
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Dayvane"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(24);
    title->setFont(font);
    layout->addWidget(title);
}
