/*
 * Builds a modal dialog in the constructor: an icon beside a heading and the reason text, with a
 * button row underneath. The reason is kept in m_reason as well as shown, so reason() can return
 * it later. Choosing the button ends in QDialog::reject, as pressing Escape does, so a caller that
 * runs the dialog gets Rejected either way.
 */
#include "ui/StartupErrorWindow.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StartupErrorWindow::StartupErrorWindow(const QString& reason, QWidget* parent) : QDialog(parent), m_reason(reason)
{
    setWindowTitle(QStringLiteral("Admin dashboard"));
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* icon = new QLabel(this);
    // An exclamation mark in the error red; the glyph is absent when the fonts failed to load,
    // and the window must work then too.
    if (IconFont::hasGlyph(FaGlyph::circleExclamation))
        icon->setPixmap(IconFont::pixmap(FaGlyph::circleExclamation, 40, AppColors::noticeRed(), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* heading = new QLabel(headingText(), this);
    heading->setFont(Fonts::poppins(16, QFont::DemiBold));
    texts->addWidget(heading);
    auto* detail = new QLabel(reason, this);
    detail->setObjectName(QStringLiteral("startupErrorReason"));
    // Plain text keeps a reason that contains characters such as "<" from being read as markup.
    // Wrapping needs the minimum width set below, or the layout could squeeze a long reason into a
    // narrow, tall column.
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->setMinimumWidth(320);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    column->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
    // As the default button it also answers the Enter key.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}
