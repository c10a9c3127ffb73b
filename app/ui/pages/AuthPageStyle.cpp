/*
 * Makes labels and link rows that already carry their font, colour and alignment; each call
 * returns a new object and no state is kept between calls.
 */
#include "ui/pages/AuthPageStyle.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
QColor darkText()
{
    return AppColors::inkBlue();
}
} // namespace

QFont AuthPageStyle::textFont()
{
    return Fonts::poppins(16, QFont::Medium);
}

QLabel* AuthPageStyle::title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("pageTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::poppins(40, QFont::Bold));
    // Edits a copy of the label's own palette, so roles other than WindowText keep their colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppColors::brandBlue());
    label->setPalette(palette);
    return label;
}

QLabel* AuthPageStyle::text(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(textFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, darkText());
    label->setPalette(palette);
    return label;
}

QLayout* AuthPageStyle::linkLine(const QString& text, QWidget* link, QWidget* parent)
{
    // Created without a parent: the caller must add the row to a layout or set it on a widget,
    // which then owns it.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    QLabel* lead = AuthPageStyle::text(text, parent);
    // text() turns wrapping on; left on, the stretches at both sides could squeeze the lead onto
    // several lines beside the link.
    lead->setWordWrap(false);
    row->addWidget(lead);
    row->addWidget(link);
    row->addStretch(1);
    return row;
}
