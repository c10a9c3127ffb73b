/*
 * Draws a line edit as a row of separate boxes while QLineEdit keeps doing the editing. The base
 * class holds the text, cursor and validator; the paint override replaces its look entirely and
 * reads the text and focus afresh at each repaint. The constants in the header fix the geometry,
 * so the widget never stretches.
 */
#include "ui/widgets/inputs/CodeBoxes.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QPainter>
#include <QRegularExpressionValidator>

CodeBoxes::CodeBoxes(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("codeBoxes"));
    setMaxLength(boxCount);
    // ASCII digits only: a class like \d would also let other scripts' digits through.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    setFont(Fonts::poppins(18, QFont::Medium));
    setFrame(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize CodeBoxes::sizeHint() const
{
    // Five gaps lie between six boxes: 6 * 60 + 5 * 10 = 410 px wide, 60 px high.
    return {boxCount * boxSide + (boxCount - 1) * boxGap, boxSide};
}

QSize CodeBoxes::minimumSizeHint() const
{
    return sizeHint();
}

QRect CodeBoxes::boxRect(int index) const
{
    return {index * (boxSide + boxGap), 0, boxSide, boxSide};
}

void CodeBoxes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const QString digits = text();
    // The highlighted box is the next one to fill: index 2 after two digits. With all six typed
    // the clamp keeps it on the last box, and -1 matches no box while the focus is elsewhere.
    const int active = hasFocus() ? qMin(int(digits.size()), boxCount - 1) : -1;
    for (int i = 0; i < boxCount; ++i) {
        const QRectF box =
            QRectF(boxRect(i)).adjusted(borderWidth / 2.0, borderWidth / 2.0, -borderWidth / 2.0, -borderWidth / 2.0);
        p.setPen(QPen(AppColors::brandBlue(), borderWidth));
        p.setBrush(i == active ? AppColors::activeCodeBox() : QColor(Qt::white));
        p.drawRoundedRect(box, boxRadius, boxRadius);
        if (i < digits.size()) {
            p.setPen(AppColors::inkBlue());
            p.setFont(font());
            p.drawText(box, Qt::AlignCenter, QString(digits.at(i)));
        }
    }
}
