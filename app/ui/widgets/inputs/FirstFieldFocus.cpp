/*
 * Watches a page's events and focuses the chosen field when the page is shown.
 */
#include "ui/widgets/inputs/FirstFieldFocus.h"

#include <QEvent>
#include <QWidget>

FirstFieldFocus::FirstFieldFocus(QWidget* page, QWidget* field) : QObject(page), m_field(field)
{
    page->installEventFilter(this);
}

void FirstFieldFocus::install(QWidget* page, QWidget* field)
{
    new FirstFieldFocus(page, field);
}

bool FirstFieldFocus::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous shows come from the window system; a field already destroyed is skipped.
    if (event->type() == QEvent::Show && !event->spontaneous() && m_field)
        m_field->setFocus(Qt::OtherFocusReason);
    return QObject::eventFilter(watched, event);
}
