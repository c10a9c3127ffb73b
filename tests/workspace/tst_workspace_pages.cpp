// The workspace's tab rules and the demonstration terminal, without an SSH server: host records
// are asked of a backend that takes the request and never answers, so every page keeps its
// connecting view, which is all the tab rules need.

#include "api/Enviroment.h"
#include "api/restApi.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "ui/pages/BlankView.h"
#include "ui/pages/HostPersonalView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/theme/Fonts.h"

#include "../session/SessionTestKit.h"
#include "HttpStub.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

class TestWorkspacePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Fonts::loadAll();
        QVERIFY(m_silentBackend.listen());
        m_silentBackend.setHandler([](const HttpStub::Request&) {
            HttpStub::Answer silence;
            silence.neverAnswer = true;
            return silence;
        });
        Enviroment::setOverride(QStringLiteral("API_URL"), m_silentBackend.baseUrl());
        restApi::setTransferTimeout(std::chrono::milliseconds(0));
        restApi::configureDio();
    }
    void opensWithTheFirstTabSelected();
    void liveTerminalOutputRepaintsTheTerminalAlone();
    void closingRules_data();
    void closingRules();
    void closeIconClosesItsTab();
    void followsHostsRemovedElsewhere();
    void blankCommands_data();
    void blankCommands();
    void blankKeepsFocusScrollsAndSizes();

private:
    HttpStub m_silentBackend;
};

namespace {

void openHosts(SessionManager& sessions, const QStringList& ids)
{
    for (const QString& id : ids)
        sessions.openTerminal(id);
}

QStringList tabTexts(const HostPersonalView& view)
{
    QStringList texts;
    for (int i = 0; i < view.tabBar()->count(); ++i)
        texts << view.tabBar()->tabText(i);
    return texts;
}

} // namespace

// A line of output now and then must cost a row of the terminal, not the card around it: the
// card, its panel and the tab bar get no paint, and the program's title shows as the tab's
// tooltip while the label stays.
void TestWorkspacePages::liveTerminalOutputRepaintsTheTerminalAlone()
{
    RecordingNavigator navigator;
    sshConexionProvider catalogue;
    SessionManager sessions;
    openHosts(sessions, {QStringLiteral("a")});
    sessions.terminal(QStringLiteral("a"))->setConnected(true);
    HostPersonalView view(sessions, catalogue, QStringLiteral("a"), QStringLiteral("owner"));
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TerminalViewPage* page = view.view(QStringLiteral("a"));
    QVERIFY(page && page->showsTerminal());
    TerminalView* terminal = page->terminalView();
    TerminalEmulator* emulator = terminal->emulator();
    emulator->feed("first line\r\n");
    QTest::qWait(50);

    struct PaintSpy : QObject {
        QStringList painted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted << watched->objectName() + QLatin1Char('/') +
                               QString::fromLatin1(watched->metaObject()->className());
            return false;
        }
    } spy;
    QList<QWidget*> around;
    for (QWidget* w = terminal->parentWidget(); w; w = w->parentWidget())
        around << w;
    around << view.tabBar();
    for (QWidget* w : around)
        w->installEventFilter(&spy);
    terminal->viewport()->installEventFilter(&spy);

    emulator->feed("Sun Jan  3 10:00:01 UTC 2027\r\n");
    QTest::qWait(50);
    QCOMPARE(spy.painted, QStringList{QStringLiteral("qt_scrollarea_viewport/QWidget")});

    emulator->feed("\x1b]2;htop - servidor\x07");
    QCOMPARE(view.tabBar()->tabToolTip(0), QStringLiteral("htop - servidor"));
    QCOMPARE(tabTexts(view), QStringList{QStringLiteral("Servidor a")});
}

