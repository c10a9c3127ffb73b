#pragma once

#include <QWidget>

// An empty page standing for a screen that needs the application's shared state when there is
// none (the route table's own tests build pages without a root). It says nothing; the object
// name tells which page it stands for.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderView(const QString& pageName, QWidget* parent = nullptr);
};
