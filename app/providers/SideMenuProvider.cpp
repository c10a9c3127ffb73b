#include "providers/SideMenuProvider.h"

#include <QTimer>

void SideMenuProvider::setCurrentPageUrl(const QString& url)
{
    m_currentPage = url;
    // Owned by this object, so a pending announcement dies with it.
    QTimer::singleShot(announceDelayMs, this, [this] { Q_EMIT changed(); });
}
