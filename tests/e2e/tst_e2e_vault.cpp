// Host passwords sealed on the user's machine, through the window: two machines (two homes) of
// one account each open the host the other saved, the backend holding only sealed values; signing
// out takes the vault key out of the secret store with the token; a sealed value changed on the
// backend leaves its host asking for its password, and none is sent; a host an older client left
// sealed by the backend is sealed here at the first listing and still connects.

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "api/restApi.h"
#include "platform/securestore/SecureTokenStore.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "services/LocalStorage.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTabBar>
#include <QToolButton>

using namespace Journey;
using namespace UserSteps;

namespace {

const QString sealedPrefix = QStringLiteral("v2:");

// One request to the backend with the signed-in session's token, as another program would send
// it; the answer's JSON (empty on failure).
QJsonObject backendCall(const BackendProcess& backend, const QByteArray& verb, const QString& path,
                        const QJsonObject& body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + path));
    request.setRawHeader(
        "x-token",
        LocalStorage::prefs().getString(QString::fromLatin1(LocalStorage::kTokenKey)).value_or(QString()).toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(request, verb, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!waitUntil(QStringLiteral("the backend's answer to ") + path, [&] { return reply->isFinished(); }))
        return {};
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return answer;
}

QString storedPassword(const BackendProcess& backend, const QString& hostId)
{
    return backendCall(backend, "GET", QStringLiteral("/host/hostpersonal/") + hostId)
        .value(QStringLiteral("password"))
        .toString();
}

// Files of the backend's folder (database, log, key) that hold `secret` as it is.
QStringList backendFilesHolding(const BackendProcess& backend, const QString& secret)
{
    QStringList holding;
    QDirIterator files(backend.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
            holding << file.fileName();
    }
    return holding;
}

std::optional<QString> secretStoreEntry(const char* key)
{
    SecureTokenStore store(QString::fromLatin1(LocalStorage::kSecretService));
    return store.read(QString::fromLatin1(key));
}

// Closes the only tab, so that signing out asks nothing.
bool closeTheTab()
{
    auto* tabs = qobject_cast<QTabBar*>(waitForNamed(QStringLiteral("hostTabs")));
    QWidget* holder = tabs ? tabs->tabButton(0, QTabBar::RightSide) : nullptr;
    auto* close = holder ? holder->findChild<QToolButton*>(QStringLiteral("closeTab")) : nullptr;
    if (!close)
        return false;
    click(close);
    // The hosts page may already show behind the workspace: wait for the workspace to go.
    return waitUntil(QStringLiteral("the workspace leaves"),
                     [] {
                         return visibleWidgets<QWidget>(
                                    [](QWidget* w) { return w->objectName() == QStringLiteral("HostPersonalView"); })
                             .isEmpty();
                     }) &&
           waitForPage(QStringLiteral("DashboardView")) != nullptr;
}

qint64 logSize(const SshTestServer& sshd)
{
    return QFileInfo(sshd.logPath()).size();
}

QByteArray logSince(const SshTestServer& sshd, qint64 from)
{
    QFile log(sshd.logPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return {};
    return log.readAll();
}

} // namespace

class TestE2eVault : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void twoMachinesOpenEachOthersHosts();
    void changedSealedPasswordAsksForItAgain();
    void olderHostsAreSealedAtFirstListingAndConnect();
    void accountFromBeforeGetsItsVaultAtSignIn();
};

void TestE2eVault::initTestCase()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
}

