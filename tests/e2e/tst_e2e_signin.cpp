// Sign-in journeys through the window against servers that take no password: a host whose key
// file is encrypted (the passphrase asked in the window's dialog, kept in the secret store when
// the user ticks it, and not asked again in the next run), a mistyped passphrase and then the
// right one, and a server that asks through keyboard-interactive for the password and then a
// one-time code, each round answered in the dialog. Nothing typed in a dialog reaches a log or a
// file. The file page's connections use the kept passphrase as the terminal's do, and one typed
// without keeping it serves them for the rest of the signed-in session.

#include "BackendProcess.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SignInServers.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/securestore/SecretPassphraseStore.h"
#include "platform/terminalview/TerminalView.h"
#include "services/LocalStorage.h"
#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/dialogs/HostSignInFields.h"
#include "ui/dialogs/PassphraseDialog.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace Journey;
using namespace UserSteps;

namespace {

QStringList& logLines()
{
    static QStringList lines;
    return lines;
}

void collectLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    logLines().append(text);
    fprintf(stderr, "%s\n", qPrintable(text));
}

// Log lines and files under `roots` that hold `secret`; empty when it stayed out of both.
QStringList placesHolding(const QString& secret, const QStringList& roots)
{
    QStringList places;
    for (const QString& line : logLines()) {
        if (line.contains(secret))
            places << QStringLiteral("log: ") + line;
    }
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
                places << QStringLiteral("file: ") + path;
        }
    }
    return places;
}

// What the journey's program keeps on this machine: its throw-away HOME (the secret store's
// files among them) and its preferences.
QStringList machineRoots(const RunningProgram& program)
{
    return {QFileInfo(qEnvironmentVariable("HOME")).absolutePath(), program.prefsFolder()};
}

// What the secret store keeps for the host's key, once it has answered.
std::optional<QString> keptPassphrase(const SecretPassphraseStore& store, const QString& hostId, const QString& keyFile)
{
    QFuture<std::optional<QString>> found = store.find(hostId, keyFile);
    if (!QTest::qWaitFor([&] { return found.isFinished(); }, 10000))
        return std::nullopt;
    return found.result();
}

struct SignIn {
    bool password = false;
    bool publicKey = false;
    bool keyboardInteractive = false;
    QString keyFile;
};

// "Nuevo Host", the five fields, the sign-in part's ticks and key file, "Guardar".
HostCard* addHost(RunningProgram& program, const HostEntry& host, const SignIn& signIn,
                  std::source_location where = std::source_location::current())
{
    QWidget* editor = openHostEditor(where);
    if (!editor || !fillHostFields(editor, host, where))
        return nullptr;
    auto* methods = editor->findChild<HostSignInFields*>(QStringLiteral("hostSignInFields"));
    if (!methods) {
        fail(QStringLiteral("the host editor has no sign-in part"), where);
        return nullptr;
    }
    const std::pair<QString, bool> ticks[] = {
        {QStringLiteral("Contraseña"), signIn.password},
        {QStringLiteral("Clave SSH"), signIn.publicKey},
        {QStringLiteral("Teclado interactivo (2FA)"), signIn.keyboardInteractive}};
    for (const auto& [text, wanted] : ticks) {
        QCheckBox* box = waitForOne<QCheckBox>(
            text, [&](QCheckBox* b) { return b->text() == text && isInside(b, methods); }, defaultTimeoutMs, where);
        if (!box)
            return nullptr;
        if (box->isChecked() != wanted)
            click(box, QPoint(8, box->height() / 2));
        if (box->isChecked() != wanted) {
            fail(QStringLiteral("\"%1\" did not follow the click").arg(text), where);
            return nullptr;
        }
    }
    if (signIn.publicKey) {
        CustomInputField* keyFile = waitForField(QStringLiteral("Archivo de clave"), editor, defaultTimeoutMs, where);
        if (!keyFile)
            return nullptr;
        typeInto(keyFile, signIn.keyFile);
    }
    return saveHost(program, editor, host.nombre, where);
}

