#include "ui/widgets/CenteredFlowLayout.h"

#include <QWidget>

#include <algorithm>

CenteredFlowLayout::CenteredFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

CenteredFlowLayout::~CenteredFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void CenteredFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int CenteredFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* CenteredFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* CenteredFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations CenteredFlowLayout::expandingDirections() const
{
    return {};
}

bool CenteredFlowLayout::hasHeightForWidth() const
{
    return true;
}

int CenteredFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize CenteredFlowLayout::minimumSize() const
{
    // A line must hold at least its widest item; narrower than that the item is squeezed.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CenteredFlowLayout::sizeHint() const
{
    return minimumSize();
}

void CenteredFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CenteredFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }

    int y = area.y();
    int used = 0;
    qsizetype first = 0;
    while (first < visible.size()) {
        // Take as many items as fit on this line (always at least one).
        qsizetype last = first;
        int lineWidth = std::min(visible.at(first)->sizeHint().width(), area.width());
        int lineHeight = visible.at(first)->sizeHint().height();
        while (last + 1 < visible.size()) {
            const QSize next = visible.at(last + 1)->sizeHint();
            if (lineWidth + m_gap + next.width() > area.width())
                break;
            lineWidth += m_gap + next.width();
            lineHeight = std::max(lineHeight, next.height());
            ++last;
        }
        if (apply) {
            int x = area.x() + std::max(0, (area.width() - lineWidth) / 2);
            for (qsizetype i = first; i <= last; ++i) {
                QSize size = visible.at(i)->sizeHint();
                size.setWidth(std::min(size.width(), area.width()));
                visible.at(i)->setGeometry(QRect(QPoint(x, y), size));
                x += size.width() + m_gap;
            }
        }
        y += lineHeight;
        used = y - area.y();
        y += m_gap;
        first = last + 1;
    }
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}
