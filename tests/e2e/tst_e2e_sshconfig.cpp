// The import of hosts from ~/.ssh/config through the window: the user's configuration (in the
// journey's own HOME) listed in the dialog, two aliases ticked and imported as host cards, and
// the same two shown as imported when the dialog opens again; and an imported alias of a server
// that takes its IdentityFile only, whose terminal opens with that key.

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "TestKeyPair.h"
#include "UserSteps.h"

#include "platform/terminalview/TerminalView.h"

#include "ui/dialogs/SshConfigImportModal.h"
#include "ui/widgets/cards/HostCard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace Journey;
using namespace UserSteps;

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The home folder is the journey's own (tests/common/with-secret-service.sh): this is the
// configuration the program finds where ssh looks for it.
bool writeUserConfig()
{
    const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
    return writeFile(ssh + QStringLiteral("config"), "Include conf.d/*.conf\n"
                                                     "Host alpha beta\n"
                                                     "    HostName %h.example.org\n"
                                                     "    User deploy\n"
                                                     "Host *\n"
                                                     "    Port 2222\n"
                                                     "    IdentityFile ~/.ssh/id_work\n") &&
           writeFile(ssh + QStringLiteral("conf.d/lab.conf"), "Host gamma\n"
                                                              "    HostName 10.1.2.3\n"
                                                              "    User lab\n"
                                                              "    ProxyJump alpha\n");
}

QCheckBox* aliasBox(QWidget* dialog, const QString& alias)
{
    return waitForOne<QCheckBox>(QStringLiteral("the alias \"%1\"").arg(alias),
                                 [&](QCheckBox* box) { return box->text() == alias && isInside(box, dialog); });
}

// Whether the row of `alias` says it is imported already.
bool shownAsImported(QCheckBox* box)
{
    const QList<QLabel*> labels = box->parentWidget()->findChildren<QLabel*>();
    return std::any_of(labels.cbegin(), labels.cend(), [](QLabel* label) {
        return label->isVisible() && label->text() == SshConfigImportModal::alreadyImportedText();
    });
}

bool dialogClosed()
{
    return waitUntil(QStringLiteral("the import dialog closed"), [] {
        return visibleWidgets<QWidget>(
                   [](QWidget* w) { return w->objectName() == QLatin1String("sshConfigImportModal"); })
            .isEmpty();
    });
}

QWidget* openImport()
{
    QAbstractButton* button = waitForButton(QStringLiteral("Importar de ~/.ssh/config"));
    if (!button)
        return nullptr;
    click(button);
    return waitForNamed(QStringLiteral("sshConfigImportModal"));
}

} // namespace

class TestE2eSshConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importTwoAliasesThenSeeThemImported();
    void importedAliasSignsInWithItsIdentityFile();
};

