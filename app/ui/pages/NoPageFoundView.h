#pragma once

#include <QWidget>

class LinkText;

// What a path that matches no route shows: the 404 heading and a way back to the page below.
class NoPageFoundView : public QWidget {
    Q_OBJECT
public:
    explicit NoPageFoundView(QWidget* parent = nullptr);

    LinkText* backLink() const { return m_back; }

private:
    LinkText* m_back;
};
