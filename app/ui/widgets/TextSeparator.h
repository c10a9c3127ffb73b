#pragma once

#include <QWidget>

// A section title of the side menu ("MAIN", "CUENTA", "EXIT"): the text in capitals, white
// Poppins 14 medium with wide letter spacing, over a faint white line.
class TextSeparator : public QWidget {
    Q_OBJECT
public:
    explicit TextSeparator(const QString& text, QWidget* parent = nullptr);

    // The text as shown (upper case).
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int bottomPadding = 3;
    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
