// The pieces of moving a host to a key, against a real sshd and a throw-away account of this
// test's own: a key pair written as ssh-keygen would, and the public line appended to the
// account's real ~/.ssh/authorized_keys over SFTP, checked by signing in with OpenSSH's client.

#include "platform/ssh/AuthorizedKeysText.h"
#include "platform/ssh/KeyPairFile.h"
#include "platform/ssh/SshConnection.h"

#include "SshTestSupport.h"
#include "ThrowAwayUser.h"

#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace SshTestSupport;

namespace {

const QString kUser = QStringLiteral("sshdesk_keysetup");
const QString kPassword = QStringLiteral("sshdesk-KeySetup-Pass-1");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeAs(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.setPermissions(permissions) && SshTestServer::giveTo(path, kUser);
}

QFile::Permissions modeOf(const QString& path)
{
    // Only the owner/group/other bits: Qt's "user" bits repeat the owner's for the running user.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// An octal mode as Qt's flags: owner bits are 0x7000, group 0x70, others 0x7.
QFile::Permissions permissionsOf(int mode)
{
    return QFile::Permissions::fromInt(((mode >> 6 & 7) << 12) | ((mode >> 3 & 7) << 4) | (mode & 7));
}

// "type base64", the part of a public key line that names the key.
QString keyOf(const QString& line)
{
    return line.section(QLatin1Char(' '), 0, 1);
}

} // namespace

class TestSshKeySetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void keyPairIsWrittenAsSshKeygenWould_data();
    void keyPairIsWrittenAsSshKeygenWould();
    void keyPairNeverOverwritesAFile();
    void authorizedKeysText_data();
    void authorizedKeysText();

    void keyIsAppendedToAuthorizedKeys_data();
    void keyIsAppendedToAuthorizedKeys();
    void aRefusedAppendLeavesEverythingAsItWas_data();
    void aRefusedAppendLeavesEverythingAsItWas();

private:
    QString home() const { return SshTestServer::homeOf(kUser); }
    SshConnectionParams params() const;
    QString newKey(QString* line);
    // OpenSSH's client with this key alone (no password, no agent).
    bool opensshSignsInWith(const QString& keyFile, QString* output) const;

    QTemporaryDir m_dir;
    std::unique_ptr<SshTestServer> m_server;
    int m_keys = 0;
};

void TestSshKeySetup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString problem;
    if (!ThrowAwayUser::ensure(kUser, kPassword, &problem))
        QSKIP(qPrintable(problem));
    // AllowUsers lines add up in sshd, so the fixture's users stay allowed beside this one.
    SshTestServer::Options options;
    options.configLines = {QStringLiteral("AllowUsers ") + kUser, QStringLiteral("PubkeyAuthentication yes")};
    m_server = SshTestServer::startPrivate(QStringLiteral("keysetup"), options, &problem);
    QVERIFY2(m_server, qPrintable(problem));
}

SshConnectionParams TestSshKeySetup::params() const
{
    SshConnectionParams p = paramsFor(*m_server, m_dir.filePath(QStringLiteral("known_hosts")), acceptingPrompt());
    p.user = kUser;
    p.password = kPassword;
    return p;
}

QString TestSshKeySetup::newKey(QString* line)
{
    const KeyPairFile::Written written = KeyPairFile::generate(
        m_dir.filePath(QStringLiteral("keys")), QStringLiteral("k%1").arg(++m_keys), QString(), QStringLiteral("t@h"));
    *line = written.publicKeyLine;
    return written.privateKeyPath;
}

