#pragma once

#include <QObject>
#include <QString>

// Which dashboard page was opened last, so the side menu can highlight its entry. The value
// changes at once but is announced a moment later: routes record it while their page is being
// built, and the menu must not be redrawn in the middle of that.
class SideMenuProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int announceDelayMs = 100;

    using QObject::QObject;

    QString currentPage() const { return m_currentPage; }
    // Each call announces once, announceDelayMs later, even when several come in quick succession.
    void setCurrentPageUrl(const QString& url);

Q_SIGNALS:
    void changed();

private:
    QString m_currentPage;
};
