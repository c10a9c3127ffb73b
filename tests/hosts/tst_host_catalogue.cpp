// The host catalogue against the real reference backend: create, list, change, delete, refusals
// carrying the backend's "msg", and the catalogue's own bookkeeping of open hosts and sessions.

#include "api/restApi.h"
#include "models/AppError.h"
#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"

#include "../session/SessionTestKit.h"
#include "HostsBackend.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sqlite3.h>

class TestHostCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyWithThePlaceholderHost();
    void createListChangeDelete();
    void refusedChangesShowTheBackendsMessage_data();
    void refusedChangesShowTheBackendsMessage();
    void refusedLoadsChangeNothingAndShowNothing();
    void creationIsRepeatedOnceAndSavedOnce_data();
    void creationIsRepeatedOnceAndSavedOnce();
    // Last: signing out also ends the shared user's session at the backend.
    void signOutEmptiesTheCatalogue();

private:
    HostsBackend m_backend;
    // Replaced in init(), so the recorded calls and notices belong to the current test alone.
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
};

void TestHostCatalogue::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so they can rely on a signed-in
    // user.
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
}

void TestHostCatalogue::init()
{
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
}

void TestHostCatalogue::cleanup()
{
    // Runs after a failed test as well, so a check that returns early doesn't leave its hosts to
    // the next test.
    m_navigator.reset();
    m_notices.reset();
    // Every test starts from a user without hosts.
    for (const QJsonValue& host : m_backend.hostsOnServer())
        HostsBackend::waitFor(restApi::httpDelete(QStringLiteral("/host/") + host[QStringLiteral("_id")].toString()));
}

void TestHostCatalogue::startsEmptyWithThePlaceholderHost()
{
    sshConexionProvider catalogue;
    QVERIFY(catalogue.conexiones().isEmpty());
    const Conexiones& placeholder = catalogue.conexion();
    QCOMPARE(placeholder._id, QStringLiteral("0"));
    QCOMPARE(placeholder.nombre, QStringLiteral("Sin nombre"));
    QCOMPARE(placeholder.owner, QStringLiteral("Sin propietario"));
    QCOMPARE(placeholder.direccionip, QStringLiteral("0.0.0.0"));
    QCOMPARE(placeholder.estado, false);
}

