#include "ui/widgets/cards/HostCard.h"

#include "providers/KeySetup.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/labels/ElidedLabel.h"
#include "ui/widgets/labels/MyTextSample.h"
#include "ui/widgets/PopupMenu.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Glyphs of the solid icon font for the two actions.
constexpr char32_t penToSquare = 0xF044; // the outlined pencil
constexpr char32_t circleXmark = 0xF057; // cancel
constexpr int actionIconSize = 24;

QColor editColor()
{
    return AppColors::midGrey();
}
QColor deleteColor()
{
    return AppColors::noticeRed();
}

QToolButton* actionButton(char32_t glyph, const QColor& color, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(IconFont::icon(glyph, color));
    button->setIconSize(QSize(actionIconSize, actionIconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setFixedSize(actionIconSize + 16, actionIconSize + 16);
    return button;
}

QLabel* elidingLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    style.applyTo(label);
    return label;
}

} // namespace

HostCard::HostCard(const Conexiones& host, std::function<void()> onOpen, QWidget* parent)
    : QFrame(parent), m_host(host), m_onOpen(std::move(onOpen))
{
    setFixedWidth(cardWidth);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    auto* icon = new QLabel(this);
    icon->setFixedSize(iconSize, iconSize);
    icon->setPixmap(hostIcon(m_host.img, iconSize, AppColors::accentBlue(), devicePixelRatioF()));

    auto* name = elidingLabel(m_host.nombre, MyTextSample::title(), this);
    name->setObjectName(QStringLiteral("hostName"));
    auto* address = elidingLabel(m_host.direccionip, MyTextSample::body1().withColor(AppColors::softGrey()), this);
    address->setObjectName(QStringLiteral("hostAddress"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(address);
    texts->addStretch();

    m_editButton = actionButton(penToSquare, editColor(), QStringLiteral("Editar"), this);
    m_deleteButton = actionButton(circleXmark, deleteColor(), QStringLiteral("Eliminar"), this);
    connect(m_editButton, &QToolButton::clicked, this, &HostCard::editRequested);
    connect(m_deleteButton, &QToolButton::clicked, this, &HostCard::deleteRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(16);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(m_editButton);
    row->addWidget(m_deleteButton);
}

QColor HostCard::backgroundColor() const
{
    return m_hovered ? hoverBackground() : idleBackground();
}

QPixmap HostCard::hostIcon(const QString& img, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    // The records keep the asset path ("assets/icons/server.svg"); assets are packaged under ":/".
    const QString path = QStringLiteral(":/") + img;
    if (img.isEmpty() || !QFile::exists(path))
        return pixmap;
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF drawn = renderer.defaultSize().scaled(size, size, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn));
    // Whatever colours the drawing has, the card shows its shape in one colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

void HostCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, backgroundColor());
}

void HostCard::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QFrame::enterEvent(event);
}

void HostCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QFrame::leaveEvent(event);
}

void HostCard::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void HostCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_onOpen) {
        event->accept();
        // Opening may redraw the page that owns this card and let it go: run a copy of the
        // action and touch nothing of the card afterwards.
        const std::function<void()> open = m_onOpen;
        open();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void HostCard::offerKeySetup()
{
    m_offersKeySetup = KeySetup::canSetUp(m_host);
}

QMenu* HostCard::menu() const
{
    return m_menu.data();
}

void HostCard::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_offersKeySetup) {
        QFrame::contextMenuEvent(event);
        return;
    }
    event->accept();
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new PopupMenu(this);
    QAction* keySetup = m_menu->addAction(IconFont::icon(FaGlyph::key, editColor()), keySetupText());
    connect(keySetup, &QAction::triggered, this, &HostCard::keySetupRequested);
    m_menu->popup(event->globalPos());
}
