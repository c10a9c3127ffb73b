/*
 * Gives dialogs a frameless, translucent window on which paintEvent draws the shadow and the white
 * panel. The constructor stacks title, content and action row in one column; subclasses fill the
 * last two from their own constructors. When shown, the dialog settles its focus, takes the size
 * its content needs and centres itself over the parent's window.
 */
#include "ui/dialogs/RoundedDialog.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Room around the panel for its shadow.
constexpr int shadowMargin = 12;
} // namespace

RoundedDialog::RoundedDialog(const QString& title, const QFont& titleFont, const QColor& titleColor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setWindowTitle(title);

    m_title = new QLabel(title, this);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, titleColor);
    m_title->setPalette(palette);

    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The stretch comes first and takes the spare width, pushing the actions to the end of the
    // row.
    m_actions->addStretch(1);

    auto* column = new QVBoxLayout(this);
    // The layout covers the whole window, shadow included, so each margin adds shadowMargin: 12 +
    // 24 = 36 on the left leaves 24 inside the panel.
    column->setContentsMargins(shadowMargin + 24, shadowMargin + 24, shadowMargin + 16, shadowMargin + 12);
    column->setSpacing(20);
    column->addWidget(m_title);
    column->addLayout(m_content);
    column->addLayout(m_actions);
    setMinimumWidth(340);
}

QPushButton* RoundedDialog::addAction(const QString& text, const QColor& color, bool bold)
{
    auto* button = new QPushButton(text, this);
    button->setFlat(true);
    // QDialog makes its push buttons auto-default, and Enter in a field would then click one of
    // them. With that off, subclasses connect Enter themselves.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::poppins(15, bold ? QFont::Bold : QFont::Medium));
    button->setStyleSheet(StyleSheets::dialogAction(color));
    m_actions->addWidget(button);
    // The order of calls matters: the first action added is the fallback for focus in showEvent,
    // so the harmless one should come first.
    if (!m_firstAction)
        m_firstAction = button;
    return button;
}

void RoundedDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // A few widening translucent outlines make a soft shadow without an offscreen effect.
    for (int i = shadowMargin; i > 0; i -= 2) {
        // With i going 12, 10, down to 2, six filled shapes overlap, densest near the panel, each
        // shifted 4 pixels down. The panel is painted last to cover their middle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::dialogEdge());
        painter.drawRoundedRect(panel.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(panel, radius, radius);
}

void RoundedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog whose content asks for nothing opens on its first action, the one that leaves
    // things as they are; one with a field has put the focus there already.
    QWidget* holder = focusWidget();
    if (m_firstAction && (!holder || holder == this))
        m_firstAction->setFocus(Qt::OtherFocusReason);
    // The size must be final before centring, since move works from rect(): a 400 by 200 dialog is
    // placed 199 left of and 99 above the owner's centre.
    adjustSize();
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - rect().center());
    }
}
