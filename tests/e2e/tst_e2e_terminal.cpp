// Terminal journeys through the window against real sshd servers: a new host from the host
// editor to a live shell (the host-key question, typed commands, the on-screen Ctrl, the size
// following the window, a second tab, closing tabs, coming back without a question, also after a
// restart, the paste keys); a server whose key changed; a server that goes away under an open tab
// and refuses the next attempt; signing out and quitting with live terminals, which ask first; two
// tabs that live on while the file page browses one of their hosts, until they are closed.

#include "BackendProcess.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/interfaces/SshConnectionParams.h"
#include "platform/navigator/PageNavigator.h"
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "ui/MyApp.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/VirtualKeyboardView.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <csignal>
#include <source_location>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

using namespace Journey;
using namespace UserSteps;

namespace {

// Processes of this machine whose command line is exactly `arguments`.
QList<pid_t> processesRunning(const QStringList& arguments)
{
    const QByteArray wanted = arguments.join(QChar(u'\0')).toLocal8Bit() + '\0';
    QList<pid_t> found;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
            found << pid_t(QFileInfo(dir).fileName().toInt());
    }
    return found;
}

// Ends every connection a test server of ours holds (the processes its listener forked), as a
// server going down does; the listener itself is stopped by the caller.
int endConnections(const SshTestServer& server)
{
    QFile pidFile(server.folder() + QStringLiteral("/sshd.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray listener = pidFile.readAll().trimmed();
    int ended = 0;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        QFile status(dir + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:") && line.mid(5).trimmed() == listener) {
                ended += ::kill(pid_t(QFileInfo(dir).fileName().toInt()), SIGTERM) == 0 ? 1 : 0;
                break;
            }
        }
    }
    return ended;
}

QTabBar* tabBar()
{
    return qobject_cast<QTabBar*>(waitForNamed(QStringLiteral("hostTabs")));
}

QStringList tabTexts(const QTabBar* tabs)
{
    QStringList texts;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

QAbstractButton* closeButtonOfTab(QTabBar* tabs, int index)
{
    QWidget* holder = tabs->tabButton(index, QTabBar::RightSide);
    return holder ? holder->findChild<QToolButton*>(QStringLiteral("closeTab")) : nullptr;
}

TerminalView* liveTerminalOf(const QString& hostId)
{
    TerminalViewPage* page = waitForOne<TerminalViewPage>(
        QStringLiteral("live terminal of %1").arg(hostId),
        [&](TerminalViewPage* tab) { return tab->hostId() == hostId && tab->showsTerminal(); }, 60000);
    return page ? page->terminalView() : nullptr;
}

// A host-key question that must not come: refused at once if it does, and remembered.
std::unique_ptr<DialogAnswerer> refuseAnyHostKeyQuestion()
{
    return std::make_unique<DialogAnswerer>(
        DialogAnswerer::named(QStringLiteral("hostKeyDialog")), [](QWidget* dialog) {
            if (auto* refuse = dialog->findChild<QAbstractButton*>(QStringLiteral("hostKeyRefuse")))
                click(refuse);
        });
}

// No visible widget has this object name (a question answered and gone).
bool noneShown(const QString& objectName)
{
    return visibleWidgets<QWidget>([&](QWidget* widget) { return widget->objectName() == objectName; }).isEmpty();
}

// Double-clicks a host's card and accepts the key question that the first connection asks;
// returns the question's text.
QString openAndAcceptKey(const QString& nombre)
{
    HostCard* card = waitForHostCard(nombre);
    if (!card)
        return {};
    doubleClick(card);
    QWidget* question = waitForNamed(QStringLiteral("hostKeyDialog"), 60000);
    if (!question)
        return {};
    const QString text = shownText(question);
    auto* accept = question->findChild<QAbstractButton*>(QStringLiteral("hostKeyAccept"));
    if (!accept || accept->text() != QStringLiteral("Aceptar")) {
        fail(QStringLiteral("the key question has no \"Aceptar\""));
        return {};
    }
    click(accept);
    return text;
}

// The two hosts on the shared test server that the tab journeys start from: "uno" signs in as its
// first user, "dos" as its second. Returns their ids, both empty when either was not saved.
std::pair<QString, QString> addUnoAndDos(RunningProgram& program, const SshTestServer& sshd,
                                         std::source_location where = std::source_location::current())
{
    HostCard* uno =
        addHost(program, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()}, where);
    if (!uno)
        return {};
    const QString idUno = uno->host()._id;
    HostCard* dos =
        addHost(program, {QStringLiteral("dos"), sshd.host(), sshd.port(), sshd.user2(), sshd.password2()}, where);
    if (!dos)
        return {};
    return {idUno, dos->host()._id};
}

} // namespace

