#include "ui/pages/NoPageFoundView.h"

#include "services/NavigationService.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/buttons/LinkText.h"

#include <QLabel>
#include <QVBoxLayout>

NoPageFoundView::NoPageFoundView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoPageFoundView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    auto* heading = new QLabel(QStringLiteral("404 - Página no encontrada"), this);
    heading->setObjectName(QStringLiteral("notFoundHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    heading->setFont(Fonts::montserratAlternates(50, QFont::Bold));
    column->addWidget(heading);

    m_back = new LinkText(
        QStringLiteral("Regresar"), [] { NavigationService::pop(); }, this);
    m_back->setObjectName(QStringLiteral("backLink"));
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addStretch(1);
}
