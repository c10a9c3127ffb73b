/*
 * Stacks the blue band over a white page area that fills the rest of the window. The page becomes
 * a child of this body, so it has to be moved elsewhere before the body is deleted if it is to
 * survive.
 */
#include "ui/layouts/auth/AuthMobileBody.h"

#include "ui/layouts/auth/BackgroundCustom.h"

#include <QVBoxLayout>

AuthMobileBody::AuthMobileBody(QWidget* page, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AuthMobileBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_panel = new BackgroundCustom(this);
    column->addWidget(m_panel);

    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("authPageArea"));
    m_pageArea->setAutoFillBackground(true);
    QPalette palette = m_pageArea->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_pageArea->setPalette(palette);
    auto* pageLayout = new QVBoxLayout(m_pageArea);
    pageLayout->setContentsMargins(25, 0, 25, 0);
    pageLayout->addWidget(page);
    page->show();
    // The band's height is fixed, so the stretch hands the remaining height to the page.
    column->addWidget(m_pageArea, 1);
}
