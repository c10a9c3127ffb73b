#pragma once

#include <QStyledItemDelegate>

// Paints one listing row: the kind's icon, the name on one line with an ellipsis, the
// permissions below it in grey, and a divider that starts level with the text.
class SftpRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    // Item data roles.
    static constexpr int PermissionsRole = Qt::UserRole + 1;
    static constexpr int KindRole = Qt::UserRole + 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