bool TestSshKeySetup::opensshSignsInWith(const QString& keyFile, QString* output) const
{
    QProcess ssh;
    ssh.setProcessChannelMode(QProcess::MergedChannels);
    ssh.start(QStringLiteral("ssh"), {QStringLiteral("-F"),
                                      QStringLiteral("/dev/null"),
                                      QStringLiteral("-i"),
                                      keyFile,
                                      QStringLiteral("-o"),
                                      QStringLiteral("IdentitiesOnly=yes"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("IdentityAgent=none"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("BatchMode=yes"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("PasswordAuthentication=no"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("StrictHostKeyChecking=no"),
                                      QStringLiteral("-o"),
                                      QStringLiteral("UserKnownHostsFile=/dev/null"),
                                      QStringLiteral("-p"),
                                      QString::number(m_server->port()),
                                      kUser + QStringLiteral("@127.0.0.1"),
                                      QStringLiteral("echo signed-in-with-key")});
    ssh.waitForFinished(30000);
    *output = QString::fromLocal8Bit(ssh.readAll());
    return ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() == 0 &&
           output->contains(QStringLiteral("signed-in-with-key"));
}

void TestSshKeySetup::keyPairIsWrittenAsSshKeygenWould_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("without passphrase") << QString();
    QTest::newRow("with passphrase") << QStringLiteral("frase de contraseña larga");
}

void TestSshKeySetup::keyPairIsWrittenAsSshKeygenWould()
{
    QFETCH(QString, passphrase);
    const QString folder =
        m_dir.filePath(QStringLiteral("home-%1/.ssh").arg(QTest::currentDataTag()).replace(' ', '_'));
    const KeyPairFile::Written written =
        KeyPairFile::generate(folder, QStringLiteral("sshdesk_web_ed25519"), passphrase, KeyPairFile::defaultComment());

    QCOMPARE(written.privateKeyPath, folder + QStringLiteral("/sshdesk_web_ed25519"));
    QCOMPARE(written.publicKeyPath, written.privateKeyPath + QStringLiteral(".pub"));
    QCOMPARE(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(modeOf(written.privateKeyPath), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readAll(written.publicKeyPath), written.publicKeyLine.toUtf8() + '\n');
    QVERIFY(readAll(written.privateKeyPath).startsWith("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    QVERIFY2(written.publicKeyLine.startsWith(QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5")),
             qPrintable(written.publicKeyLine));
    QVERIFY(written.publicKeyLine.endsWith(QLatin1Char('@') + QSysInfo::machineHostName()));

    // ssh-keygen opens the private key with the passphrase (and only with it) and derives the
    // very public key that was written.
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-y"), QStringLiteral("-P"), passphrase,
                                                QStringLiteral("-f"), written.privateKeyPath});
    QVERIFY(keygen.waitForFinished(30000));
    QCOMPARE(keygen.exitCode(), 0);
    QCOMPARE(keyOf(QString::fromLatin1(keygen.readAllStandardOutput().trimmed())), keyOf(written.publicKeyLine));
    if (!passphrase.isEmpty()) {
        keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-y"), QStringLiteral("-P"), QStringLiteral("otra"),
                                                    QStringLiteral("-f"), written.privateKeyPath});
        QVERIFY(keygen.waitForFinished(30000));
        QVERIFY(keygen.exitCode() != 0);
    }
}

void TestSshKeySetup::keyPairNeverOverwritesAFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("taken"));
    QVERIFY(QDir().mkpath(folder));
    // The name is taken, and so is the public half of the next one.
    QVERIFY(writeAs(folder + QStringLiteral("/id"), "old private", QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeAs(folder + QStringLiteral("/id_2.pub"), "old public", QFile::ReadOwner | QFile::WriteOwner));

    const KeyPairFile::Written written = KeyPairFile::generate(folder, QStringLiteral("id"), QString(), QString());
    QCOMPARE(written.privateKeyPath, folder + QStringLiteral("/id_3"));
    QCOMPARE(readAll(folder + QStringLiteral("/id")), QByteArray("old private"));
    QCOMPARE(readAll(folder + QStringLiteral("/id_2.pub")), QByteArray("old public"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/id_2")));
    QCOMPARE(written.publicKeyLine.count(QLatin1Char(' ')), 1); // no comment asked for
}

void TestSshKeySetup::authorizedKeysText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<QByteArray>("appendix");

    const QByteArray line = "ssh-ed25519 AAAAkey me@here\n";
    QTest::newRow("empty file") << QByteArray() << false << line;
    QTest::newRow("other keys") << QByteArray("ssh-rsa AAAAother a\nssh-ed25519 AAAAkez b\n") << false << line;
    QTest::newRow("no line break at the end") << QByteArray("ssh-rsa AAAAother a") << false << "\n" + line;
    QTest::newRow("same key, other comment") << QByteArray("ssh-ed25519 AAAAkey elsewhere\n") << true << line;
    QTest::newRow("same key behind options")
        << QByteArray("ssh-rsa AAAAother\nfrom=\"10.0.0.1\",no-pty ssh-ed25519 AAAAkey") << true << "\n" + line;
    QTest::newRow("same key, other type") << QByteArray("ssh-rsa AAAAkey x\n") << false << line;
    QTest::newRow("only in a comment") << QByteArray("# ssh-ed25519 AAAAkey old\n") << false << line;
    QTest::newRow("indented, CR LF") << QByteArray("  ssh-ed25519\tAAAAkey\r\n") << true << line;
}

void TestSshKeySetup::authorizedKeysText()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, contains);
    QFETCH(QByteArray, appendix);
    const QString line = QStringLiteral("ssh-ed25519 AAAAkey me@here");
    QCOMPARE(AuthorizedKeysText::containsKey(content, line), contains);
    QCOMPARE(AuthorizedKeysText::appendix(content, line), appendix);
}

