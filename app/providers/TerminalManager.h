#pragma once

#include <QList>
#include <QObject>

#include <memory>

class TerminalProvider;

// Owns terminal sessions on behalf of the whole application and closes them when it goes away
// (at the end of the program), so no shell outlives the window. One per process, made at start-up.
class TerminalManager : public QObject {
    Q_OBJECT
public:
    explicit TerminalManager(QObject* parent = nullptr);
    ~TerminalManager() override;

    const QList<std::shared_ptr<TerminalProvider>>& sessions() const { return m_sessions; }
    // Adds a session unless it is there already; announces when added.
    void addSession(const std::shared_ptr<TerminalProvider>& session);
    // Announces when the session was there.
    void removeSession(const std::shared_ptr<TerminalProvider>& session);

    // Closes every session, one after the other without waiting for any, and forgets them.
    void dispose();

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QList<std::shared_ptr<TerminalProvider>> m_sessions;
};
