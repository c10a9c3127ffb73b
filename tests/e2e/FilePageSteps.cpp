/*
 * Drives the file page by mouse as a user would: takes one of its two panes, opens a host in it
 * and holds a row down to reach that row's menu, from which a file can be sent to another host.
 * listed() and filesTagged() read back the outcome, in the list and on disk. The steps that wait
 * pass the caller's source location on.
 */
#include "FilePageSteps.h"

#include "JourneyKit.h"
#include "UserSteps.h"

#include "ui/pages/IconsView.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/cards/HostCard.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace Journey;

namespace FilePageSteps {

// Waits for both panes before indexing, so index must be 0 or 1.
VisorHostView* paneAt(int index, std::source_location where)
{
    IconsView* page = waitForOne<IconsView>(QStringLiteral("file page"), {}, defaultTimeoutMs, where);
    if (!page || !waitUntil(
                     QStringLiteral("two panes"), [&] { return page->panes().size() == 2; }, defaultTimeoutMs, where))
        return nullptr;
    return page->panes().at(index);
}

SftpView* waitForBrowser(VisorHostView* pane, std::source_location where)
{
    // The wait runs a condition repeatedly, and the pane may be destroyed meanwhile; the guard
    // then turns null. The browser is fetched anew at each check for the same reason.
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

SftpView* openInPane(VisorHostView* pane, const QString& nombre, std::source_location where)
{
    HostCard* card = waitForHostCard(nombre, pane, defaultTimeoutMs, where);
    if (!card)
        return nullptr;
    // Held until the function returns, so it covers the double click and the whole wait for the
    // list.
    const auto keyQuestion = UserSteps::acceptingHostKeys();
    doubleClick(card);
    return waitForBrowser(pane, where);
}

QStringList listed(const SftpView* browser)
{
    QStringList names;
    for (int i = 0; i < browser->list()->count(); ++i)
        names << browser->list()->item(i)->text();
    return names;
}

QPoint rowCentre(SftpView* browser, const QString& name)
{
    const QList<QListWidgetItem*> items = browser->list()->findItems(name, Qt::MatchExactly);
    if (items.isEmpty())
        return {};
    // Scrolling comes first because visualItemRect() is relative to the viewport and changes with
    // the scroll position.
    browser->list()->scrollToItem(items.first());
    return browser->list()->visualItemRect(items.first()).center();
}

bool pressAndChoose(SftpView* browser, const QString& name, const QString& label, std::source_location where)
{
    const QPoint centre = rowCentre(browser, name);
    if (centre.isNull()) {
        fail(QStringLiteral("no row \"%1\"").arg(name), where);
        return false;
    }
    QWidget* viewport = browser->list()->viewport();
    // The button stays down until the menu is visible, and only then is it released.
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
            // actionGeometry() is in the menu's own coordinates, so the click goes to the menu
            // widget.
            click(menu, menu->actionGeometry(action).center());
            return true;
        }
    }
    fail(QStringLiteral("no \"%1\" in the menu").arg(label), where);
    return false;
}

bool transferTo(SftpView* browser, const QString& name, const QString& destination, std::source_location where)
{
    if (!pressAndChoose(browser, name, QStringLiteral("Transferir"), where))
        return false;
    // The chooser is recognised by holding at least one host card, so other dialogs do not match.
    // True means the destination was double-clicked, not that the transfer has finished.
    QDialog* destinations = waitForOne<QDialog>(
        QStringLiteral("destination chooser"),
        [](QDialog* dialog) { return !dialog->findChildren<HostCard*>().isEmpty(); }, defaultTimeoutMs, where);
    if (!destinations)
        return false;
    HostCard* card = waitForHostCard(destination, destinations, defaultTimeoutMs, where);
    if (!card)
        return false;
    doubleClick(card);
    return true;
}

// Matches the tag anywhere in the name, case-sensitively, and includes hidden files. A folder that
// does not exist gives an empty list, just like one without matches.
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

} // namespace FilePageSteps