class TestE2eTerminal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void terminalTabsFromAddHostToReconnect();
    void changedHostKeyIsRefusedWithoutPassword();
    void droppedConnectionIsTold();
    void liveTerminalsAskBeforeSigningOutOrQuitting();
    void tabsLiveOnThroughTheFilePageUntilClosed();
};

void TestE2eTerminal::initTestCase()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    QVERIFY2(sshd.canInspect(), "these journeys read the test server's files and processes");
}

void TestE2eTerminal::terminalTabsFromAddHostToReconnect()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    const auto [idUno, idDos] = addUnoAndDos(program, sshd);
    QVERIFY(!idUno.isEmpty() && !idDos.isEmpty());
    const int mark = program.noticeMark();
    const QStringList pagesBefore = program.window().navigator()->paths();

    // First connection: the question names the server, its key type and its fingerprint.
    const QString question = openAndAcceptKey(QStringLiteral("uno"));
    JOURNEY_STEP(QVERIFY(!question.isEmpty()));
    const QString fingerprint = sshd.hostKeyFingerprint();
    QVERIFY(fingerprint.startsWith(QStringLiteral("SHA256:")));
    QVERIFY2(question.contains(fingerprint), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("%1:%2").arg(sshd.host()).arg(sshd.port())), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("ed25519")), qPrintable(question));

    // A command and its output.
    TerminalView* terminal = liveTerminalOf(idUno);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo hola-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("hola-42"))));

    // The paste keys of every Linux terminal: the clipboard's text arrives as typed.
    QGuiApplication::clipboard()->setText(QStringLiteral("echo pegado-$((5*5))"));
    QTest::keyClick(terminal, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("pegado-25"))));
    QGuiApplication::clipboard()->setText(QStringLiteral("echo insertado-$((6*6))"));
    QTest::keyClick(terminal, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("insertado-36"))));

    // The on-screen Ctrl, then "c", interrupts a running sleep.
    const QStringList sleeper{QStringLiteral("sleep"), QString::number(300 + ::getpid() % 600)};
    typeLine(terminal, sleeper.join(QLatin1Char(' ')));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("sleep running on the server"),
                                   [&] { return !processesRunning(sleeper).isEmpty(); })));
    auto* keyboard = waitForOne<VirtualKeyboardView>(QStringLiteral("modifier row"), {});
    QVERIFY(keyboard);
    QCOMPARE(keyboard->ctrlButton()->text(), QStringLiteral("Ctrl"));
    click(keyboard->ctrlButton());
    QVERIFY(keyboard->ctrlButton()->isChecked());
    QTest::keyClick(terminal, Qt::Key_C);
    QVERIFY(!keyboard->ctrlButton()->isChecked());
    JOURNEY_STEP(
        QVERIFY(waitUntil(QStringLiteral("sleep interrupted"), [&] { return processesRunning(sleeper).isEmpty(); })));
    typeLine(terminal, QStringLiteral("echo fin-$((2+3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("fin-5"))));

    // A smaller window: the terminal takes fewer columns and rows, and the server's idea follows.
    // (From a roomy window: the first one fits the screen, which offscreen is small.)
    const TerminalEmulator* emulator = terminal->emulator();
    const int firstColumns = emulator->columns();
    program.window().resize(1280, 800);
    QVERIFY(waitUntil(QStringLiteral("the terminal fits the roomy window"),
                      [&] { return emulator->columns() > firstColumns; }));
    QTest::qWait(300);
    const QSize before(emulator->columns(), emulator->rows());
    program.window().resize(1000, 620);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the terminal fits the smaller window"), [&] {
        return emulator->columns() < before.width() && emulator->rows() < before.height();
    })));
    typeLine(terminal, QStringLiteral("echo tam:$(stty size):"));
    JOURNEY_STEP(QVERIFY(
        waitForTerminalText(terminal, QStringLiteral("tam:%1 %2:").arg(emulator->rows()).arg(emulator->columns()))));

    // A second host from the hosts page: a second tab, no question (same server), its own shell.
    auto unexpectedQuestion = refuseAnyHostKeyQuestion();
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* dosCard = waitForHostCard(QStringLiteral("dos"));
    QVERIFY(dosCard);
    doubleClick(dosCard);
    QTabBar* tabs = tabBar();
    QVERIFY(tabs);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("two tabs"), [&] { return tabs->count() == 2; })));
    QCOMPARE(tabTexts(tabs), (QStringList{QStringLiteral("Servidor ") + idUno, QStringLiteral("Servidor ") + idDos}));
    click(tabs, tabs->tabRect(1).center());
    TerminalView* second = liveTerminalOf(idDos);
    QVERIFY(second);
    typeLine(second, QStringLiteral("echo soy-$(whoami)"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(second, QStringLiteral("soy-") + sshd.user2())));

    // Closing the second tab leaves the first one working.
    QAbstractButton* closeDos = closeButtonOfTab(tabs, 1);
    QVERIFY(closeDos);
    click(closeDos);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("one tab left"), [&] { return tabs->count() == 1; })));
    QCOMPARE(tabTexts(tabs), QStringList{QStringLiteral("Servidor ") + idUno});
    terminal = liveTerminalOf(idUno);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo sigue-$((1+1))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("sigue-2"))));

    // Closing the last tab shows the hosts page; opening the host again asks nothing.
    QAbstractButton* closeUno = closeButtonOfTab(tabs, 0);
    QVERIFY(closeUno);
    click(closeUno);
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    // The closed workspace went: visiting hosts does not pile pages up below the hosts page.
    QTRY_COMPARE(program.window().navigator()->paths(), pagesBefore);
    HostCard* unoAgain = waitForHostCard(QStringLiteral("uno"));
    QVERIFY(unoAgain);
    doubleClick(unoAgain);
    terminal = liveTerminalOf(idUno);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo otra-vez-$((3*3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("otra-vez-9"))));
    QVERIFY(!unexpectedQuestion->answered());

    // The next run of the program knows the key too.
    program.end();
    QVERIFY(program.start());
    unexpectedQuestion = refuseAnyHostKeyQuestion();
    HostCard* afterRestart = waitForHostCard(QStringLiteral("uno"));
    QVERIFY(afterRestart);
    doubleClick(afterRestart);
    terminal = liveTerminalOf(idUno);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo de-nuevo-$((4*4))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("de-nuevo-16"))));
    QVERIFY(!unexpectedQuestion->answered());
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
}