// Answers the passphrase dialog that shows (or fails): checks it names the key and the server
// and whether it says the last passphrase was wrong, types `passphrase` key by key, ticks "keep"
// when asked to, and presses "Aceptar".
bool answerPassphrase(const QString& keyFile, const QString& server, bool saysWrong, const QString& passphrase,
                      bool keep, std::source_location where = std::source_location::current())
{
    QWidget* dialog = waitForNamed(QStringLiteral("passphraseDialog"), 60000, where);
    if (!dialog)
        return false;
    const QString text = shownText(dialog);
    if (!text.contains(keyFile) || !text.contains(server) ||
        text.contains(PassphraseDialog::wrongText()) != saysWrong) {
        fail(QStringLiteral("the passphrase dialog says:\n%1").arg(text), where);
        return false;
    }
    auto* field = dialog->findChild<CustomInputField*>(QStringLiteral("passphraseField"));
    if (!field || field->lineEdit()->echoMode() != QLineEdit::Password) {
        fail(QStringLiteral("the passphrase field is missing or shows what is typed"), where);
        return false;
    }
    typeInto(field, passphrase);
    if (keep) {
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("passphraseKeep"));
        if (!box || !box->isVisible() || box->text() != PassphraseDialog::keepText()) {
            fail(QStringLiteral("the dialog offers no keeping:\n%1").arg(text), where);
            return false;
        }
        click(box, QPoint(8, box->height() / 2));
        if (!box->isChecked()) {
            fail(QStringLiteral("\"%1\" did not tick").arg(box->text()), where);
            return false;
        }
    }
    QAbstractButton* accept = waitForButton(QStringLiteral("Aceptar"), dialog, defaultTimeoutMs, where);
    if (!accept)
        return false;
    click(accept);
    return waitUntil(
        QStringLiteral("the passphrase dialog closes"), [&] { return neverShown(dialog->objectName(), 0); },
        defaultTimeoutMs, where);
}

// A passphrase question that must not come: remembered, and cancelled if it does.
std::unique_ptr<DialogAnswerer> cancelAnyPassphraseQuestion()
{
    return std::make_unique<DialogAnswerer>(
        DialogAnswerer::named(QStringLiteral("passphraseDialog")), [](QWidget* dialog) {
            if (auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("passphraseCancel")))
                click(cancel);
        });
}

// The keyboard-interactive dialog of one round: its prompts' fields, checked against what the
// server asks (`question` in the one field's label, hidden as the server wants); types `answer`
// and presses Enter, as a user does after typing a code.
bool answerRound(const QString& question, const QString& who, const QString& answer,
                 std::source_location where = std::source_location::current())
{
    QWidget* dialog = waitForNamed(QStringLiteral("keyboardInteractiveDialog"), 60000, where);
    if (!dialog)
        return false;
    const QString text = shownText(dialog);
    QList<CustomInputField*> fields = dialog->findChildren<CustomInputField*>();
    if (fields.size() != 1 || !fields.first()->decoration().labelText.contains(question) || !text.contains(who) ||
        fields.first()->lineEdit()->echoMode() != QLineEdit::Password) {
        fail(QStringLiteral("the round asks %1 field(s) (%2); the dialog says:\n%3")
                 .arg(fields.size())
                 .arg(fields.isEmpty() ? QString() : fields.first()->decoration().labelText, text),
             where);
        return false;
    }
    // Focus starts in the field: the answer is typed straight away.
    if (!waitUntil(
            QStringLiteral("focus in the round's field"),
            [&] { return QApplication::focusWidget() == fields.first()->lineEdit(); }, defaultTimeoutMs, where))
        return false;
    QTest::keyClicks(fields.first()->lineEdit(), answer);
    QTest::keyClick(fields.first()->lineEdit(), Qt::Key_Return);
    const QPointer<QWidget> gone(dialog);
    return waitUntil(
        QStringLiteral("the round's dialog closes"), [&] { return !gone || !gone->isVisible(); }, defaultTimeoutMs,
        where);
}

} // namespace

class TestE2eSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void encryptedKeyAskedOnceThenKept();
    void wrongPassphraseThenTheRightOne();
    void passwordThenCodeInTwoRounds();
};

void TestE2eSignIn::initTestCase()
{
    qInstallMessageHandler(collectLog);
    QVERIFY2(qEnvironmentVariable("SSHDESK_SECRET_SERVICE") == QLatin1String("1"),
             "these journeys run inside tests/common/with-secret-service.sh");
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    QVERIFY2(sshd.canInspect(), "these journeys start servers of their own next to the fixture's");
}

