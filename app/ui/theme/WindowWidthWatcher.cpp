/*
 * Reports width changes of the window its owner sits in. Filtered events of the owner lead to
 * follow(), which picks the window to watch, and both paths end in check(), which emits only when
 * the width differs.
 */
#include "ui/theme/WindowWidthWatcher.h"

#include <QEvent>
#include <QWidget>

WindowWidthWatcher::WindowWidthWatcher(QWidget* owner) : QObject(owner), m_owner(owner)
{
    m_owner->installEventFilter(this);
    follow();
}

int WindowWidthWatcher::windowWidth() const
{
    return m_owner->window()->width();
}

bool WindowWidthWatcher::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A Show also arrives after an ancestor was moved into another window, which sends no
    // ParentChange to us.
    if (watched == m_owner && (type == QEvent::ParentChange || type == QEvent::Show))
        follow();
    if (watched == m_window && (type == QEvent::Resize || type == QEvent::Show))
        check();
    return QObject::eventFilter(watched, event);
}

void WindowWidthWatcher::follow()
{
    QWidget* window = m_owner->window();
    if (window != m_window) {
        // When the owner is itself the window, the constructor's filter serves both roles, so it
        // is neither removed nor installed again here.
        if (m_window && m_window != m_owner)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window != m_owner)
            m_window->installEventFilter(this);
    }
    check();
}

void WindowWidthWatcher::check()
{
    const int width = windowWidth();
    if (width != m_lastWidth) {
        m_lastWidth = width;
        Q_EMIT windowWidthChanged(width);
    }
}