void TestE2eTerminal::changedHostKeyIsRefusedWithoutPassword()
{
    QString problem;
    std::unique_ptr<SshTestServer> server = SshTestServer::startPrivate(QStringLiteral("e2e-rekey"), {}, &problem);
    QVERIFY2(server && server->isUsable(), qPrintable(problem));
    const quint16 port = server->port();
    const QString oldFingerprint = server->hostKeyFingerprint();

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    HostCard* card =
        addHost(program, {QStringLiteral("cambia"), server->host(), port, server->user(), server->password()});
    QVERIFY(card);
    const QString id = card->host()._id;

    // The first key is accepted and used.
    const QString question = openAndAcceptKey(QStringLiteral("cambia"));
    JOURNEY_STEP(QVERIFY(question.contains(oldFingerprint)));
    TerminalView* terminal = liveTerminalOf(id);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo antes-$((1+1))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("antes-2"))));
    QTabBar* tabs = tabBar();
    QVERIFY(tabs);
    QAbstractButton* close = closeButtonOfTab(tabs, 0);
    QVERIFY(close);
    click(close);
    // The tab closes on the next turn of the event loop; the hosts page may already be visible
    // behind the workspace, so wait for the workspace to go rather than for that page.
    QVERIFY(waitUntil(QStringLiteral("the workspace leaves"), [] {
        return visibleWidgets<QWidget>([](QWidget* w) { return w->objectName() == QStringLiteral("HostPersonalView"); })
            .isEmpty();
    }));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));

    // The server comes back on the same port with another identity.
    server.reset();
    SshTestServer::Options rekeyed;
    rekeyed.port = port;
    rekeyed.freshKeys = true;
    server = SshTestServer::startPrivate(QStringLiteral("e2e-rekey"), rekeyed, &problem);
    QVERIFY2(server && server->isUsable(), qPrintable(problem));
    QCOMPARE(server->port(), port);
    const QString newFingerprint = server->hostKeyFingerprint();
    QVERIFY(newFingerprint.startsWith(QStringLiteral("SHA256:")) && newFingerprint != oldFingerprint);
    const qint64 logStart = server->logSize();

    // Opening the host again: no question, a warning naming both keys and the line to remove,
    // and the usual error notice.
    auto unexpectedQuestion = refuseAnyHostKeyQuestion();
    const int mark = program.noticeMark();
    HostCard* again = waitForHostCard(QStringLiteral("cambia"));
    QVERIFY(again);
    doubleClick(again);
    QWidget* warning = waitForNamed(QStringLiteral("hostKeyChangedDialog"), 60000);
    QVERIFY(warning);
    const QString text = shownText(warning);
    QVERIFY2(text.contains(oldFingerprint), qPrintable(text));
    QVERIFY2(text.contains(newFingerprint), qPrintable(text));
    const QString knownHosts = SshConnectionParams::defaultKnownHostsPath();
    QVERIFY2(text.contains(knownHosts), qPrintable(text));
    QFile file(knownHosts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int line = 0;
    for (int i = 0; i < lines.size() && line == 0; ++i) {
        if (lines[i].startsWith(QStringLiteral("[%1]:%2 ").arg(server->host()).arg(port).toLatin1()))
            line = i + 1;
    }
    QVERIFY2(line > 0, lines.join('\n').constData());
    QVERIFY2(text.contains(QString::number(line)), qPrintable(text));
    auto* closeWarning = warning->findChild<QAbstractButton*>(QStringLiteral("hostKeyChangedClose"));
    QVERIFY(closeWarning);
    QCOMPARE(closeWarning->text(), QStringLiteral("Cerrar"));
    click(closeWarning);
    const QString error = program.waitForErrorNotice(mark);
    QVERIFY(!error.isEmpty());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QVERIFY(!unexpectedQuestion->answered());

    // The server saw the key exchange and no password at all.
    const QByteArray log = server->logSince(logStart);
    QVERIFY2(log.contains("Connection from"), log.constData());
    QVERIFY2(!log.contains("method password"), log.constData());
    QVERIFY2(!log.contains("Failed password"), log.constData());
    QVERIFY2(!log.contains("Accepted password"), log.constData());
    // And the recorded key is still the old one: nothing was replaced behind the user's back.
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll().split('\n'), lines);
}