void TestHostCatalogue::createListChangeDelete()
{
    sshConexionProvider catalogue;
    QSignalSpy announced(&catalogue, &sshConexionProvider::changed);
    const QString owner = m_backend.userId();

    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(owner)));
    QVERIFY(catalogue.conexiones().isEmpty());
    QCOMPARE(announced.count(), 1);

    // Create: announced as soon as the backend said yes (the list not reloaded yet), and again
    // when the reload is in.
    QList<qsizetype> sizesAnnounced;
    connect(&catalogue, &sshConexionProvider::changed, this, [&] { sizesAnnounced << catalogue.conexiones().size(); });
    const QFuture<void> created = catalogue.postConexion(QStringLiteral("Servidor uno"), QStringLiteral("root"), owner,
                                                         QStringLiteral("10.0.0.1"), 2222, QStringLiteral("s3cr3t"),
                                                         QStringLiteral("assets/icons/ubuntu.svg"));
    QVERIFY(HostsBackend::waitFor(created));
    QCOMPARE(HostsBackend::failureOf(created), QString());
    QVERIFY(HostsBackend::waitUntil([&] { return catalogue.conexiones().size() == 1; }));
    QCOMPARE(sizesAnnounced, (QList<qsizetype>{0, 1}));
    const Conexiones host = catalogue.conexiones().first();
    QVERIFY(!host._id.isEmpty());
    QCOMPARE(host.nombre, QStringLiteral("Servidor uno"));
    QCOMPARE(host.usuario, QStringLiteral("root"));
    QCOMPARE(host.owner, owner);
    QCOMPARE(host.direccionip, QStringLiteral("10.0.0.1"));
    QCOMPARE(host.port, qint64(2222));
    QCOMPARE(host.password, QStringLiteral("s3cr3t"));
    QCOMPARE(host.img, QStringLiteral("assets/icons/ubuntu.svg"));

    // Change: the reload asks for the record owner's list.
    sizesAnnounced.clear();
    announced.clear();
    const QFuture<void> changed = catalogue.actualizarConexion(
        QStringLiteral("Servidor renombrado"), QStringLiteral("admin"), host._id, QStringLiteral("db.example.org"),
        QStringLiteral("otra-clave"), 22, host.owner, QStringLiteral("assets/icons/windows.svg"));
    QVERIFY(HostsBackend::waitFor(changed));
    QCOMPARE(HostsBackend::failureOf(changed), QString());
    QVERIFY(HostsBackend::waitUntil([&] { return announced.count() == 2; }));
    QCOMPARE(catalogue.conexiones().size(), 1);
    const Conexiones edited = catalogue.conexiones().first();
    QCOMPARE(edited._id, host._id);
    QCOMPARE(edited.nombre, QStringLiteral("Servidor renombrado"));
    QCOMPARE(edited.usuario, QStringLiteral("admin"));
    QCOMPARE(edited.direccionip, QStringLiteral("db.example.org"));
    QCOMPARE(edited.password, QStringLiteral("otra-clave"));
    QCOMPARE(edited.port, qint64(22));
    QCOMPARE(edited.img, QStringLiteral("assets/icons/windows.svg"));
    QCOMPARE(edited.owner, owner);

    // One host loaded for a terminal tab.
    announced.clear();
    QFuture<Conexiones> loaded = catalogue.getinformacionHost(host._id);
    QVERIFY(HostsBackend::waitFor(loaded));
    QCOMPARE(loaded.result(), edited);
    QCOMPARE(catalogue.conexion(), edited);
    QCOMPARE(announced.count(), 1);

    // Delete.
    announced.clear();
    const QFuture<void> deleted = catalogue.eliminarHost(host._id, host.owner);
    QVERIFY(HostsBackend::waitFor(deleted));
    QCOMPARE(HostsBackend::failureOf(deleted), QString());
    QVERIFY(HostsBackend::waitUntil([&] { return catalogue.conexiones().isEmpty(); }));
    QCOMPARE(announced.count(), 2);
    QVERIFY(m_backend.hostsOnServer().isEmpty());
    QVERIFY(m_notices->errors.isEmpty());
}

void TestHostCatalogue::refusedChangesShowTheBackendsMessage_data()
{
    // The word selects a branch in the test below; whatever is neither "post" nor "put" takes the
    // delete branch.
    QTest::addColumn<QString>("operation");
    QTest::newRow("create for somebody else") << QStringLiteral("post");
    QTest::newRow("change a host that does not exist") << QStringLiteral("put");
    QTest::newRow("delete a host that does not exist") << QStringLiteral("delete");
}