void TestE2eVault::twoMachinesOpenEachOthersHosts()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    const Account ana = newAccount(QStringLiteral("Ana"));
    const auto keyQuestions = acceptingHostKeys();

    // The first machine registers and saves a host: the backend has it sealed only.
    RunningProgram first(backend.baseUrl());
    QVERIFY(first.start());
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    HostCard* uno = addHost(first, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()});
    QVERIFY(uno);
    const QString unoId = uno->host()._id;
    QCOMPARE(uno->host().password, sshd.password());
    const QString unoStored = storedPassword(backend, unoId);
    QVERIFY2(unoStored.startsWith(sealedPrefix), qPrintable(unoStored.left(8)));
    QVERIFY(!unoStored.contains(sshd.password()));
    QVERIFY(secretStoreEntry(LocalStorage::kVaultKey).has_value());
    // Signing out takes the vault key out of the secret store together with the token.
    JOURNEY_STEP(QVERIFY(signOut()));
    QVERIFY(LocalStorage::prefs().flush());
    QVERIFY(!secretStoreEntry(LocalStorage::kVaultKey));
    QVERIFY(!secretStoreEntry(LocalStorage::kTokenKey));
    first.end();

    // The second machine signs in, opens the first one's host and saves one of its own.
    RunningProgram second(backend.baseUrl());
    QVERIFY(second.start());
    JOURNEY_STEP(QVERIFY(signIn(second, backend, ana)));
    JOURNEY_STEP(
        QVERIFY(addHost(second, {QStringLiteral("dos"), sshd.host(), sshd.port(), sshd.user2(), sshd.password2()})));
    TerminalView* terminal = openTerminal(waitForHostCard(QStringLiteral("uno")));
    JOURNEY_STEP(QVERIFY(terminal));
    typeLine(terminal, QStringLiteral("echo segunda-$((20+1))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("segunda-21"))));
    JOURNEY_STEP(QVERIFY(closeTheTab()));
    JOURNEY_STEP(QVERIFY(signOut()));
    second.end();

    // Back on the first machine: the second one's host opens too.
    QVERIFY(first.start());
    JOURNEY_STEP(QVERIFY(signIn(first, backend, ana)));
    terminal = openTerminal(waitForHostCard(QStringLiteral("dos")));
    JOURNEY_STEP(QVERIFY(terminal));
    typeLine(terminal, QStringLiteral("echo primera-$((30+3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("primera-33"))));

    QVERIFY2(first.errorsSince(0).isEmpty(), qPrintable(first.noticesSince(0)));
    for (const QString& password : {sshd.password(), sshd.password2()})
        QVERIFY2(backendFilesHolding(backend, password).isEmpty(),
                 qPrintable(backendFilesHolding(backend, password).join(u' ')));
}

void TestE2eVault::changedSealedPasswordAsksForItAgain()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    HostCard* card =
        addHost(program, {QStringLiteral("alterado"), sshd.host(), sshd.port(), sshd.user(), sshd.password()});
    QVERIFY(card);
    const Conexiones saved = card->host();
    // It opens as saved (and its server's key is known from then on).
    JOURNEY_STEP(QVERIFY(openTerminal(card)));
    JOURNEY_STEP(QVERIFY(closeTheTab()));

    // Whoever runs the backend changes the sealed value.
    QString changed = storedPassword(backend, saved._id);
    QVERIFY(changed.startsWith(sealedPrefix));
    const qsizetype at = changed.size() - 6;
    changed[at] = changed[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // Through the program's own backend client: a change is sent as form fields.
    QFuture<QJsonValue> put =
        restApi::put(QStringLiteral("/host/") + saved._id, {{QStringLiteral("nombre"), saved.nombre},
                                                            {QStringLiteral("usuario"), saved.usuario},
                                                            {QStringLiteral("direccionip"), saved.direccionip},
                                                            {QStringLiteral("password"), changed},
                                                            {QStringLiteral("port"), saved.port},
                                                            {QStringLiteral("img"), saved.img}});
    QVERIFY(waitUntil(QStringLiteral("the change's answer"), [&] { return put.isFinished(); }));
    QCOMPARE(storedPassword(backend, saved._id), changed);

    // The next listing names the host that needs its password, and opening it sends none.
    int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(
        NoticeKind::Error, QStringLiteral("No se pudo abrir la contraseña guardada de alterado: ingrésela de nuevo"),
        mark)));
    const qint64 logFrom = logSize(sshd);
    mark = program.noticeMark();
    HostCard* again = waitForHostCard(QStringLiteral("alterado"));
    QVERIFY(again);
    QVERIFY(again->host().passwordUnreadable);
    QVERIFY(again->host().password.isEmpty());
    doubleClick(again);
    JOURNEY_STEP(QVERIFY(!program.waitForErrorNotice(mark).isEmpty()));
    const QByteArray sshdLog = logSince(sshd, logFrom);
    QVERIFY2(!sshdLog.contains("Failed password"), sshdLog.constData());

    // Typed again in the host editor, it is sealed anew and the host opens.
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    again = waitForHostCard(QStringLiteral("alterado"));
    QAbstractButton* edit = again ? waitForToolTip(QStringLiteral("Editar"), again) : nullptr;
    QVERIFY(edit);
    click(edit);
    QWidget* editor = waitForNamed(QStringLiteral("conexionModal"));
    CustomInputField* passwordField = editor ? waitForField(QStringLiteral("Password"), editor) : nullptr;
    QVERIFY(passwordField);
    typeInto(passwordField, sshd.password());
    mark = program.noticeMark();
    click(waitForButton(QStringLiteral("Guardar"), editor));
    JOURNEY_STEP(
        QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Actualizado Exitosamente!"), mark)));
    const QString resealed = storedPassword(backend, saved._id);
    QVERIFY(resealed.startsWith(sealedPrefix) && resealed != changed);
    JOURNEY_STEP(QVERIFY(openTerminal(waitForHostCard(QStringLiteral("alterado")))));
}

void TestE2eVault::olderHostsAreSealedAtFirstListingAndConnect()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    const auto keyQuestions = acceptingHostKeys();

    // An older client of the same account saves a host the way it always did: in clear, sealed
    // by the backend with its own key.
    QVERIFY(AppState::current() && AppState::current()->authProvider().user());
    const QString owner = AppState::current()->authProvider().user()->_id;
    QVERIFY(!owner.isEmpty());
    const QJsonObject created = backendCall(backend, "POST", QStringLiteral("/host"),
                                            {{QStringLiteral("nombre"), QStringLiteral("antiguo")},
                                             {QStringLiteral("usuario"), sshd.user()},
                                             {QStringLiteral("owner"), owner},
                                             {QStringLiteral("direccionip"), sshd.host()},
                                             {QStringLiteral("port"), sshd.port()},
                                             {QStringLiteral("password"), sshd.password()},
                                             {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}});
    const QString id = created.value(QStringLiteral("_id")).toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(storedPassword(backend, id), sshd.password());

    // The next listing seals it here and writes it back once; it still connects.
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the host sealed by the client"),
                                   [&] { return storedPassword(backend, id).startsWith(sealedPrefix); })));
    TerminalView* terminal = openTerminal(waitForHostCard(QStringLiteral("antiguo")));
    JOURNEY_STEP(QVERIFY(terminal));
    typeLine(terminal, QStringLiteral("echo antiguo-$((40+2))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("antiguo-42"))));
    // The sign-in went through the code page (the account is not verified yet); nothing else.
    QStringList errors = program.errorsSince(0);
    errors.removeAll(QStringLiteral("Usuario no verificado"));
    QVERIFY2(errors.isEmpty(), qPrintable(program.noticesSince(0)));
}

void TestE2eVault::accountFromBeforeGetsItsVaultAtSignIn()
{
    const SshTestServer& sshd = SshTestServer::shared();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    // Registered by a client from before vaults: the backend has no key for it.
    const Account ana = newAccount(QStringLiteral("Ana"));
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + QStringLiteral("/usuarios")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* registered =
        network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("nombre"), ana.nombre},
                                                        {QStringLiteral("correo"), ana.correo},
                                                        {QStringLiteral("password"), ana.password}})
                                  .toJson());
    QVERIFY(waitUntil(QStringLiteral("the registration"), [&] { return registered->isFinished(); }));
    QCOMPARE(registered->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QVERIFY(!QJsonDocument::fromJson(registered->readAll()).object().contains(QStringLiteral("vault")));
    delete registered;

    // Its first sign-in here makes the key from the password just typed.
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    QVERIFY(secretStoreEntry(LocalStorage::kVaultKey).has_value());
    HostCard* card =
        addHost(program, {QStringLiteral("nuevo"), sshd.host(), sshd.port(), sshd.user(), sshd.password()});
    QVERIFY(card);
    QVERIFY(storedPassword(backend, card->host()._id).startsWith(sealedPrefix));

    // The key is the account's from then on: the next sign-in opens the host with it.
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    HostCard* back = waitForHostCard(QStringLiteral("nuevo"));
    QVERIFY(back);
    QCOMPARE(back->host().password, sshd.password());
    QVERIFY(!back->host().passwordUnreadable);
}

QTEST_MAIN(TestE2eVault)
#include "tst_e2e_vault.moc"
