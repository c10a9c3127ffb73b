#include "FaultKit.h"

#include "JourneyKit.h"
#include "SshTestServer.h"

#include "ui/cards/HostCard.h"
#include "ui/views/IconsView.h"
#include "ui/views/SftpView.h"
#include "ui/views/VisorHostView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>

#include <csignal>

namespace FaultKit {

pid_t listenerOf(const SshTestServer& server)
{
    QFile pidFile(server.folder() + QStringLiteral("/sshd.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readAll().trimmed().toInt());
}

QList<pid_t> connectionProcesses(const SshTestServer& server)
{
    const pid_t listener = listenerOf(server);
    if (listener <= 0)
        return {};
    QMultiHash<pid_t, pid_t> children;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        bool isNumber = false;
        const pid_t pid = pid_t(QFileInfo(dir).fileName().toInt(&isNumber));
        if (!isNumber)
            continue;
        QFile status(dir + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:")) {
                children.insert(pid_t(line.mid(5).trimmed().toInt()), pid);
                break;
            }
        }
    }
    // Breadth first from the listener, then reversed: a child is stopped before its parent.
    QList<pid_t> found;
    QList<pid_t> queue{listener};
    while (!queue.isEmpty()) {
        const pid_t parent = queue.takeFirst();
        for (pid_t child : children.values(parent)) {
            found << child;
            queue << child;
        }
    }
    std::reverse(found.begin(), found.end());
    return found;
}

int signalAll(const QList<pid_t>& processes, int signal)
{
    int reached = 0;
    for (pid_t pid : processes)
        reached += ::kill(pid, signal) == 0 ? 1 : 0;
    return reached;
}

VisorHostView* paneAt(int index, std::source_location where)
{
    using namespace Journey;
    IconsView* page = waitForOne<IconsView>(QStringLiteral("file page"), {}, defaultTimeoutMs, where);
    if (!page || !waitUntil(
                     QStringLiteral("two panes"), [&] { return page->panes().size() == 2; }, defaultTimeoutMs, where))
        return nullptr;
    return page->panes().at(index);
}

SftpView* openInPane(VisorHostView* pane, const QString& nombre, std::source_location where)
{
    using namespace Journey;
    HostCard* card = waitForHostCard(nombre, pane, defaultTimeoutMs, where);
    if (!card)
        return nullptr;
    const DialogAnswerer keyQuestion(DialogAnswerer::named(QStringLiteral("hostKeyDialog")), [](QWidget* dialog) {
        if (auto* accept = dialog->findChild<QAbstractButton*>(QStringLiteral("hostKeyAccept")))
            click(accept);
    });
    doubleClick(card);
    const QPointer<VisorHostView> guard(pane);
    SftpView* browser = nullptr;
    waitUntil(
        QStringLiteral("the pane's file list"),
        [&] {
            browser = guard ? guard->browser() : nullptr;
            return browser && browser->isVisible() && browser->loaded();
        },
        60000, where);
    return browser;
}

QStringList listed(const SftpView* browser)
{
    QStringList names;
    for (int i = 0; i < browser->list()->count(); ++i)
        names << browser->list()->item(i)->text();
    return names;
}

bool pressAndChoose(SftpView* browser, const QString& name, const QString& label, std::source_location where)
{
    using namespace Journey;
    const QList<QListWidgetItem*> items = browser->list()->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) {
        fail(QStringLiteral("no row \"%1\"").arg(name), where);
        return false;
    }
    browser->list()->scrollToItem(items.first());
    const QPoint centre = browser->list()->visualItemRect(items.first()).center();
    QWidget* viewport = browser->list()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    const QPointer<SftpView> guard(browser);
    if (!waitUntil(
            QStringLiteral("the menu of \"%1\"").arg(name),
            [&] { return guard && guard->entryMenu() && guard->entryMenu()->isVisible(); }, 10000, where))
        return false;
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QMenu* menu = browser->entryMenu();
    for (QAction* action : menu->actions()) {
        if (action->text() == label) {
            click(menu, menu->actionGeometry(action).center());
            return true;
        }
    }
    fail(QStringLiteral("no \"%1\" in the menu").arg(label), where);
    return false;
}

QStringList filesTagged(const QString& folder, const QString& tag)
{
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.fileName().contains(tag))
            found << info.fileName();
    }
    return found;
}

int filesBelow(const QString& folder)
{
    int count = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

} // namespace FaultKit