void TestE2eTerminal::droppedConnectionIsTold()
{
    QString problem;
    std::unique_ptr<SshTestServer> server = SshTestServer::startPrivate(QStringLiteral("e2e-drop"), {}, &problem);
    QVERIFY2(server && server->isUsable(), qPrintable(problem));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    HostCard* card = addHost(
        program, {QStringLiteral("fragil"), server->host(), server->port(), server->user(), server->password()});
    QVERIFY(card);
    const QString id = card->host()._id;
    const QString host = server->host();
    const quint16 port = server->port();
    JOURNEY_STEP(QVERIFY(!openAndAcceptKey(QStringLiteral("fragil")).isEmpty()));
    TerminalView* terminal = liveTerminalOf(id);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo vivo-$((2*4))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("vivo-8"))));

    // The connection drops while the server stays up: the notice tells why and offers
    // "Reconectar", which opens the same host again on a fresh screen.
    int mark = program.noticeMark();
    QVERIFY(endConnections(*server) > 0);
    const QString dropped = program.waitForErrorNotice(mark);
    qInfo("The notice said: %s", qPrintable(dropped));
    QVERIFY2(dropped.startsWith(QStringLiteral("Se perdió la conexión con ")), qPrintable(dropped));
    QVERIFY2(!dropped.contains(QStringLiteral("Socket error")), qPrintable(dropped)); // libssh's words stay in the log
    NoticeBar* notice = program.window().noticeArea()->currentNotice();
    QVERIFY(notice && notice->text() == dropped);
    QVERIFY(notice->actionButton() && notice->actionButton()->isVisible());
    QCOMPARE(notice->actionButton()->text(), QStringLiteral("Reconectar"));
    JOURNEY_STEP(Journey::click(notice->actionButton()));
    terminal = liveTerminalOf(id);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo otra-vez-$((3*3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("otra-vez-9"))));
    QVERIFY(!terminalText(terminal).contains(QStringLiteral("vivo-8")));

    // The server goes down with the connection.
    mark = program.noticeMark();
    QVERIFY(endConnections(*server) > 0);
    server.reset();

    // The user is told why, and lands on the hosts page.
    const QString reason = program.waitForErrorNotice(mark);
    QVERIFY(!reason.trimmed().isEmpty());
    qInfo("The notice said: %s", qPrintable(reason));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QVERIFY(visibleWidgets<TerminalViewPage>().isEmpty());

    // The program goes on: other pages open, and the host is still there to try again.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    QVERIFY(waitForNamed(QStringLiteral("sftpViewTitle")));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* again = waitForHostCard(QStringLiteral("fragil"));
    QVERIFY(again);

    // Trying again while nothing listens on the port: the cause is told in Spanish.
    mark = program.noticeMark();
    doubleClick(again);
    const QString refused = program.waitForErrorNotice(mark);
    qInfo("The notice said: %s", qPrintable(refused));
    JOURNEY_STEP(QVERIFY2(refused.contains(QStringLiteral("No se pudo conectar con %1:%2: el equipo rechazó la "
                                                          "conexión; ningún servicio escucha en ese puerto")
                                               .arg(host, QString::number(port))),
                          qPrintable(refused)));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
}