void TestSshKeySetup::keyIsAppendedToAuthorizedKeys_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QByteArray>("before"); // null: no authorized_keys
    QTest::addColumn<int>("mode");          // of an existing file, kept as it is
    QTest::newRow("no ~/.ssh") << false << QByteArray() << 0;
    QTest::newRow("~/.ssh without the file") << true << QByteArray() << 0;
    QTest::newRow("other keys, kept in order")
        << true << QByteArray("ssh-rsa AAAAB3first one\n# a note\n\nssh-ed25519 AAAAC3second two\n") << 0640;
    QTest::newRow("no line break at the end") << true << QByteArray("ssh-ed25519 AAAAC3only one") << 0600;
    QTest::newRow("empty file") << true << QByteArray("") << 0600;
}

void TestSshKeySetup::keyIsAppendedToAuthorizedKeys()
{
    QFETCH(bool, withFolder);
    QFETCH(QByteArray, before);
    QFETCH(int, mode);
    const QString folder = home() + QStringLiteral("/.ssh");
    const QString file = folder + QStringLiteral("/authorized_keys");
    QFile::remove(folder);
    QVERIFY(ThrowAwayUser::forgetSshFolder(kUser));
    if (withFolder) {
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(SshTestServer::giveTo(folder, kUser));
    }
    if (!before.isNull())
        QVERIFY(writeAs(file, before, permissionsOf(mode)));
    const QFile::Permissions modeBefore = before.isNull() ? QFile::Permissions() : modeOf(file);

    QString line;
    const QString key = newKey(&line);
    QString output;
    QVERIFY2(!opensshSignsInWith(key, &output), "the key signs in before it was added");

    SshConnection ssh(params());
    auto added = ssh.addAuthorizedKey(line);
    QVERIFY(finishes(added));
    QCOMPARE(failureText(added), QString());
    QCOMPARE(added.result(), true);

    const QByteArray expected = before + AuthorizedKeysText::appendix(before, line);
    QCOMPARE(readAll(file), expected);
    QCOMPARE(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(modeOf(file), before.isNull() ? permissionsOf(0600) : modeBefore);
    if (!before.isNull())
        QCOMPARE(modeBefore, permissionsOf(mode));
    QCOMPARE(QFileInfo(file).owner(), kUser);

    // A second run finds the key and adds nothing.
    auto again = ssh.addAuthorizedKey(line.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" another@comment"));
    QVERIFY(finishes(again));
    QCOMPARE(failureText(again), QString());
    QCOMPARE(again.result(), false);
    QCOMPARE(readAll(file), expected);

    // sshd itself takes the file: OpenSSH's client signs in with the key alone.
    QVERIFY2(opensshSignsInWith(key, &output), qPrintable(output));
}

void TestSshKeySetup::aRefusedAppendLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("reason");
    QTest::newRow("authorized_keys read-only")
        << QStringLiteral("read-only file") << QStringLiteral("permiso denegado");
    QTest::newRow("~/.ssh is a file") << QStringLiteral("folder is a file") << QStringLiteral("no es una carpeta");
    QTest::newRow("authorized_keys is a folder")
        << QStringLiteral("file is a folder") << QStringLiteral("no es un archivo");
}

void TestSshKeySetup::aRefusedAppendLeavesEverythingAsItWas()
{
    QFETCH(QString, blocked);
    QFETCH(QString, reason);
    const QString folder = home() + QStringLiteral("/.ssh");
    const QString file = folder + QStringLiteral("/authorized_keys");
    const QByteArray before = "ssh-rsa AAAAB3first one\nssh-ed25519 AAAAC3second two\n";
    QVERIFY(ThrowAwayUser::forgetSshFolder(kUser));
    QFile::remove(folder);
    QString watched;
    if (blocked == QStringLiteral("folder is a file")) {
        QVERIFY(writeAs(folder, before, QFile::ReadOwner | QFile::WriteOwner));
        watched = folder;
    } else {
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(SshTestServer::giveTo(folder, kUser));
        if (blocked == QStringLiteral("read-only file")) {
            QVERIFY(writeAs(file, before, QFile::ReadOwner));
            watched = file;
        } else {
            QVERIFY(QDir().mkdir(file));
            QVERIFY(writeAs(file + QStringLiteral("/inside"), before, QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(SshTestServer::giveTo(file, kUser));
            watched = file + QStringLiteral("/inside");
        }
    }

    QString line;
    newKey(&line);
    SshConnection ssh(params());
    auto added = ssh.addAuthorizedKey(line);
    QVERIFY(finishes(added));
    const QString text = failureText(added);
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(".ssh")), qPrintable(text));
    QCOMPARE(readAll(watched), before);
    QFile::remove(folder);
}

QTEST_GUILESS_MAIN(TestSshKeySetup)
#include "tst_ssh_keysetup.moc"