void TestE2eSignIn::encryptedKeyAskedOnceThenKept()
{
    const QString passphrase = QStringLiteral("frase-de-prueba-%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString problem;
    SignInServers::KeyOnly keyOnly = SignInServers::startKeyOnly(QStringLiteral("e2e-kept"), passphrase, &problem);
    QVERIFY2(keyOnly.server, qPrintable(problem));
    const SshTestServer& server = *keyOnly.server;
    const QString address = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Clara")))));
    HostCard* card = addHost(program, {QStringLiteral("cifrada"), server.host(), server.port(), server.user(), {}},
                             SignIn{.publicKey = true, .keyFile = keyOnly.keyFile});
    QVERIFY(card);
    const QString hostId = card->host()._id;

    // First connection: the host key, then the passphrase, kept; then the shell.
    {
        auto hostKeys = acceptingHostKeys();
        doubleClick(card);
        JOURNEY_STEP(QVERIFY(answerPassphrase(keyOnly.keyFile, address, false, passphrase, true)));
        TerminalView* terminal = waitForLiveTerminal();
        QVERIFY(terminal);
        typeLine(terminal, QStringLiteral("echo con-clave-$((6*7))"));
        JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("con-clave-42"))));
    }

    // The next run of the program opens the host without asking: the passphrase was kept.
    program.end();
    QVERIFY(program.start());
    {
        auto passphraseQuestions = cancelAnyPassphraseQuestion();
        HostCard* again = waitForHostCard(QStringLiteral("cifrada"));
        QVERIFY(again);
        doubleClick(again);
        TerminalView* terminal = waitForLiveTerminal();
        QVERIFY2(terminal && !passphraseQuestions->answered(), qPrintable(passphraseQuestions->seenText()));
        typeLine(terminal, QStringLiteral("echo otra-vez-$((6*7))"));
        JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("otra-vez-42"))));

        // The file page's own connections open the key with the kept passphrase too.
        JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
        VisorHostView* pane = FilePageSteps::paneAt(0);
        QVERIFY(pane);
        SftpView* browser = FilePageSteps::openInPane(pane, QStringLiteral("cifrada"));
        JOURNEY_STEP(QVERIFY(browser));
        QVERIFY(browser->loaded());
        QVERIFY2(!passphraseQuestions->answered(), qPrintable(passphraseQuestions->seenText()));
    }

    // Deleting the host takes its kept passphrase out of the secret store.
    const SecretPassphraseStore store(QString::fromLatin1(LocalStorage::kSecretService));
    QCOMPARE(keptPassphrase(store, hostId, keyOnly.keyFile), std::optional<QString>(passphrase));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* doomed = waitForHostCard(QStringLiteral("cifrada"));
    QVERIFY(doomed);
    const int mark = program.noticeMark();
    click(doomed->deleteButton());
    auto* question = waitForOne<DeleteHostDialog>(QStringLiteral("the delete question"),
                                                  [](DeleteHostDialog* dialog) { return dialog->isVisible(); });
    QVERIFY(question);
    click(question->acceptButton());
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Eliminado correctamente"), mark)));
    QVERIFY(QTest::qWaitFor([&] { return !keptPassphrase(store, hostId, keyOnly.keyFile); }, 10000));
    program.end();
    QCOMPARE(placesHolding(passphrase, machineRoots(program)), QStringList());
}