void TestE2eTerminal::liveTerminalsAskBeforeSigningOutOrQuitting()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    const auto [idUno, idDos] = addUnoAndDos(program, sshd);
    QVERIFY(!idUno.isEmpty() && !idDos.isEmpty());
    const int mark = program.noticeMark();

    // A long command runs in the one tab.
    JOURNEY_STEP(QVERIFY(!openAndAcceptKey(QStringLiteral("uno")).isEmpty()));
    TerminalView* terminal = liveTerminalOf(idUno);
    QVERIFY(terminal);
    const QStringList sleeper{QStringLiteral("sleep"), QString::number(900 + ::getpid() % 600)};
    typeLine(terminal, sleeper.join(QLatin1Char(' ')));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("sleep running on the server"),
                                   [&] { return !processesRunning(sleeper).isEmpty(); })));

    // "Cerrar sesión" asks first, naming the one session; staying keeps everything as it was.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Cerrar sesión"))));
    QWidget* question = waitForNamed(QStringLiteral("signOutWithSessionsDialog"));
    QVERIFY(question);
    QVERIFY2(shownText(question).contains(QStringLiteral("Hay 1 sesión de terminal abierta.")),
             qPrintable(shownText(question)));
    auto* stay = question->findChild<QAbstractButton*>(QStringLiteral("signOutStay"));
    QVERIFY(stay);
    QCOMPARE(stay->text(), QStringLiteral("Seguir aquí"));
    click(stay);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the question gone"),
                                   [&] { return noneShown(QStringLiteral("signOutWithSessionsDialog")); })));
    QCOMPARE(program.window().currentLayout()->objectName(), QStringLiteral("DashboardLayout"));
    QVERIFY(!processesRunning(sleeper).isEmpty());
    QCOMPARE(liveTerminalOf(idUno), terminal);

    // Asked again and confirmed: signed out, the shell's connection closed on the server.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Cerrar sesión"))));
    question = waitForNamed(QStringLiteral("signOutWithSessionsDialog"));
    QVERIFY(question);
    auto* confirm = question->findChild<QAbstractButton*>(QStringLiteral("signOutConfirm"));
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("Cerrar sesión"));
    click(confirm);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("LoginView"))));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the shell ended on the server"),
                                   [&] { return processesRunning(sleeper).isEmpty(); })));

    // Signed in again with two live tabs, closing the window names both.
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    HostCard* unoAgain = waitForHostCard(QStringLiteral("uno"));
    QVERIFY(unoAgain);
    doubleClick(unoAgain);
    QVERIFY(liveTerminalOf(idUno));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* dosAgain = waitForHostCard(QStringLiteral("dos"));
    QVERIFY(dosAgain);
    doubleClick(dosAgain);
    QTabBar* tabs = tabBar();
    QVERIFY(tabs);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("two tabs"), [&] { return tabs->count() == 2; })));
    // The workspace opens on its first tab whichever host was opened; the second connects behind it.
    QCOMPARE(tabs->currentIndex(), 0);
    click(tabs, tabs->tabRect(1).center());
    QVERIFY(liveTerminalOf(idDos));

    QVERIFY(!program.window().close());
    question = waitForNamed(QStringLiteral("quitWithSessionsDialog"));
    QVERIFY(question);
    QVERIFY2(shownText(question).contains(QStringLiteral("Hay 2 sesiones de terminal abiertas.")),
             qPrintable(shownText(question)));
    stay = question->findChild<QAbstractButton*>(QStringLiteral("quitStay"));
    QVERIFY(stay);
    click(stay);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the quit question gone"),
                                   [&] { return noneShown(QStringLiteral("quitWithSessionsDialog")); })));
    QVERIFY(program.window().isVisible());
    QVERIFY(liveTerminalOf(idDos));

    QVERIFY(!program.window().close());
    question = waitForNamed(QStringLiteral("quitWithSessionsDialog"));
    QVERIFY(question);
    confirm = question->findChild<QAbstractButton*>(QStringLiteral("quitConfirm"));
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("Salir"));
    click(confirm);
    JOURNEY_STEP(
        QVERIFY(waitUntil(QStringLiteral("the window closed"), [&] { return !program.window().isVisible(); })));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
    program.end();
}

