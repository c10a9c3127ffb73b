/*
 * Keeps shared references to terminal sessions, signals when one is added or removed, and closes
 * those left on destruction.
 */
#include "providers/TerminalManager.h"

#include "providers/TerminalProvider.h"

TerminalManager::TerminalManager(QObject* parent) : QObject(parent) {}

TerminalManager::~TerminalManager()
{
    dispose();
}

void TerminalManager::addSession(const std::shared_ptr<TerminalProvider>& session)
{
    if (!session || m_sessions.contains(session))
        return;
    m_sessions.append(session);
    notifyListeners();
}

void TerminalManager::removeSession(const std::shared_ptr<TerminalProvider>& session)
{
    if (m_sessions.removeAll(session) > 0)
        notifyListeners();
}

void TerminalManager::dispose()
{
    // The list is emptied before the first close, so code reacting to a closing session cannot
    // alter the list being walked.
    for (const std::shared_ptr<TerminalProvider>& session : std::exchange(m_sessions, {}))
        session->closeConnection();
}