void TestE2eSshConfig::importTwoAliasesThenSeeThemImported()
{
    QVERIFY(writeUserConfig());
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ines")))));

    QWidget* dialog = openImport();
    QVERIFY(dialog);
    // Every concrete alias, the included one too, with what it reaches.
    const QString shown = shownText(dialog);
    for (const char* expected : {"alpha", "beta", "gamma", "deploy@alpha.example.org:2222", "lab@10.1.2.3:2222",
                                 "IdentityFile: ~/.ssh/id_work", "ProxyJump: alpha"})
        QVERIFY2(shown.contains(QLatin1String(expected)), qPrintable(expected + QStringLiteral(" in\n") + shown));
    QAbstractButton* importButton = waitForButton(QStringLiteral("Importar"), dialog);
    QVERIFY(importButton);
    QVERIFY(!importButton->isEnabled());

    for (const QString& alias : {QStringLiteral("alpha"), QStringLiteral("gamma")}) {
        QCheckBox* box = aliasBox(dialog, alias);
        QVERIFY(box);
        click(box, QPoint(8, box->height() / 2));
        QVERIFY2(box->isChecked(), qPrintable(alias));
    }
    const int mark = program.noticeMark();
    click(importButton);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Importado Exitosamente!"), mark)));
    QWidget* page = waitForPage(QStringLiteral("DashboardView"));
    JOURNEY_STEP(QVERIFY(waitForHostCard(QStringLiteral("alpha"), page)));
    JOURNEY_STEP(QVERIFY(waitForHostCard(QStringLiteral("gamma"), page)));
    JOURNEY_STEP(QVERIFY(dialogClosed()));
    QCOMPARE(visibleWidgets<HostCard>().size(), 2);
    QVERIFY(program.errorsSince(mark).isEmpty());

    // Again: the two are there already and cannot be ticked; the third still can.
    dialog = openImport();
    QVERIFY(dialog);
    for (const QString& alias : {QStringLiteral("alpha"), QStringLiteral("gamma")}) {
        QCheckBox* box = aliasBox(dialog, alias);
        QVERIFY(box);
        QVERIFY2(!box->isEnabled() && !box->isChecked(), qPrintable(alias));
        QVERIFY2(shownAsImported(box), qPrintable(alias));
        click(box, QPoint(8, box->height() / 2));
        QVERIFY(!box->isChecked());
    }
    QCheckBox* beta = aliasBox(dialog, QStringLiteral("beta"));
    QVERIFY(beta);
    QVERIFY(beta->isEnabled() && !shownAsImported(beta));
    QAbstractButton* cancel = waitForButton(QStringLiteral("Cancelar"), dialog);
    QVERIFY(cancel);
    click(cancel);
    JOURNEY_STEP(QVERIFY(dialogClosed()));
    QCOMPARE(visibleWidgets<HostCard>().size(), 2);
}

void TestE2eSshConfig::importedAliasSignsInWithItsIdentityFile()
{
    // The user's key where ssh keeps keys, and a server that lets in that key and nothing else.
    // The server reads the authorised key as the test user: that file lives in a folder open to
    // it, the users' own homes are left alone.
    const QString keyFile = QDir::homePath() + QStringLiteral("/.ssh/id_lab");
    QVERIFY(QDir().mkpath(QFileInfo(keyFile).path()));
    QVERIFY(makeTestKeyPair(keyFile));
    QTemporaryDir keys;
    QVERIFY(keys.isValid());
    const QString authorized = SshTestServer::authorizeIn(keys.path(), keyFile + QStringLiteral(".pub"));
    QVERIFY(!authorized.isEmpty());
    QString problem;
    const std::unique_ptr<SshTestServer> sshd =
        SshTestServer::startPrivate(QStringLiteral("sshconfig-key"), SshTestServer::keyOnly(authorized), &problem);
    QVERIFY2(sshd, qPrintable(problem));
    QVERIFY(
        writeFile(QDir::homePath() + QStringLiteral("/.ssh/config"), QStringLiteral("Host lab\n"
                                                                                    "    HostName %1\n"
                                                                                    "    Port %2\n"
                                                                                    "    User %3\n"
                                                                                    "    IdentityFile ~/.ssh/id_lab\n")
                                                                         .arg(sshd->host())
                                                                         .arg(sshd->port())
                                                                         .arg(sshd->user())
                                                                         .toUtf8()));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Lucas")))));

    QWidget* dialog = openImport();
    QVERIFY(dialog);
    QCheckBox* lab = aliasBox(dialog, QStringLiteral("lab"));
    QVERIFY(lab);
    click(lab, QPoint(8, lab->height() / 2));
    QAbstractButton* importButton = waitForButton(QStringLiteral("Importar"), dialog);
    QVERIFY(importButton);
    const int mark = program.noticeMark();
    click(importButton);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Importado Exitosamente!"), mark)));
    HostCard* card = waitForHostCard(QStringLiteral("lab"));
    QVERIFY(card);

    // Nothing typed but the import: the terminal signs in with the configured key.
    const qint64 logMark = sshd->logSize();
    TerminalView* terminal = openTerminal(card);
    JOURNEY_STEP(QVERIFY(terminal));
    typeLine(terminal, QStringLiteral("echo importado-$((6*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("importado-42"))));
    const QByteArray log = sshd->logSince(logMark);
    QVERIFY2(log.contains("Accepted publickey for " + sshd->user().toUtf8()), log.constData());
}

QTEST_MAIN(TestE2eSshConfig)
#include "tst_e2e_sshconfig.moc"
