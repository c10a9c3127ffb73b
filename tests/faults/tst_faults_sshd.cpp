// The SSH server killed (SIGKILL, listener and connections) in the middle of work, through the
// program's window: an open shell, an upload, a download, and a host-to-host transfer on either
// end. Each time the user gets a clear notice soon, nothing is reported as done, the transfer's
// line goes away, and no file is left under the name it would have when complete.

#include "BackendProcess.h"
#include "FaultKit.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "services/TransferRegistry.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/cards/HostCard.h"

#include <QDialog>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <csignal>

using namespace Journey;
using namespace UserSteps;

namespace {

constexpr int kNoticeWithinMs = 60000;
const QString kVictim = QStringLiteral("victima");
const QString kSteady = QStringLiteral("estable");

QString newTag()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A transfer line of the file page that has moved.
bool transferUnderWay()
{
    return !visibleWidgets<QProgressBar>([](QProgressBar* bar) { return bar->value() > bar->minimum(); }).isEmpty();
}

} // namespace

class TestFaultsSshd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void killedDuringShell();
    void killedDuringUpload();
    void killedDuringDownload();
    void sourceKilledDuringTransfer();
    void destinationKilledDuringTransfer();

private:
    void killServer();
    // After a failure: the program gave the transfer up (nothing left running) and never said
    // `success` since `mark`.
    void verifyNothingReportedDone(int mark, const QString& success);

    std::unique_ptr<SshTestServer> m_server;
    quint16 m_port = 0;
    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<RunningProgram> m_program;
    QString m_home;
};

void TestFaultsSshd::initTestCase()
{
    const SshTestServer& steady = SshTestServer::shared();
    QVERIFY2(steady.isUsable() && steady.canInspect(), qPrintable(steady.problem()));
    QString problem;
    m_server = SshTestServer::startPrivate(QStringLiteral("faults-sshd"), {}, &problem);
    QVERIFY2(m_server && m_server->isUsable(), qPrintable(problem));
    m_port = m_server->port();
    m_home = SshTestServer::homeOf(m_server->user());
    QCOMPARE(SshTestServer::homeOf(steady.user()), m_home); // the same account on both servers

    m_backend = std::make_unique<BackendProcess>();
    QVERIFY2(m_backend->start(), qPrintable(m_backend->errorString()));
    m_program = std::make_unique<RunningProgram>(m_backend->baseUrl());
    QVERIFY(m_program->start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(
        QVERIFY(addHost(*m_program, {kVictim, m_server->host(), m_port, m_server->user(), m_server->password()})));
    JOURNEY_STEP(
        QVERIFY(addHost(*m_program, {kSteady, steady.host(), steady.port(), steady.user(), steady.password()})));
}

void TestFaultsSshd::init()
{
    // A server killed by the previous case comes back on its port with its keys; the program
    // starts again from its stored sign-in, on the hosts page.
    if (!m_server) {
        QString problem;
        SshTestServer::Options options;
        options.port = m_port;
        m_server = SshTestServer::startPrivate(QStringLiteral("faults-sshd"), options, &problem);
        QVERIFY2(m_server && m_server->isUsable(), qPrintable(problem));
    }
    m_program->end();
    QVERIFY(m_program->start());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
}

void TestFaultsSshd::cleanupTestCase()
{
    m_program.reset();
    m_backend.reset();
    m_server.reset();
}

void TestFaultsSshd::killServer()
{
    const QList<pid_t> connections = FaultKit::connectionProcesses(*m_server);
    QVERIFY2(!connections.isEmpty(), "the server holds no connection to kill");
    const pid_t listener = FaultKit::listenerOf(*m_server);
    QVERIFY(listener > 0);
    QCOMPARE(::kill(listener, SIGKILL), 0);
    // All frozen first, so none of them acts on another's end: a shell killed while its sshd still
    // runs would be reported by that sshd as a shell that ended, over a connection still open,
    // instead of the whole server going away at once.
    FaultKit::signalAll(connections, SIGSTOP);
    // What runs in a session may end on its own between the listing and the kill (the shell's
    // short-lived commands); each process is either killed or already gone, and the connections'
    // own sshd processes, which live as long as the connection, are killed.
    int killed = 0;
    for (pid_t pid : connections) {
        if (::kill(pid, SIGKILL) == 0)
            ++killed;
        else
            QCOMPARE(errno, ESRCH);
    }
    QVERIFY(killed > 0);
    m_server.reset(); // its stop finds nothing left to stop
}

void TestFaultsSshd::verifyNothingReportedDone(int mark, const QString& success)
{
    QVERIFY(waitUntil(
        QStringLiteral("no transfer running"), [] { return TransferRegistry::instance().isIdle(); }, kNoticeWithinMs));
    for (const RunningProgram::Notice& notice : m_program->notices().mid(mark))
        QVERIFY2(notice.text != success, qPrintable(QStringLiteral("reported as done: ") + success));
}

void TestFaultsSshd::killedDuringShell()
{
    HostCard* card = waitForHostCard(kVictim);
    QVERIFY(card);
    TerminalView* terminal = openTerminal(card);
    QVERIFY(terminal);
    // Output under way when the server goes.
    typeLine(terminal, QStringLiteral("while :; do echo corre-$((6*7)); sleep 0.05; done"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("corre-42"))));

    const int mark = m_program->noticeMark();
    JOURNEY_STEP(killServer());
    const QString notice = m_program->waitForErrorNotice(mark, kNoticeWithinMs);
    const QString expected = QStringLiteral("Se perdió la conexión con 127.0.0.1:%1: ").arg(m_port);
    QVERIFY2(notice.startsWith(expected) && notice.size() > expected.size(), qPrintable(notice));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QVERIFY(visibleWidgets<TerminalViewPage>().isEmpty());
}

