/*
 * Chains the journey and user steps into longer ones: an account with its hosts, then a tab for a
 * host, then the live terminal in it. One index ties them together: openHostTab() uses it for the
 * host's name and id, for the tab count it expects and for the tab it selects. The caller's source
 * location is passed down to the waits.
 */
#include "BenchSteps.h"

#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/terminalview/TerminalView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/widgets/cards/HostCard.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QToolButton>

using namespace Journey;

namespace BenchSteps {

QString setting(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

SavedHosts signUpWithHosts(RunningProgram& program, const QString& nombre, const QString& prefix, int count,
                           std::source_location where)
{
    SavedHosts hosts;
    if (!UserSteps::registerAccount(UserSteps::newAccount(nombre), where))
        return hosts;
    const SshTestServer& sshd = SshTestServer::shared();
    for (int i = 1; i <= count; ++i) {
        const QString name = prefix + QString::number(i);
        HostCard* card =
            UserSteps::addHost(program, {name, sshd.host(), sshd.port(), sshd.user(), sshd.password()}, where);
        if (!card)
            return hosts;
        // Both lists grow only once the card exists, so an index means the same host in each, even
        // after an early return.
        hosts.names << name;
        hosts.ids << card->host()._id;
    }
    return hosts;
}

QTabBar* tabBar(std::source_location where)
{
    return qobject_cast<QTabBar*>(waitForNamed(QStringLiteral("hostTabs"), defaultTimeoutMs, where));
}

TerminalView* liveTerminalOf(const QString& hostId, std::source_location where)
{
    // A page of the right host is not enough: it must also show its terminal, for which the wait
    // allows 60 seconds.
    TerminalViewPage* page = waitForOne<TerminalViewPage>(
        QStringLiteral("live terminal of %1").arg(hostId),
        [&](TerminalViewPage* tab) { return tab->hostId() == hostId && tab->showsTerminal(); }, 60000, where);
    return page ? page->terminalView() : nullptr;
}

TerminalView* openHostTab(const SavedHosts& hosts, int index, std::source_location where)
{
    if (index > 0 && !UserSteps::openMenuEntry(QStringLiteral("Hosts"), where))
        return nullptr;
    HostCard* card = waitForHostCard(hosts.names[index], nullptr, defaultTimeoutMs, where);
    if (!card)
        return nullptr;
    doubleClick(card);
    QTabBar* tabs = tabBar(where);
    // The count must match exactly: index 2 waits for three tabs and times out if an earlier host
    // has none.
    if (!tabs || !waitUntil(
                     QStringLiteral("tab %1 open").arg(index + 1), [&] { return tabs->count() == index + 1; },
                     defaultTimeoutMs, where))
        return nullptr;
    return selectTab(tabs, index, hosts.ids[index], where);
}

TerminalView* selectTab(QTabBar* tabs, int index, const QString& hostId, std::source_location where)
{
    click(tabs, tabs->tabRect(index).center());
    return liveTerminalOf(hostId, where);
}

QAbstractButton* closeButtonOfTab(QTabBar* tabs, int index)
{
    QWidget* holder = tabs->tabButton(index, QTabBar::RightSide);
    // A tab with no widget on its right side has no holder, and the result is then null.
    return holder ? holder->findChild<QToolButton*>(QStringLiteral("closeTab")) : nullptr;
}

} // namespace BenchSteps
