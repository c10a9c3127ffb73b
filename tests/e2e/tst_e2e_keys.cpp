// Sign-in with a key through the window, against an sshd of the journey's own that takes keys
// only: a host added in the editor with "Clave SSH" and its key file, its terminal tab running a
// command, and its file page, whose browser opens connections of its own with the same key.

#include "BackendProcess.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "TestKeyPair.h"
#include "UserSteps.h"

#include "platform/terminalview/TerminalView.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

using namespace Journey;
using namespace UserSteps;

namespace {

// The tick of the editor's sign-in method showing `text`.
QCheckBox* methodTick(QWidget* editor, const QString& text)
{
    return waitForOne<QCheckBox>(QStringLiteral("the tick \"%1\"").arg(text),
                                 [&](QCheckBox* box) { return box->text() == text && isInside(box, editor); });
}

// A tick is pressed on its box, at its left end.
void pressTick(QCheckBox* box)
{
    click(box, QPoint(8, box->height() / 2));
}

TerminalView* liveTerminalOf(const QString& hostId)
{
    TerminalViewPage* page = waitForOne<TerminalViewPage>(
        QStringLiteral("live terminal of %1").arg(hostId),
        [&](TerminalViewPage* tab) { return tab->hostId() == hostId && tab->showsTerminal(); }, 60000);
    return page ? page->terminalView() : nullptr;
}

} // namespace

class TestE2eKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyOnlyHostFromEditorToShellAndFiles();
};

void TestE2eKeys::keyOnlyHostFromEditorToShellAndFiles()
{
    // The journey's key, and a server that lets in that key and nothing else: no password, no
    // keyboard-interactive. The server reads the authorised key as the test user, so the folder is
    // open to it; the users' own homes are left alone.
    QTemporaryDir keys;
    QVERIFY(keys.isValid());
    const QString keyFile = keys.filePath(QStringLiteral("id_ed25519"));
    QVERIFY(makeTestKeyPair(keyFile));
    const QString authorized = SshTestServer::authorizeIn(keys.path(), keyFile + QStringLiteral(".pub"));
    QVERIFY(!authorized.isEmpty());
    QString problem;
    const std::unique_ptr<SshTestServer> sshd =
        SshTestServer::startPrivate(QStringLiteral("key-only"), SshTestServer::keyOnly(authorized), &problem);
    QVERIFY2(sshd, qPrintable(problem));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Clara")))));

    // The editor: the address and the user, no password; "Clave SSH" instead of "Contraseña",
    // then the key file typed in.
    QWidget* editor = openHostEditor();
    QVERIFY(editor);
    QVERIFY(fillHostFields(editor, {QStringLiteral("llave"), sshd->host(), sshd->port(), sshd->user(), {}}));
    QCheckBox* key = methodTick(editor, QStringLiteral("Clave SSH"));
    QCheckBox* password = methodTick(editor, QStringLiteral("Contraseña"));
    QVERIFY(key && password);
    pressTick(key);
    pressTick(password);
    QVERIFY(key->isChecked() && !password->isChecked());
    CustomInputField* keyField = waitForField(QStringLiteral("Archivo de clave"), editor);
    QVERIFY(keyField);
    typeInto(keyField, keyFile);
    HostCard* card = saveHost(program, editor, QStringLiteral("llave"));
    JOURNEY_STEP(QVERIFY(card));
    const QString id = card->host()._id;
    QCOMPARE(card->host().metodosAuth, QStringList{QStringLiteral("publickey")});

    // Its terminal: a command and its output, signed in with the key.
    const qint64 logMark = sshd->logSize();
    const auto keyQuestion = acceptingHostKeys();
    doubleClick(card);
    TerminalView* terminal = liveTerminalOf(id);
    JOURNEY_STEP(QVERIFY(terminal));
    typeLine(terminal, QStringLiteral("echo llave-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("llave-42"))));
    const QByteArray accepted = "Accepted publickey for " + sshd->user().toUtf8();
    const qsizetype byTerminal = sshd->logSince(logMark).count(accepted);
    QVERIFY2(byTerminal >= 1, sshd->logSince(logMark).constData());

    // The file page: the browser's own connections sign in with the same key.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    VisorHostView* pane = FilePageSteps::paneAt(0);
    QVERIFY(pane);
    SftpView* browser = FilePageSteps::openInPane(pane, QStringLiteral("llave"));
    JOURNEY_STEP(QVERIFY(browser));
    QVERIFY(browser->loaded());
    QVERIFY(sshd->logSince(logMark).count(accepted) > byTerminal);
}

QTEST_MAIN(TestE2eKeys)
#include "tst_e2e_keys.moc"