void TestHostCatalogue::refusedChangesShowTheBackendsMessage()
{
    QFETCH(QString, operation);
    sshConexionProvider catalogue;
    const QString existing = m_backend.createHost(QStringLiteral("Se queda"), QStringLiteral("10.1.1.1"));
    QVERIFY(!existing.isEmpty());
    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(m_backend.userId())));
    QCOMPARE(catalogue.conexiones().size(), 1);
    const QString missing = QStringLiteral("000000000000000000000000");

    // What the backend answers to the same request, read straight from it.
    const QJsonObject createBody{{QStringLiteral("nombre"), QStringLiteral("Ajeno")},
                                 {QStringLiteral("usuario"), QStringLiteral("root")},
                                 {QStringLiteral("owner"), m_backend.otherUserId()},
                                 {QStringLiteral("direccionip"), QStringLiteral("10.0.0.9")},
                                 {QStringLiteral("port"), 22},
                                 {QStringLiteral("password"), QStringLiteral("x")},
                                 {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}};
    QFuture<QJsonValue> direct;
    if (operation == QLatin1String("post"))
        direct = restApi::post(QStringLiteral("/host"), createBody);
    else if (operation == QLatin1String("put"))
        direct = restApi::put(QStringLiteral("/host/") + missing,
                              QJsonObject{{QStringLiteral("nombre"), QStringLiteral("x")},
                                          {QStringLiteral("usuario"), QStringLiteral("root")},
                                          {QStringLiteral("direccionip"), QStringLiteral("10.0.0.9")},
                                          {QStringLiteral("password"), QStringLiteral("x")},
                                          {QStringLiteral("port"), 22},
                                          {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}});
    else
        direct = restApi::httpDelete(QStringLiteral("/host/") + missing);
    QVERIFY(HostsBackend::waitFor(direct));
    QString backendMessage;
    try {
        direct.waitForFinished();
    } catch (const AppError& error) {
        backendMessage = error.text();
    }
    QVERIFY2(!backendMessage.isEmpty(), "the backend accepted a request it must refuse");
    QVERIFY(backendMessage != QLatin1String("Error desconocido"));

    QSignalSpy announced(&catalogue, &sshConexionProvider::changed);
    QFuture<void> attempt;
    if (operation == QLatin1String("post"))
        attempt = catalogue.postConexion(QStringLiteral("Ajeno"), QStringLiteral("root"), m_backend.otherUserId(),
                                         QStringLiteral("10.0.0.9"), 22, QStringLiteral("x"),
                                         QStringLiteral("assets/icons/server.svg"));
    else if (operation == QLatin1String("put"))
        attempt = catalogue.actualizarConexion(QStringLiteral("x"), QStringLiteral("root"), missing,
                                               QStringLiteral("10.0.0.9"), QStringLiteral("x"), 22, m_backend.userId(),
                                               QStringLiteral("assets/icons/server.svg"));
    else
        attempt = catalogue.eliminarHost(missing, m_backend.userId());
    QVERIFY(HostsBackend::waitFor(attempt));

    // The notice shows the backend's message once and the caller gets the same failure.
    QCOMPARE(HostsBackend::failureOf(attempt), backendMessage);
    QCOMPARE(m_notices->errors, QStringList{backendMessage});
    // Nothing reloads or announces; the list keeps what it had.
    QTest::qWait(300);
    QCOMPARE(announced.count(), 0);
    QCOMPARE(catalogue.conexiones().size(), 1);
    QCOMPARE(catalogue.conexiones().first()._id, existing);
    QCOMPARE(m_backend.hostsOnServer().size(), 1);
}

void TestHostCatalogue::refusedLoadsChangeNothingAndShowNothing()
{
    sshConexionProvider catalogue;
    const QString id = m_backend.createHost(QStringLiteral("Mio"), QStringLiteral("10.2.2.2"));
    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(m_backend.userId())));
    QVERIFY(HostsBackend::waitFor(catalogue.getinformacionHost(id)));
    // A copy, because conexion() gives a reference to the catalogue's own record and comparing
    // that with itself would prove nothing.
    const Conexiones loaded = catalogue.conexion();

    // Starts counting after the two successful loads, which announce.
    QSignalSpy announced(&catalogue, &sshConexionProvider::changed);
    // Another user's list, and a host that is not there.
    const QFuture<void> list = catalogue.getconexionesHost(m_backend.otherUserId());
    QVERIFY(HostsBackend::waitFor(list));
    // A refused load carries this fixed text in its future and raises no notice, unlike a refused
    // change, which shows the backend's message.
    QCOMPARE(HostsBackend::failureOf(list), QStringLiteral("Error en el GET"));
    QFuture<Conexiones> one = catalogue.getinformacionHost(QStringLiteral("000000000000000000000000"));
    QVERIFY(HostsBackend::waitFor(one));
    // failureOf() takes a QFuture<void>; this future carries a host, so its exception is caught
    // here.
    QString failure;
    try {
        one.waitForFinished();
    } catch (const AppError& error) {
        failure = error.text();
    }
    QCOMPARE(failure, QStringLiteral("Error en el GET"));

    QCOMPARE(announced.count(), 0);
    QCOMPARE(catalogue.conexiones().size(), 1);
    QCOMPARE(catalogue.conexion(), loaded);
    QVERIFY(m_notices->errors.isEmpty());
}