void TestFaultsSshd::killedDuringUpload()
{
    const QString tag = newTag();
    const QString name = QStringLiteral("subida-") + tag + QStringLiteral(".bin");
    const auto cleanUp = qScopeGuard([&] {
        for (const QString& file : FilePageSteps::filesTagged(m_home, tag))
            QFile::remove(m_home + QLatin1Char('/') + file);
    });
    QTemporaryDir local;
    QVERIFY(FaultKit::makeSparseFile(local.filePath(name), qint64(1) << 30));

    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), kVictim);
    QVERIFY(browser);
    const int mark = m_program->noticeMark();
    QAbstractButton* upload = waitForToolTip(QStringLiteral("Subir archivo"), browser);
    QVERIFY(upload);
    {
        const auto chooser = chooseInNextFileDialog(local.filePath(name));
        click(upload);
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the file chooser"), [&] { return chooser->answered(); })));
    }
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("bytes arriving on the server"), [&] {
        const QStringList files = FilePageSteps::filesTagged(m_home, tag);
        return !files.isEmpty() && QFileInfo(m_home + QLatin1Char('/') + files.first()).size() > 0;
    })));

    JOURNEY_STEP(killServer());
    const QString notice = m_program->waitForErrorNotice(mark, kNoticeWithinMs);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al subir el archivo: ")), qPrintable(notice));
    JOURNEY_STEP(verifyNothingReportedDone(mark, QStringLiteral("Archivo subido con éxito")));
    // What reached the server never took the file's name: at most a hidden staging file is left,
    // which the server can no longer be asked to remove.
    QVERIFY(!QFileInfo::exists(m_home + QLatin1Char('/') + name));
    for (const QString& file : FilePageSteps::filesTagged(m_home, tag))
        QVERIFY2(file.startsWith(QLatin1Char('.')), qPrintable(file));
}

