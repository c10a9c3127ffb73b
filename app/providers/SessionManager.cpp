#include "providers/SessionManager.h"

#include "platform/ssh/SshConnection.h"
#include "providers/SftpBrowser.h"
#include "providers/TerminalProvider.h"
#include "services/NavigationService.h"
#include "services/TransferRegistry.h"

#include <algorithm>

namespace {

SshConnectionParams& defaultParams()
{
    static SshConnectionParams params;
    return params;
}

} // namespace

SessionManager::SessionManager(QObject* parent) : QObject(parent) {}

SessionManager::~SessionManager()
{
    // No shell outlives the program's sessions, whoever else still holds one; nobody is told.
    for (const TerminalProviderRef& session : std::exchange(m_terminals, {}))
        closeQuietly(session);
    // The browsers are our children; they must not report their end to a manager half gone.
    for (const QPointer<SftpBrowser>& browser : std::exchange(m_browsers, {})) {
        if (browser) {
            browser->disconnect(this);
            delete browser.data();
        }
    }
}

void SessionManager::setSshDefaults(SshConnectionParams defaults)
{
    defaultParams() = std::move(defaults);
}

const SshConnectionParams& SessionManager::sshDefaults()
{
    return defaultParams();
}

int SessionManager::closingConnectionCount()
{
    return SshConnection::activeWorkerCount();
}

bool SessionManager::waitForConnectionsToEnd(int timeoutMs)
{
    return SshConnection::waitForAllWorkers(timeoutMs);
}

TerminalProviderRef SessionManager::openTerminal(const QString& hostId)
{
    bool added = false;
    if (!m_openHostIds.contains(hostId)) {
        m_openHostIds.append(hostId);
        added = true;
    }
    auto found = m_terminals.find(hostId);
    if (found == m_terminals.end()) {
        found = m_terminals.insert(hostId, TerminalProvider::create());
        // A failed connection leaves its tab; it sends the user to the hosts page only when no
        // other tab is left to work in.
        found.value()->setLeavesForHostsPage(
            [manager = QPointer<SessionManager>(this), hostId] { return !manager || manager->isOnlyOpenHost(hostId); });
        added = true;
    }
    const TerminalProviderRef session = found.value();
    if (added)
        notifyListeners();
    return session;
}

void SessionManager::openHost(const Conexiones& host)
{
    openTerminal(host._id);
    NavigationService::replaceTo(QStringLiteral("/dashboard/host/") + host._id + QStringLiteral("/owner/") +
                                 host.owner);
}

void SessionManager::closeTerminal(const QString& hostId)
{
    m_openHostIds.removeAll(hostId);
    if (const TerminalProviderRef session = m_terminals.take(hostId))
        closeQuietly(session);
    notifyListeners();
}

bool SessionManager::isOnlyOpenHost(const QString& hostId) const
{
    return std::all_of(m_openHostIds.cbegin(), m_openHostIds.cend(),
                       [&hostId](const QString& open) { return open == hostId; });
}

int SessionManager::liveTerminalCount() const
{
    return int(std::count_if(m_terminals.cbegin(), m_terminals.cend(), [](const TerminalProviderRef& session) {
        return session->isConnected() || session->isConnecting();
    }));
}

SftpBrowser* SessionManager::openBrowser(const QString& host, qint64 port, const QString& user, const QString& password,
                                         const SshAuthConfig& auth)
{
    auto* browser = new SftpBrowser(host, port, user, password, this, auth);
    m_browsers.append(browser);
    connect(browser, &QObject::destroyed, this, [this, browser] { browserGone(browser); });
    notifyListeners();
    return browser;
}

void SessionManager::closeBrowser(SftpBrowser* browser)
{
    if (!browser || !m_browsers.contains(browser))
        return;
    if (browser->pendingWork() == 0) {
        browser->deleteLater();
        return;
    }
    // Its work announces each step; the last one lets it go.
    connect(browser, &SftpBrowser::changed, browser, [browser] {
        if (browser->pendingWork() == 0)
            browser->deleteLater();
    });
}

int SessionManager::browserCount() const
{
    return int(std::count_if(m_browsers.cbegin(), m_browsers.cend(),
                             [](const QPointer<SftpBrowser>& browser) { return !browser.isNull(); }));
}

int SessionManager::runningTransferCount() const
{
    // Each running transfer holds its ticket in the registry, which is how quitting cancels it.
    return TransferRegistry::instance().runningCount();
}

QFuture<void> SessionManager::cancelAllTransfers()
{
    return TransferRegistry::instance().cancelAll();
}

void SessionManager::closeAll()
{
    m_openHostIds.clear();
    const QMap<QString, TerminalProviderRef> sessions = std::exchange(m_terminals, {});
    for (const TerminalProviderRef& session : sessions)
        closeQuietly(session);
    notifyListeners();
}

void SessionManager::browserGone(SftpBrowser* browser)
{
    m_browsers.removeIf([browser](const QPointer<SftpBrowser>& held) { return held.isNull() || held == browser; });
    notifyListeners();
}

void SessionManager::closeQuietly(const TerminalProviderRef& session)
{
    // A tab page still showing the session would read the end of the connection as "the shell
    // ended" and send the user to the hosts page; the manager has already forgotten the host.
    QObject::disconnect(session.get(), &TerminalProvider::changed, nullptr, nullptr);
    if (session->isConnected() || session->isConnecting())
        session->closeConnection();
}