void TestHostCatalogue::signOutEmptiesTheCatalogue()
{
    // The application root wires sign-out to the catalogue and the session manager.
    AppState state;
    sshConexionProvider& catalogue = state.conexionProvider();
    SessionManager& sessions = state.sessionManager();
    QVERIFY(HostsBackend::waitUntil([&] { return state.authProvider().authStatus() != AuthStatus::checking; }));
    m_backend.createHost(QStringLiteral("Uno"), QStringLiteral("10.3.3.3"));
    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(m_backend.userId())));
    const QString id = catalogue.conexiones().first()._id;
    TerminalProviderRef session = sessions.openTerminal(id);
    QSignalSpy announced(&catalogue, &sshConexionProvider::changed);
    QSignalSpy sessionsAnnounced(&sessions, &SessionManager::changed);

    state.authProvider().logout();
    QVERIFY(catalogue.conexiones().isEmpty());
    QVERIFY(sessions.openHostIds().isEmpty());
    QVERIFY(sessions.terminals().isEmpty());
    QCOMPARE(announced.count(), 1);
    QCOMPARE(sessionsAnnounced.count(), 1);
    QCOMPARE(m_navigator->calls, QStringList{QStringLiteral("replace /auth/login")});
    // A fresh session for the same host afterwards.
    QVERIFY(sessions.openTerminal(id) != session);
}

void TestHostCatalogue::creationIsRepeatedOnceAndSavedOnce_data()
{
    QTest::addColumn<bool>("frozen");

    // The backend freezes with the creation in its socket: nothing is heard for the whole transfer
    // timeout. The woken backend may carry out that first request too (or drop it, its client gone).
    QTest::newRow("no answer in time") << true;
    // Another program holds the database's write lock past the backend's wait: 503, Retry-After.
    QTest::newRow("database busy") << false;
}

void TestHostCatalogue::creationIsRepeatedOnceAndSavedOnce()
{
    QFETCH(bool, frozen);

    sshConexionProvider catalogue;
    const QString owner = m_backend.userId();
    const auto pid = static_cast<pid_t>(m_backend.process().processId());
    QVERIFY(pid > 0);
    sqlite3* holder = nullptr;
    auto release = [&holder] {
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            holder = nullptr;
        }
    };
    QTimer fault;
    if (frozen) {
        restApi::setTransferTimeout(std::chrono::milliseconds(2000));
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        fault.setSingleShot(true);
        connect(&fault, &QTimer::timeout, this, [pid] { ::kill(pid, SIGCONT); });
        fault.start(3000);
    } else {
        QCOMPARE(sqlite3_open(m_backend.process().databasePath().toUtf8().constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Free again as soon as the backend has answered 503, well before the client comes back.
        connect(&fault, &QTimer::timeout, this, [&] {
            if (m_backend.process().log().contains(QStringLiteral("POST /host 503")))
                release();
        });
        fault.start(50);
    }
    const QFuture<void> created =
        catalogue.postConexion(QStringLiteral("Lento"), QStringLiteral("root"), owner, QStringLiteral("10.0.0.9"), 22,
                               QStringLiteral("pw-lento"), QStringLiteral("assets/icons/ubuntu.svg"));
    const bool finished = HostsBackend::waitFor(created, 30000);
    ::kill(pid, SIGCONT);
    release();
    restApi::setTransferTimeout(restApi::kDefaultTransferTimeout);
    QVERIFY(finished);
    // The first try failed (cut off, or 503): the answer is the repeat's, and one host came of both.
    QCOMPARE(HostsBackend::failureOf(created), QString());
    const QJsonArray stored = m_backend.hostsOnServer();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()[QStringLiteral("nombre")].toString(), QStringLiteral("Lento"));
    QVERIFY(m_notices->errors.isEmpty());
}

// Runs with a QCoreApplication only, so no widget may be created in these tests. The .moc include
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHostCatalogue)
#include "tst_host_catalogue.moc"
