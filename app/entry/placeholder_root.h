// A minimal root view shown until the app shell exists: the app's name on its background.
#pragma once

#include <QWidget>

class PlaceholderRoot : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderRoot(QWidget* parent = nullptr);
};
