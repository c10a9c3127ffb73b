// Key set-up through the window: a host saved with its password gets a key (with a passphrase)
// from its card's menu and the dialog's "Configurar", the notice says where the key is, and the
// host's terminal then opens on the same server with passwords refused, the window asking for
// the key's passphrase. The server is an sshd of the journey's own with an account of its own
// (sshdesk_keysetup), whose real authorized_keys it writes; HOME is with-secret-service.sh's
// throw-away one, so the new key pair lands there.

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "ThrowAwayUser.h"
#include "UserSteps.h"

#include "providers/KeySetup.h"
#include "ui/dialogs/KeySetupDialog.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QWindow>

using namespace Journey;
using namespace UserSteps;

namespace {

const QString kUser = QStringLiteral("sshdesk_keysetup");
const QString kPassword = QStringLiteral("sshdesk-KeySetup-Pass-1");

std::unique_ptr<SshTestServer> startServer(const QStringList& extra, quint16 port, QString* problem)
{
    SshTestServer::Options options;
    options.configLines = QStringList{QStringLiteral("AllowUsers ") + kUser} + extra;
    options.port = port;
    return SshTestServer::startPrivate(QStringLiteral("e2e-keysetup"), options, problem);
}

// A right click on the card, then the menu entry `label`, as a user picks it.
bool chooseFromCardMenu(HostCard* card, const QString& label)
{
    const QPointer<HostCard> guard(card);
    // Through the window, as the platform delivers it: the window turns the right button into
    // the context-menu request the card answers.
    QWidget* top = card->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier, card->mapTo(top, card->rect().center()));
    if (!waitUntil(QStringLiteral("the card's menu"),
                   [&] { return guard && guard->menu() && guard->menu()->isVisible(); }))
        return false;
    QMenu* menu = card->menu();
    for (QAction* action : menu->actions()) {
        if (action->text() == label) {
            click(menu, menu->actionGeometry(action).center());
            return true;
        }
    }
    fail(QStringLiteral("no \"%1\" in the card's menu").arg(label));
    return false;
}

} // namespace

class TestE2eKeySetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keySetupInTwoClicks();
};

void TestE2eKeySetup::keySetupInTwoClicks()
{
    QVERIFY2(qEnvironmentVariableIsSet("SSHDESK_SECRET_SERVICE"),
             "runs inside with-secret-service.sh (throw-away HOME)");
    QString problem;
    if (!ThrowAwayUser::ensure(kUser, kPassword, &problem))
        QSKIP(qPrintable(problem));
    QVERIFY(ThrowAwayUser::forgetSshFolder(kUser));
    std::unique_ptr<SshTestServer> sshd = startServer({QStringLiteral("PubkeyAuthentication yes")}, 0, &problem);
    QVERIFY2(sshd, qPrintable(problem));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Lola")))));
    QVERIFY(addHost(program, {QStringLiteral("Llave"), sshd->host(), sshd->port(), kUser, kPassword}));
    HostCard* card = waitForHostCard(QStringLiteral("Llave"));
    QVERIFY(card);
    const int mark = program.noticeMark();

    // Click one: the card's menu (right button) and its "Configurar clave SSH".
    JOURNEY_STEP(QVERIFY(chooseFromCardMenu(card, HostCard::keySetupText())));
    auto* dialog = waitForOne<KeySetupDialog>(QStringLiteral("key set-up dialog"), {});
    JOURNEY_STEP(QVERIFY(dialog));
    QVERIFY(shownText(dialog).contains(kUser + QStringLiteral("@") + sshd->host()));

    // The optional passphrase, then click two: "Configurar"; the first connection asks about the
    // server's key.
    const QString passphrase = QStringLiteral("frase-de-la-llave");
    typeInto(dialog->passphraseField(), passphrase);
    const auto keyQuestion = acceptingHostKeys();
    QAbstractButton* confirm = waitForButton(QStringLiteral("Configurar"), dialog);
    QVERIFY(confirm);
    click(confirm);
    const QString keyFile = QDir::homePath() + QStringLiteral("/.ssh/sshdesk_llave_ed25519");
    JOURNEY_STEP(QVERIFY2(
        program.waitForNotice(NoticeKind::Success, KeySetup::successText(QStringLiteral("Llave"), keyFile), mark),
        qPrintable(program.noticesSince(mark))));
    JOURNEY_STEP(QVERIFY(
        waitUntil(QStringLiteral("the dialog closed"), [] { return visibleWidgets<KeySetupDialog>().isEmpty(); })));
    QVERIFY(QFile::exists(keyFile));
    QFile authorized(SshTestServer::homeOf(kUser) + QStringLiteral("/.ssh/authorized_keys"));
    QVERIFY(authorized.open(QIODevice::ReadOnly));
    QFile publicKey(keyFile + QStringLiteral(".pub"));
    QVERIFY(publicKey.open(QIODevice::ReadOnly));
    QCOMPARE(authorized.readAll(), publicKey.readAll());

    // The host now uses the key: its card offers no key set-up any more.
    HostCard* switched = nullptr;
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the card redrawn without key set-up"), [&] {
        switched = waitForHostCard(QStringLiteral("Llave"));
        return switched && !switched->offersKeySetup();
    })));

    // The same server, now refusing passwords: the terminal opens with the key.
    const quint16 port = sshd->port();
    sshd.reset();
    sshd = startServer({QStringLiteral("PubkeyAuthentication yes"), QStringLiteral("PasswordAuthentication no")}, port,
                       &problem);
    QVERIFY2(sshd, qPrintable(problem));
    // The key is encrypted: the window asks for its passphrase, naming the key.
    doubleClick(switched);
    QWidget* question = waitForNamed(QStringLiteral("passphraseDialog"), 60000);
    JOURNEY_STEP(QVERIFY2(question, qPrintable(program.noticesSince(mark))));
    QVERIFY2(shownText(question).contains(keyFile), qPrintable(shownText(question)));
    auto* field = question->findChild<CustomInputField*>(QStringLiteral("passphraseField"));
    QVERIFY(field);
    typeInto(field, passphrase);
    QAbstractButton* accept = waitForButton(QStringLiteral("Aceptar"), question);
    QVERIFY(accept);
    click(accept);
    TerminalView* terminal = waitForLiveTerminal();
    JOURNEY_STEP(QVERIFY2(terminal, qPrintable(program.noticesSince(mark))));
    typeLine(terminal, QStringLiteral("echo con-clave-$((40+2))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("con-clave-42"))));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
}

QTEST_MAIN(TestE2eKeySetup)
#include "tst_e2e_keysetup.moc"
