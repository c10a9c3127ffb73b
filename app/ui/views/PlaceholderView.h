#pragma once

#include <QWidget>

// An empty page standing for a screen that its own feature has not brought yet. It says nothing
// to the user; the object name tells tests (and a debugger) which page it stands for.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderView(const QString& pageName, QWidget* parent = nullptr);
};
