#pragma once

#include <QLabel>

// A one-line label that ends in "…" when its text is wider than the room it is given, instead of
// cutting a letter in half. text() keeps the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