void TestWorkspacePages::opensWithTheFirstTabSelected()
{
    RecordingNavigator navigator;
    sshConexionProvider catalogue;
    SessionManager sessions;
    openHosts(sessions, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    HostPersonalView view(sessions, catalogue, QStringLiteral("b"), QStringLiteral("owner"));

    QCOMPARE(tabTexts(view),
             (QStringList{QStringLiteral("Servidor a"), QStringLiteral("Servidor b"), QStringLiteral("Servidor c")}));
    QCOMPARE(&view.tabs(), &sessions.openHostIds());
    QCOMPARE(view.selectedIndex(), 0);
    QCOMPARE(view.tabBar()->currentIndex(), 0);
    // The opened host and the selected tab have pages; the third waits to be selected.
    QVERIFY(view.view(QStringLiteral("a")));
    QVERIFY(view.view(QStringLiteral("b")));
    QVERIFY(!view.view(QStringLiteral("c")));
    QCOMPARE(view.view(QStringLiteral("b"))->hostId(), QStringLiteral("b"));
    QVERIFY(!view.view(QStringLiteral("a"))->showsTerminal());

    // Selecting a tab makes its page; selecting back keeps the page it had.
    TerminalViewPage* first = view.view(QStringLiteral("a"));
    view.selectTab(2);
    QVERIFY(view.view(QStringLiteral("c")));
    view.selectTab(0);
    QCOMPARE(view.view(QStringLiteral("a")), first);
    QVERIFY(navigator.calls.isEmpty());
}

// The rows follow one rule: after a close, the selection goes to the index of the closed tab, or
// to the new last tab if that index is gone. An id that is not open changes nothing.
void TestWorkspacePages::closingRules_data()
{
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("selectedAfter");

    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Closing index 1 moves "c" into its place, so index 1 stays selected and now means "c".
    QTest::newRow("selected middle") << three << 1 << QStringLiteral("b")
                                     << QStringList{QStringLiteral("a"), QStringLiteral("c")} << 1;
    // Index 2 no longer exists with two tabs left, so the selection drops to 1.
    QTest::newRow("selected last") << three << 2 << QStringLiteral("c")
                                   << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 1;
    QTest::newRow("selected first") << three << 0 << QStringLiteral("a")
                                    << QStringList{QStringLiteral("b"), QStringLiteral("c")} << 0;
    // Closing "a" selects index 0, now "b", although "c" was selected and is still open.
    QTest::newRow("not selected") << three << 2 << QStringLiteral("a")
                                  << QStringList{QStringLiteral("b"), QStringLiteral("c")} << 0;
    QTest::newRow("unknown id") << three << 2 << QStringLiteral("zz") << three << 2;
    // Nothing is left to select, so the last column is a filler that closingRules returns before
    // reading.
    QTest::newRow("only tab") << QStringList{QStringLiteral("a")} << 0 << QStringLiteral("a") << QStringList{} << 0;
}

void TestWorkspacePages::closingRules()
{
    QFETCH(QStringList, open);
    QFETCH(int, selected);
    QFETCH(QString, closed);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);

    RecordingNavigator navigator;
    sshConexionProvider catalogue;
    SessionManager sessions;
    openHosts(sessions, open);
    HostPersonalView view(sessions, catalogue, open.first(), QStringLiteral("owner"));
    view.selectTab(selected);
    QCOMPARE(view.selectedIndex(), selected);

    view._closeTab(closed);

    QCOMPARE(sessions.openHostIds(), remaining);
    QCOMPARE(sessions.terminals().keys(), remaining);
    QVERIFY(!view.view(closed) || remaining.contains(closed));
    if (remaining.isEmpty()) {
        QCOMPARE(navigator.calls, QStringList{QStringLiteral("push /dashboard")});
        return;
    }
    QVERIFY(navigator.calls.isEmpty());
    QCOMPARE(view.tabBar()->count(), remaining.size());
    QCOMPARE(view.selectedIndex(), selectedAfter);
    QCOMPARE(view.tabBar()->currentIndex(), selectedAfter);
    // A tab selected by closing gets its page at once.
    QVERIFY(view.view(remaining.at(selectedAfter)));
}

void TestWorkspacePages::closeIconClosesItsTab()
{
    RecordingNavigator navigator;
    sshConexionProvider catalogue;
    SessionManager sessions;
    openHosts(sessions, {QStringLiteral("a"), QStringLiteral("b")});
    HostPersonalView view(sessions, catalogue, QStringLiteral("a"), QStringLiteral("owner"));
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QWidget* close = view.closeButton(QStringLiteral("b"));
    QVERIFY(close);
    QCOMPARE(close->height() >= HostPersonalView::closeIconSize, true);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return sessions.openHostIds() == QStringList{QStringLiteral("a")}; }, 10000));
    QCOMPARE(tabTexts(view), QStringList{QStringLiteral("Servidor a")});
}

