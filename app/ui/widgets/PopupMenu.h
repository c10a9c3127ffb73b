#pragma once

#include <QMenu>

// The menu a long press or a right click opens on a card or a file: the program's font and rows
// tall enough for a finger. It deletes itself once closed.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent);
};
