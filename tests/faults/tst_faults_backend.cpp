// The backend under the program's feet: killed while a request waits for it and started again on
// the same address and data (the next request works, the killed one is not reported as done), and
// thirty hosts created at once by one user through the program's own host catalogue (each stored
// once, the hosts page shows all thirty), and a host saved while the backend is frozen for longer
// than the program waits (saved once, told once).

#include "BackendProcess.h"
#include "FaultKit.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "api/restApi.h"
#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "ui/AppComposition.h"
#include "ui/dialogs/ConexionModal.h"
#include "ui/widgets/cards/HostCard.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QTimer>

#include <csignal>

using namespace Journey;
using namespace UserSteps;

namespace {

// A port nobody listens on now, so a restarted backend can take the same address.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The backend's process, found by the database it was started with.
pid_t backendPid(const BackendProcess& backend)
{
    const QByteArray database = backend.databasePath().toLocal8Bit();
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(database))
            return pid_t(QFileInfo(dir).fileName().toInt());
    }
    return 0;
}

QStringList shownHostNames()
{
    QStringList names;
    for (HostCard* card : visibleWidgets<HostCard>())
        names << card->host().nombre;
    names.sort();
    return names;
}

} // namespace

class TestFaultsBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedDuringRequestThenRestarted();
    void thirtyHostsCreatedAtOnce();
    void frozenWhileSavingIsSavedOnce();
};

void TestFaultsBackend::killedDuringRequestThenRestarted()
{
    const SshTestServer& sshd = SshTestServer::shared();
    const quint16 port = freePort();
    QVERIFY(port != 0);
    BackendProcess backend(
        BackendProcess::Options{.extraArguments = {QStringLiteral("--port"), QString::number(port)}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QCOMPARE(backend.port(), port);
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("antes"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));

    // The backend stops answering (frozen), the user saves a new host, and the backend is killed
    // while the request waits for it.
    const pid_t pid = backendPid(backend);
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QWidget* editor = openHostEditor();
    QVERIFY(editor);
    QVERIFY(
        fillHostFields(editor, {QStringLiteral("perdido"), sshd.host(), sshd.port(), sshd.user(), sshd.password()}));
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor);
    QVERIFY(save);
    const int mark = program.noticeMark();
    click(save);
    QTest::qWait(1000); // the request is on its way to the frozen backend
    QVERIFY2(program.notices().mid(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
    QCOMPARE(::kill(pid, SIGKILL), 0);

    const QString failure = program.waitForErrorNotice(mark, 60000);
    QVERIFY(!failure.isEmpty());
    qInfo("the killed request said: %s", qPrintable(failure));
    for (const RunningProgram::Notice& notice : program.notices().mid(mark))
        QVERIFY2(notice.kind != NoticeKind::Success, qPrintable(notice.text));

    // Started again on the same address and data: the next request works, and the list holds what
    // was stored before, but not the host whose request was lost.
    backend.stop();
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QCOMPARE(backend.port(), port);
    if (QWidget* stillOpen = visibleWidgets<QWidget>([](QWidget* w) {
                                 return w->objectName() == QLatin1String("conexionModal");
                             }).value(0)) {
        // The editor stays open with what was typed, so the user can try again: do.
        QAbstractButton* again = waitForButton(QStringLiteral("Guardar"), stillOpen);
        QVERIFY(again);
        const int retry = program.noticeMark();
        click(again);
        JOURNEY_STEP(
            QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Creado Exitosamente!"), retry, 60000)));
    }
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("despues"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    const QStringList expected =
        visibleWidgets<HostCard>([](HostCard* c) { return c->host().nombre == QLatin1String("perdido"); }).isEmpty()
            ? QStringList{QStringLiteral("antes"), QStringLiteral("despues")}
            : QStringList{QStringLiteral("antes"), QStringLiteral("despues"), QStringLiteral("perdido")};
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the hosts listed"), [&] { return shownHostNames() == expected; })));
    // Whatever the list shows came from the restarted backend: a fresh start shows the same.
    program.end();
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    JOURNEY_STEP(QVERIFY(
        waitUntil(QStringLiteral("the hosts listed after a restart"), [&] { return shownHostNames() == expected; })));
}

void TestFaultsBackend::thirtyHostsCreatedAtOnce()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    AppState& state = program.composition().state();
    QVERIFY(state.authProvider().user());
    const QString owner = state.authProvider().user()->_id;

    // Thirty saves in flight together, as the host editor sends them, through the one catalogue.
    constexpr int count = 30;
    QList<QFuture<void>> saves;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("host-%1").arg(i, 2, 10, QLatin1Char('0'));
        names << name;
        saves << state.conexionProvider().postConexion(name, sshd.user(), owner, sshd.host(), sshd.port(),
                                                       sshd.password(), ConexionModal::defaultIcon());
    }
    JOURNEY_STEP(QVERIFY(waitUntil(
        QStringLiteral("every save answered"),
        [&] { return std::all_of(saves.begin(), saves.end(), [](const QFuture<void>& f) { return f.isFinished(); }); },
        120000)));
    for (QFuture<void>& save : saves) {
        try {
            save.waitForFinished();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
    }

    // The catalogue's list (the answers of overlapping reloads, the last one winning) ends with
    // all thirty, each once.
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("thirty hosts in the catalogue"),
                                   [&] { return state.conexionProvider().conexiones().size() == count; })));
    QStringList stored;
    QSet<QString> ids;
    for (const Conexiones& host : state.conexionProvider().conexiones()) {
        stored << host.nombre;
        ids.insert(host._id);
    }
    stored.sort();
    QCOMPARE(stored, names);
    QCOMPARE(ids.size(), count);
    // The hosts page shows them, and so does the next start (the backend's own list).
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("thirty cards"), [&] { return shownHostNames() == names; })));
    program.end();
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    JOURNEY_STEP(
        QVERIFY(waitUntil(QStringLiteral("thirty cards after a restart"), [&] { return shownHostNames() == names; })));
}

void TestFaultsBackend::frozenWhileSavingIsSavedOnce()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("antes"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));

    // The backend freezes as the user saves, for longer than the program waits for an answer; it
    // wakes while the program repeats the creation.
    restApi::setTransferTimeout(std::chrono::milliseconds(2000));
    const auto pid = static_cast<pid_t>(backend.processId());
    QVERIFY(pid > 0);
    QWidget* editor = openHostEditor();
    QVERIFY(editor);
    QVERIFY(fillHostFields(editor, {QStringLiteral("lento"), sshd.host(), sshd.port(), sshd.user(), sshd.password()}));
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor);
    QVERIFY(save);
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QTimer::singleShot(3000, [pid] { ::kill(pid, SIGCONT); });
    const int mark = program.noticeMark();
    click(save);
    const bool told = program.waitForNotice(NoticeKind::Success, QStringLiteral("Creado Exitosamente!"), mark, 30000);
    ::kill(pid, SIGCONT);
    restApi::setTransferTimeout(restApi::kDefaultTransferTimeout);
    JOURNEY_STEP(QVERIFY(told));
    QCOMPARE(program.errorsSince(mark), QStringList());

    // One card for it, here and after a fresh start (what the backend stored).
    const QStringList expected{QStringLiteral("antes"), QStringLiteral("lento")};
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the hosts listed"), [&] { return shownHostNames() == expected; })));
    program.end();
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    JOURNEY_STEP(QVERIFY(
        waitUntil(QStringLiteral("the hosts listed after a restart"), [&] { return shownHostNames() == expected; })));
}

QTEST_MAIN(TestFaultsBackend)
#include "tst_faults_backend.moc"
