/*
 * Builds and paints one notice. The constructor lines up icon, text and "OK" in a row, addAction
 * puts one more button in front of "OK", and paintEvent draws the rounded frame behind them. The
 * bar only reports presses through its signals; removing it is left to whoever listens.
 */
#include "platform/notices/NoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

QFont noticeFont(int pixelSize)
{
    // The theme's text face; only its bold cut is packaged, which is the one notices use.
    QFont font(QStringLiteral("Roboto"));
    // Picks a sans-serif substitute where the named family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Bold);
    return font;
}

// A flat text button, as "OK" and the notice's own action are.
QPushButton* textButton(const QString& label, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(noticeFont(14));
    button->setStyleSheet(style);
    return button;
}

} // namespace

NoticeBar::NoticeBar(NoticeKind kind, const QString& text, const NoticeLook& look, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_look(look)
{
    // Lets the page show through the translucent fill and around the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(0);

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("noticeIcon"));
    iconLabel->setFixedSize(iconSize, iconSize);
    iconLabel->setPixmap(icon(kind, look.ink, devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addSpacing(iconGap);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    // Shown exactly as given: callers pass failure texts from the backend, never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(noticeFont(18));
    m_text->setStyleSheet(look.textStyle);
    QSizePolicy textPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    textPolicy.setHeightForWidth(true); // long texts wrap: the bar grows downwards
    m_text->setSizePolicy(textPolicy);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(8);

    m_ok = textButton(QStringLiteral("OK"), look.buttonStyle, this);
    m_ok->setObjectName(QStringLiteral("noticeOk"));
    row->addWidget(m_ok, 0, Qt::AlignVCenter);
    connect(m_ok, &QPushButton::clicked, this, &NoticeBar::dismissed);
}

void NoticeBar::addAction(const QString& label)
{
    // A bar takes one action: a later call is ignored, together with its label.
    if (m_action)
        return;
    m_action = textButton(label, m_look.buttonStyle, this);
    m_action->setObjectName(QStringLiteral("noticeAction"));
    // The cast holds because the constructor installs a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->indexOf(m_ok), m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this, &NoticeBar::actionPressed);
}

QString NoticeBar::text() const
{
    return m_text->text();
}

QColor NoticeBar::background(NoticeKind kind, const NoticeLook& look)
{
    QColor color = kind == NoticeKind::Success ? look.successFill : look.failureFill;
    color.setAlpha(230); // 90 %
    return color;
}

QPixmap NoticeBar::icon(NoticeKind kind, const QColor& ink, qreal devicePixelRatio)
{
    // Drawn in device pixels to stay sharp: at a ratio of 1.5 the pixmap is 36 pixels wide, while
    // the scale below keeps the coordinates on the 24 px grid.
    const int side = qRound(iconSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(devicePixelRatio, devicePixelRatio);
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Outlined: a ring with the mark inside, drawn on a 24 px grid.
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    if (kind == NoticeKind::Success) {
        QPainterPath mark;
        mark.moveTo(7.5, 12.3);
        mark.lineTo(10.6, 15.4);
        mark.lineTo(16.6, 9.2);
        p.drawPath(mark);
    } else {
        p.drawLine(QPointF(12, 7.2), QPointF(12, 13.2));
        // The dot is filled without a pen, whose 2 px stroke would add 1 px to its 1.3 px radius.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 16.6), 1.3, 1.3);
    }
    p.end();
    // Set after painting: QPainter applies a pixmap's ratio by itself, so setting it earlier would
    // scale the drawing twice.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void NoticeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border sits inside the bar's edge, so the bar keeps its size with or without it.
    const qreal inset = borderWidth / 2.0;
    // A pen is centred on its path, so half of the 2 px border falls outside it. For a 200 x 50
    // bar the path is 198 x 48, starting at (1, 1), and the stroke's outer edge meets the bar's
    // edge.
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(m_look.ink, borderWidth));
    p.setBrush(background(m_kind, m_look));
    // The path's radius is 12 - 1 = 11, which gives the outer edge of the border its 12.
    p.drawRoundedRect(frame, cornerRadius - inset, cornerRadius - inset);
}