void TestE2eTerminal::tabsLiveOnThroughTheFilePageUntilClosed()
{
    // A server of its own, so that what is left connected to it is this journey's alone.
    QString problem;
    std::unique_ptr<SshTestServer> sshd = SshTestServer::startPrivate(QStringLiteral("e2e-sessions"), {}, &problem);
    QVERIFY2(sshd && sshd->isUsable(), qPrintable(problem));
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    const auto [idUno, idDos] = addUnoAndDos(program, *sshd);
    QVERIFY(!idUno.isEmpty() && !idDos.isEmpty());
    const int idle = sshd->connectionProcessCount();
    const int mark = program.noticeMark();

    // Two tabs, each with its own shell.
    JOURNEY_STEP(QVERIFY(!openAndAcceptKey(QStringLiteral("uno")).isEmpty()));
    TerminalView* uno = liveTerminalOf(idUno);
    QVERIFY(uno);
    typeLine(uno, QStringLiteral("echo uno-$((40+2))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(uno, QStringLiteral("uno-42"))));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* dosCard = waitForHostCard(QStringLiteral("dos"));
    QVERIFY(dosCard);
    doubleClick(dosCard);
    QTabBar* tabs = tabBar();
    QVERIFY(tabs);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("two tabs"), [&] { return tabs->count() == 2; })));
    click(tabs, tabs->tabRect(1).center());
    TerminalView* dos = liveTerminalOf(idDos);
    QVERIFY(dos);
    typeLine(dos, QStringLiteral("echo dos-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(dos, QStringLiteral("dos-42"))));

    // The file page browses one of the two hosts while both shells stay open.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), QStringLiteral("uno"));
    QVERIFY(browser);
    JOURNEY_STEP(QVERIFY(!FilePageSteps::listed(browser).isEmpty()));

    // Back on the tabs, both shells lived on meanwhile.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* unoCard = waitForHostCard(QStringLiteral("uno"));
    QVERIFY(unoCard);
    doubleClick(unoCard);
    tabs = tabBar();
    QVERIFY(tabs);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("both tabs back"), [&] { return tabs->count() == 2; })));
    uno = liveTerminalOf(idUno);
    QVERIFY(uno);
    typeLine(uno, QStringLiteral("echo sigue-uno-$((2+2))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(uno, QStringLiteral("sigue-uno-4"))));
    click(tabs, tabs->tabRect(1).center());
    dos = liveTerminalOf(idDos);
    QVERIFY(dos);
    typeLine(dos, QStringLiteral("echo sigue-dos-$((3+3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(dos, QStringLiteral("sigue-dos-6"))));

    // Closing both tabs shows the hosts page and leaves nothing of the program on the server.
    QAbstractButton* closeDos = closeButtonOfTab(tabs, 1);
    QVERIFY(closeDos);
    click(closeDos);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("one tab left"), [&] { return tabs->count() == 1; })));
    QAbstractButton* closeUno = closeButtonOfTab(tabs, 0);
    QVERIFY(closeUno);
    click(closeUno);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("DashboardView"))));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("no connection of ours left on the server"),
                                   [&] { return sshd->connectionProcessCount() <= idle; })));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
}

QTEST_MAIN(TestE2eTerminal)
#include "tst_e2e_terminal.moc"
