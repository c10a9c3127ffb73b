#pragma once

#include <QLineEdit>

// A line edit for a six-digit code that draws itself as six boxes, one digit in each. Only the
// digits 0-9 get in (typed or pasted); everything else is refused by the validator.
class CodeBoxes : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int boxCount = 6;
    static constexpr int boxSide = 60;
    static constexpr int boxGap = 10;
    static constexpr int boxRadius = 15;
    static constexpr int borderWidth = 2;

    explicit CodeBoxes(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The box of digit `index`, in widget coordinates.
    QRect boxRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