void TestWorkspacePages::followsHostsRemovedElsewhere()
{
    // A tab page drops its host when its session ends; the selection must follow the shorter list.
    RecordingNavigator navigator;
    sshConexionProvider catalogue;
    SessionManager sessions;
    openHosts(sessions, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    HostPersonalView view(sessions, catalogue, QStringLiteral("a"), QStringLiteral("owner"));
    view.selectTab(2);

    sessions.closeTerminal(QStringLiteral("c"));
    QCOMPARE(tabTexts(view), (QStringList{QStringLiteral("Servidor a"), QStringLiteral("Servidor b")}));
    QCOMPARE(view.selectedIndex(), 1);
    QCOMPARE(view.tabBar()->currentIndex(), 1);
    QVERIFY(!view.view(QStringLiteral("c")));

    // A host opened from another page joins as a tab; the selected tab stays selected.
    openHosts(sessions, {QStringLiteral("d")});
    QCOMPARE(tabTexts(view).last(), QStringLiteral("Servidor d"));
    QCOMPARE(view.selectedId(), QStringLiteral("b"));
}

void TestWorkspacePages::blankCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("lines");

    const QString p = BlankView::prompt();
    // A known command gives two lines: the prompt with the command as typed, then the whole
    // listing as a single item.
    QTest::newRow("ls") << QStringList{QStringLiteral("ls")}
                        << QStringList{p + QStringLiteral("ls"),
                                       QStringLiteral("Descargas  Documentos  Escritorio  Imágenes  linux-6.5.7  "
                                                      "Música  Plantillas  Público  Vídeos")};
    QTest::newRow("ls Escritorio") << QStringList{QStringLiteral("ls Escritorio")}
                                   << QStringList{p + QStringLiteral("ls Escritorio"),
                                                  QStringLiteral("leeme.txt  script.js")};
    QTest::newRow("empty") << QStringList{QString()} << QStringList{p};
    // Commands match exactly. Different case, a trailing blank or a doubled blank makes the text
    // unknown, and an unknown command is echoed without a reply or an error.
    QTest::newRow("capitals") << QStringList{QStringLiteral("LS")} << QStringList{p + QStringLiteral("LS")};
    QTest::newRow("trailing blank") << QStringList{QStringLiteral("ls ")} << QStringList{p + QStringLiteral("ls ")};
    QTest::newRow("two blanks") << QStringList{QStringLiteral("ls  Escritorio")}
                                << QStringList{p + QStringLiteral("ls  Escritorio")};
    QTest::newRow("other") << QStringList{QStringLiteral("pwd")} << QStringList{p + QStringLiteral("pwd")};
    // clear also removes its own echoed line, so the output ends up empty instead of holding one
    // prompt.
    QTest::newRow("clear") << QStringList{QStringLiteral("ls"), QStringLiteral("clear")} << QStringList{};
    QTest::newRow("after clear") << QStringList{QStringLiteral("clear"), QStringLiteral("echo")}
                                 << QStringList{p + QStringLiteral("echo")};
}

void TestWorkspacePages::blankCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, lines);

    BlankView view;
    QVERIFY(view.prompt().endsWith(QStringLiteral(":~$ ")));
    for (const QString& command : commands) {
        // setText puts the text in unchanged, including blanks and the empty string, and Return
        // then submits it.
        view.commandField()->setText(command);
        QTest::keyClick(view.commandField(), Qt::Key_Return);
        QVERIFY(view.commandField()->text().isEmpty());
    }
    QCOMPARE(view.outputLines(), lines);
    // The list widget must agree with outputLines. The count is compared first because item()
    // returns null past the end.
    QCOMPARE(view.output()->count(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(view.output()->item(i)->text(), lines.at(i));
}

void TestWorkspacePages::blankKeepsFocusScrollsAndSizes()
{
    QWidget window;
    window.resize(900, 800);
    auto* view = new BlankView(&window);
    view->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(view->output()->height(), int(800 * BlankView::outputHeightShare));
    // Only the window is resized here, and no layout ties the view to it. The output must still
    // follow the window's height, from a share of 800 to the same share of 600.
    window.resize(900, 600);
    QTRY_COMPARE(view->output()->height(), int(600 * BlankView::outputHeightShare));

    view->commandField()->setFocus();
    // An echo command adds one line, so this makes 60 lines, numbered 0 to 59, enough to overflow
    // the list.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClicks(view->commandField(), QStringLiteral("echo %1").arg(i));
        QTest::keyClick(view->commandField(), Qt::Key_Return);
    }
    // Submitting must leave the focus in the field, so that the user can go on typing.
    QCOMPARE(QApplication::focusWidget(), view->commandField());
    QScrollBar* bar = view->output()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0); // the list lays the new lines out from the event loop
    QTRY_COMPARE(bar->value(), bar->maximum());
    const QListWidgetItem* last = view->output()->item(view->output()->count() - 1);
    QCOMPARE(last->text(), BlankView::prompt() + QStringLiteral("echo 59"));
    // The scroll bar being at its end is not proof enough, so this checks that the last line
    // really falls inside the visible area.
    QVERIFY(view->output()->viewport()->rect().intersects(view->output()->visualItemRect(last)));
}

QTEST_MAIN(TestWorkspacePages)
#include "tst_workspace_pages.moc"
