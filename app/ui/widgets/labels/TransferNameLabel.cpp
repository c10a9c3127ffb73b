/*
 * Keeps the full text in m_whole and hands QLabel a version fitted to the current width.
 * setWhole() and each resize run fit(), while sizeHint() measures m_whole, so a shortened text
 * does not reduce the width the label asks for.
 */
#include "ui/widgets/labels/TransferNameLabel.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

const QString colon = QStringLiteral(":");

} // namespace

TransferNameLabel::TransferNameLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TransferNameLabel::setWhole(const QString& what)
{
    // The second test lets a first call with an empty string through, so that the colon still
    // appears.
    if (what == m_whole && !text().isEmpty())
        return;
    m_whole = what;
    setToolTip(what);
    fit();
    updateGeometry();
}

int TransferNameLabel::widthOf(const QString& shown) const
{
    // The style sheet's font is the one drawn: measure with it.
    ensurePolished();
    const QMargins margins = contentsMargins();
    return fontMetrics().horizontalAdvance(shown) + margins.left() + margins.right() + 2 * margin();
}

QSize TransferNameLabel::sizeHint() const
{
    return {widthOf(m_whole + colon), QLabel::sizeHint().height()};
}

QSize TransferNameLabel::minimumSizeHint() const
{
    return {widthOf(QStringLiteral("…") + colon), QLabel::minimumSizeHint().height()};
}

void TransferNameLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TransferNameLabel::fit()
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * margin();
    const QString whole = m_whole + colon;
    if (metrics.horizontalAdvance(whole) <= room) {
        setText(whole);
        return;
    }
    // The colon's width is set aside first: with room for 100 and a colon of 4, the text is elided
    // to 96.
    setText(metrics.elidedText(m_whole, Qt::ElideMiddle, std::max(0, room - metrics.horizontalAdvance(colon))) + colon);
}
