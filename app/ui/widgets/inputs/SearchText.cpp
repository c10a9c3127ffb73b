/*
 * Wraps a line edit in a painted search box and reports each text change to a callback. Pointer
 * and focus events both feed setHighlighted(), whose single flag decides whether the border is
 * drawn. The edit has no frame or background of its own, so the box painted here serves as both.
 */
#include "ui/widgets/inputs/SearchText.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr char32_t glyphMagnifier = 0xF002;
constexpr int radius = 8;
constexpr int borderWidth = 2;
const QColor hintGrey = AppColors::searchHint();
const QColor highlightBlue = AppColors::searchHighlight();

} // namespace

SearchText::SearchText(std::function<void(const QString&)> onTextChanged, QWidget* parent)
    : QWidget(parent), m_onTextChanged(std::move(onTextChanged))
{
    setObjectName(QStringLiteral("SearchText"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(56);

    auto* magnifier = new QLabel(this);
    magnifier->setPixmap(IconFont::pixmap(glyphMagnifier, 20, hintGrey, devicePixelRatioF()));
    magnifier->setFixedSize(24, 24);
    magnifier->setAlignment(Qt::AlignCenter);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("Buscar"));
    m_edit->setFont(Fonts::poppins(18));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::PlaceholderText, hintGrey);
    // A transparent base lets the white rounded box painted by this widget show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    // The edit receives the focus events, so they have to be picked up from it to light the
    // border.
    m_edit->installEventFilter(this);
    // textChanged also fires when code sets the text, so the callback runs then too; an empty
    // callback is skipped.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_onTextChanged)
            m_onTextChanged(text);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 4);
    row->setSpacing(12);
    row->addWidget(magnifier);
    row->addWidget(m_edit, 1);
    // Focus given to the search box goes on to the edit, which then reports it back through the
    // filter.
    setFocusProxy(m_edit);
}

QColor SearchText::borderColor() const
{
    return m_highlighted ? highlightBlue : QColor(Qt::transparent);
}

void SearchText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2 px border lies outside the path, so a 1 px inset keeps it within the widget.
    // The inset stays without a border, so the box does not change size when highlighted.
    const qreal inset = borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(m_highlighted ? QPen(highlightBlue, borderWidth) : Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, radius, radius);
}

void SearchText::enterEvent(QEnterEvent* event)
{
    setHighlighted(true);
    QWidget::enterEvent(event);
}

void SearchText::leaveEvent(QEvent* event)
{
    setHighlighted(false);
    QWidget::leaveEvent(event);
}

bool SearchText::eventFilter(QObject* watched, QEvent* event)
{
    // Only the edit's own focus counts, and the event is passed on so the edit still handles it.
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            setHighlighted(true);
        else if (event->type() == QEvent::FocusOut)
            setHighlighted(false);
    }
    return QWidget::eventFilter(watched, event);
}

void SearchText::setHighlighted(bool on)
{
    // Pointer and focus can ask for the same state in turn; repainting only on a real change
    // avoids needless work.
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    update();
}
