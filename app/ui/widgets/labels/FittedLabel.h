#pragma once

#include <QWidget>

// One line of text that shrinks (never grows) to fit its width, keeping its proportions, like a
// title that must stay on one line whatever the card's width.
class FittedLabel : public QWidget {
    Q_OBJECT
public:
    explicit FittedLabel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The factor (at most 1) the text is drawn at for the current width.
    qreal scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
