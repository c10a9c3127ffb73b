#include "ui/widgets/SftpRowDelegate.h"

#include "models/SftpFileDetails.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"

#include <QPainter>

namespace {
constexpr char32_t folderGlyph = 0xF07B;
constexpr char32_t documentGlyph = 0xF15B;
constexpr int textLeft = 72;
} // namespace

void SftpRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, AppColors::pageBackground());
    const auto kind = SftpFileDetails::Kind(index.data(KindRole).toInt());
    const bool folderIcon = kind != SftpFileDetails::Kind::File;
    IconFont::paint(*painter, QRectF(r.left() + 16, r.top() + 20, 24, 24), folderIcon ? folderGlyph : documentGlyph,
                    folderIcon ? AppColors::folderYellow() : AppColors::fileBlue());

    const int textWidth = r.width() - textLeft - 16;
    const QFont nameFont = Fonts::poppins(16, QFont::Medium);
    painter->setFont(nameFont);
    painter->setPen(AppColors::darkGrey());
    const QString name =
        QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    painter->drawText(QRect(r.left() + textLeft, r.top() + 8, textWidth, 26), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->setFont(Fonts::poppins(13));
    painter->setPen(AppColors::midGrey());
    painter->drawText(QRect(r.left() + textLeft, r.top() + 34, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(PermissionsRole).toString());

    painter->setPen(AppColors::dividerGrey());
    painter->drawLine(r.left() + textLeft, r.bottom(), r.right(), r.bottom());
    painter->restore();
}

QSize SftpRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // No width of its own: the list gives every row its full width, and a width taken from a
    // wider layout would leave a horizontal scroll bar once the pane narrows.
    return {1, rowHeight};
}