void TestFaultsSshd::killedDuringDownload()
{
    const QString tag = newTag();
    const QString name = QStringLiteral("bajada-") + tag + QStringLiteral(".bin");
    const QString remote = m_home + QLatin1Char('/') + name;
    const auto cleanUp = qScopeGuard([&] { QFile::remove(remote); });
    QVERIFY(FaultKit::makeSparseFile(remote, qint64(1) << 30));
    QVERIFY(SshTestServer::giveTo(remote, m_server->user()));
    QTemporaryDir downloads;
    const int cachedBefore = FaultKit::filesBelow(FaultKit::cacheFolder());

    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), kVictim);
    QVERIFY(browser);
    const int mark = m_program->noticeMark();
    // The folder is asked for once the file is complete: here it must never be asked for.
    const auto chooser = chooseInNextFileDialog(downloads.path());
    JOURNEY_STEP(QVERIFY(FilePageSteps::pressAndChoose(browser, name, QStringLiteral("Descargar"))));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the download under way"), transferUnderWay)));

    JOURNEY_STEP(killServer());
    const QString notice = m_program->waitForErrorNotice(mark, kNoticeWithinMs);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar archivo: ")), qPrintable(notice));
    JOURNEY_STEP(verifyNothingReportedDone(mark, QStringLiteral("Archivo descargado")));
    QVERIFY(!chooser->answered());
    QVERIFY(QDir(downloads.path()).isEmpty());
    QVERIFY(waitUntil(QStringLiteral("the scratch file removed"),
                      [&] { return FaultKit::filesBelow(FaultKit::cacheFolder()) == cachedBefore; }));
}

void TestFaultsSshd::sourceKilledDuringTransfer()
{
    const QString tag = newTag();
    const QString name = QStringLiteral("origen-") + tag + QStringLiteral(".bin");
    const QString source = m_home + QLatin1Char('/') + name;
    const QString destination = m_home + QStringLiteral("/quelvarDownload/") + name;
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(source);
        QFile::remove(destination);
    });
    QVERIFY(FaultKit::makeSparseFile(source, qint64(512) << 20));
    QVERIFY(SshTestServer::giveTo(source, m_server->user()));

    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), kVictim);
    QVERIFY(browser);
    const int mark = m_program->noticeMark();
    // The destination is contacted as soon as the source file is open: its key question comes
    // while the source is read.
    const auto keyQuestion = acceptingHostKeys();
    JOURNEY_STEP(QVERIFY(FilePageSteps::transferTo(browser, name, kSteady)));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the source being read"), transferUnderWay)));

    JOURNEY_STEP(killServer());
    const QString notice = m_program->waitForErrorNotice(mark, kNoticeWithinMs);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar el archivo del servidor fuente: ")),
             qPrintable(notice));
    JOURNEY_STEP(verifyNothingReportedDone(mark, QStringLiteral("Archivo transferido con éxito")));
    QVERIFY(!QFileInfo::exists(destination));
}

void TestFaultsSshd::destinationKilledDuringTransfer()
{
    const QString tag = newTag();
    const QString name = QStringLiteral("destino-") + tag + QStringLiteral(".bin");
    const QString source = m_home + QLatin1Char('/') + name;
    const QString folder = m_home + QStringLiteral("/quelvarDownload");
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(source);
        for (const QString& file : FilePageSteps::filesTagged(folder, tag))
            QFile::remove(folder + QLatin1Char('/') + file);
    });
    QVERIFY(FaultKit::makeSparseFile(source, qint64(256) << 20));
    QVERIFY(SshTestServer::giveTo(source, m_server->user()));

    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), kSteady);
    QVERIFY(browser);
    const int mark = m_program->noticeMark();
    JOURNEY_STEP(QVERIFY(FilePageSteps::transferTo(browser, name, kVictim)));
    // Read from the steady server and written to the victim as it comes: kill once bytes land there.
    JOURNEY_STEP(QVERIFY(waitUntil(
        QStringLiteral("bytes arriving on the destination"),
        [&] {
            const QStringList files = FilePageSteps::filesTagged(folder, tag);
            return !files.isEmpty() && QFileInfo(folder + QLatin1Char('/') + files.first()).size() > 0;
        },
        120000)));

    JOURNEY_STEP(killServer());
    const QString notice = m_program->waitForErrorNotice(mark, kNoticeWithinMs);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al subir el archivo al servidor destino: ")), qPrintable(notice));
    JOURNEY_STEP(verifyNothingReportedDone(mark, QStringLiteral("Archivo transferido con éxito")));
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + name));
    for (const QString& file : FilePageSteps::filesTagged(folder, tag))
        QVERIFY2(file.startsWith(QLatin1Char('.')), qPrintable(file));
}

QTEST_MAIN(TestFaultsSshd)
#include "tst_faults_sshd.moc"
