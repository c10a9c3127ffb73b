#pragma once

#include "ui/widgets/buttons/RaisedButton.h"

// A raised, pill-shaped page action ("Nuevo Host", "Filtrar por fecha"): white icon, 10 px gap,
// text in Poppins 16 medium, 20 px of space on every side, only as wide as its content. Brand
// blue, and brand blue at 70 % opacity while pressed.
class CustomIconButton : public RaisedButton {
    Q_OBJECT
public:
    static constexpr int padding = 20;

    CustomIconButton(const QString& text, char32_t iconGlyph, QWidget* parent = nullptr);
    CustomIconButton(const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    // The fill for the current state.
    QColor backgroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
};