void TestE2eSignIn::wrongPassphraseThenTheRightOne()
{
    const QString passphrase = QStringLiteral("la-buena-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString mistyped = QStringLiteral("la-mala-%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString problem;
    SignInServers::KeyOnly keyOnly = SignInServers::startKeyOnly(QStringLiteral("e2e-retry"), passphrase, &problem);
    QVERIFY2(keyOnly.server, qPrintable(problem));
    const SshTestServer& server = *keyOnly.server;
    const QString address = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account diego = newAccount(QStringLiteral("Diego"));
    JOURNEY_STEP(QVERIFY(registerAccount(diego)));
    HostCard* card = addHost(program, {QStringLiteral("reintento"), server.host(), server.port(), server.user(), {}},
                             SignIn{.publicKey = true, .keyFile = keyOnly.keyFile});
    QVERIFY(card);

    auto hostKeys = acceptingHostKeys();
    doubleClick(card);
    JOURNEY_STEP(QVERIFY(answerPassphrase(keyOnly.keyFile, address, false, mistyped, false)));
    // Asked again, saying the last one was wrong; the right one opens the key.
    JOURNEY_STEP(QVERIFY(answerPassphrase(keyOnly.keyFile, address, true, passphrase, false)));
    TerminalView* terminal = waitForLiveTerminal();
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo al-segundo-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("al-segundo-42"))));

    // Not kept (the box stayed clear): the next run asks again.
    program.end();
    QVERIFY(program.start());
    HostCard* again = waitForHostCard(QStringLiteral("reintento"));
    QVERIFY(again);
    doubleClick(again);
    JOURNEY_STEP(QVERIFY(answerPassphrase(keyOnly.keyFile, address, false, passphrase, false)));
    terminal = waitForLiveTerminal();
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo preguntada-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("preguntada-42"))));

    // Typed once in this session: the file page, which opens a connection for every listing,
    // lists the host and enters a folder without asking again.
    const QString folder = QStringLiteral("carpeta-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString remoteFolder = SshTestServer::homeOf(server.user()) + QLatin1Char('/') + folder;
    const auto removeFolder = qScopeGuard([&] { QDir(remoteFolder).removeRecursively(); });
    QVERIFY(QDir().mkpath(remoteFolder));
    QFile inside(remoteFolder + QStringLiteral("/dentro.txt"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.close();
    QVERIFY(SshTestServer::giveTo(remoteFolder, server.user()));
    {
        auto passphraseQuestions = cancelAnyPassphraseQuestion();
        JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
        VisorHostView* pane = FilePageSteps::paneAt(0);
        QVERIFY(pane);
        SftpView* browser = FilePageSteps::openInPane(pane, QStringLiteral("reintento"));
        JOURNEY_STEP(QVERIFY(browser));
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the folder listed"),
                                       [&] { return FilePageSteps::listed(browser).contains(folder); })));
        const QPoint row = FilePageSteps::rowCentre(browser, folder);
        QVERIFY(!row.isNull());
        click(browser->list()->viewport(), row);
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("inside the folder"), [&] {
            return browser->currentPath() == QStringLiteral(".//") + folder &&
                   FilePageSteps::listed(browser).contains(QStringLiteral("dentro.txt"));
        })));
        QVERIFY2(!passphraseQuestions->answered(), qPrintable(passphraseQuestions->seenText()));
        QVERIFY2(!FilePageSteps::listed(browser).contains(folder),
                 qPrintable(FilePageSteps::listed(browser).join(QLatin1Char(' '))));
    }

    // A new session after signing out (the open tab's question confirmed) and in again asks once more.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Cerrar sesión"))));
    QWidget* liveTabs = waitForNamed(QStringLiteral("signOutWithSessionsDialog"));
    QVERIFY(liveTabs);
    auto* confirm = liveTabs->findChild<QAbstractButton*>(QStringLiteral("signOutConfirm"));
    QVERIFY(confirm);
    click(confirm);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("LoginView"))));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, diego)));
    HostCard* signedInAgain = waitForHostCard(QStringLiteral("reintento"));
    QVERIFY(signedInAgain);
    doubleClick(signedInAgain);
    JOURNEY_STEP(QVERIFY(answerPassphrase(keyOnly.keyFile, address, false, passphrase, false)));
    terminal = waitForLiveTerminal();
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo nueva-sesion-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("nueva-sesion-42"))));
    program.end();
    QCOMPARE(placesHolding(passphrase, machineRoots(program)), QStringList());
    QCOMPARE(placesHolding(mistyped, machineRoots(program)), QStringList());
}

void TestE2eSignIn::passwordThenCodeInTwoRounds()
{
    QString problem;
    SignInServers::OneTimeCode twoFactor(QStringLiteral("e2e-otp"), &problem);
    QVERIFY2(twoFactor.server(), qPrintable(problem));
    const SshTestServer& server = *twoFactor.server();
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Elena")))));
    // The record keeps no password: the server asks for it, in the dialog.
    HostCard* card = addHost(program, {QStringLiteral("dos-pasos"), server.host(), server.port(), server.user(), {}},
                             SignIn{.keyboardInteractive = true});
    QVERIFY(card);

    auto hostKeys = acceptingHostKeys();
    doubleClick(card);
    const QString who = QStringLiteral("%1:%2").arg(server.host()).arg(server.port());
    JOURNEY_STEP(QVERIFY(answerRound(QStringLiteral("Password"), who, server.password())));
    JOURNEY_STEP(
        QVERIFY(answerRound(QStringLiteral("One-time password"), who, SignInServers::OneTimeCode::firstCode())));
    TerminalView* terminal = waitForLiveTerminal();
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo dos-factores-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("dos-factores-42"))));
    program.end();
    QCOMPARE(placesHolding(server.password(), machineRoots(program)), QStringList());
    QCOMPARE(placesHolding(SignInServers::OneTimeCode::firstCode(), machineRoots(program)), QStringList());
}

QTEST_MAIN(TestE2eSignIn)
#include "tst_e2e_signin.moc"
