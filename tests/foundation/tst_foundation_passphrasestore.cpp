// Kept key passphrases, in two worlds: run through tests/common/with-secret-service.sh they go
// into a real Secret Service (GNOME keyring in a private D-Bus session) and come back in a later
// run; run alone there is no D-Bus at all and nothing may be kept. Either way no file holds one.
#include "platform/securestore/SecretPassphraseStore.h"

#include "SecretStoreWorld.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using SecretStoreWorld::collectWarnings;
using SecretStoreWorld::filesContaining;
using SecretStoreWorld::warnings;

namespace {

const QString kService = QStringLiteral("sshdesk-passphrase-test");

// The store answers through the event loop; a secret store that never answers fails the test.
template <typename T> T resultOf(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000)) {
        qWarning("the secret store did not answer");
        return T{};
    }
    return future.isValid() && future.resultCount() > 0 ? future.result() : T{};
}

} // namespace

class PassphraseStoreTest : public QObject {
    Q_OBJECT
public:
    PassphraseStoreTest(bool secretService, QString root) : m_secretService(secretService), m_root(std::move(root)) {}

private Q_SLOTS:
    void initTestCase();
    void entryNamesTheHostAndNoPath();
    void keptPassphraseComesBackForItsHostAndKeyOnly();
    void forgottenPassphraseStaysForgotten();
    void noFileHoldsAPassphrase();

private:
    bool m_secretService;
    QString m_root;
};

void PassphraseStoreTest::initTestCase()
{
    qInstallMessageHandler(collectWarnings);
    QVERIFY2(!m_root.isEmpty() && QDir(m_root).exists(), qPrintable(m_root));
}

void PassphraseStoreTest::entryNamesTheHostAndNoPath()
{
    const QString path = QStringLiteral("/home/ana/.ssh/id_ed25519");
    const QString key = SecretPassphraseStore::keyOf(QStringLiteral("64f1c0ffee"), path);
    QVERIFY2(key.startsWith(QStringLiteral("passphrase/64f1c0ffee/")), qPrintable(key));
    QVERIFY2(!key.contains(QStringLiteral("ana")) && !key.contains(QStringLiteral("id_ed25519")), qPrintable(key));
    // One key file however its path is spelled; another file or host is another entry.
    QCOMPARE(SecretPassphraseStore::keyOf(QStringLiteral("64f1c0ffee"), QStringLiteral("/home/ana/.ssh//./id_ed25519")),
             key);
    QVERIFY(SecretPassphraseStore::keyOf(QStringLiteral("64f1c0ffee"), path + QStringLiteral("2")) != key);
    QVERIFY(SecretPassphraseStore::keyOf(QStringLiteral("64f1c0fff0"), path) != key);
}

void PassphraseStoreTest::keptPassphraseComesBackForItsHostAndKeyOnly()
{
    const QString host = QStringLiteral("host-a");
    const QString keyFile = m_root + QStringLiteral("/keys/id_a");
    const QString passphrase = QStringLiteral("frase ñandú 42");
    {
        SecretPassphraseStore store(kService);
        QCOMPARE(resultOf(store.find(host, keyFile)), std::optional<QString>());
        QCOMPARE(resultOf(store.keep(host, keyFile, passphrase)), m_secretService);
        QCOMPARE(store.isAvailable(), m_secretService);
    }
    // A store made later (the next run) finds it, for that host and that key file only.
    SecretPassphraseStore later(kService);
    const std::optional<QString> expected =
        m_secretService ? std::optional<QString>(passphrase) : std::optional<QString>();
    QCOMPARE(resultOf(later.find(host, keyFile)), expected);
    QCOMPARE(resultOf(later.find(QStringLiteral("host-b"), keyFile)), std::optional<QString>());
    QCOMPARE(resultOf(later.find(host, keyFile + QStringLiteral(".old"))), std::optional<QString>());
    // Keeping again replaces it.
    QCOMPARE(resultOf(later.keep(host, keyFile, passphrase + QStringLiteral("!"))), m_secretService);
    QCOMPARE(resultOf(later.find(host, keyFile)),
             m_secretService ? std::optional<QString>(passphrase + QStringLiteral("!")) : std::optional<QString>());

    if (!m_secretService) {
        // The console is told why, without the passphrase.
        bool told = false;
        for (const QString& line : warnings()) {
            QVERIFY2(!line.contains(QStringLiteral("ñandú")), qPrintable(line));
            told = told || line.contains(QStringLiteral("key passphrases will not be kept"));
        }
        QVERIFY(told);
    }
}

void PassphraseStoreTest::forgottenPassphraseStaysForgotten()
{
    const QString host = QStringLiteral("host-c");
    const QString keyFile = m_root + QStringLiteral("/keys/id_c");
    SecretPassphraseStore store(kService);
    QCOMPARE(resultOf(store.keep(host, keyFile, QStringLiteral("to-forget-7"))), m_secretService);
    QCOMPARE(resultOf(store.keep(QStringLiteral("host-d"), keyFile, QStringLiteral("to-stay-8"))), m_secretService);
    QCOMPARE(resultOf(store.forget(host, keyFile)), m_secretService);
    // Forgetting what is not there is no failure.
    QCOMPARE(resultOf(store.forget(host, keyFile)), m_secretService);

    SecretPassphraseStore later(kService);
    QCOMPARE(resultOf(later.find(host, keyFile)), std::optional<QString>());
    QCOMPARE(resultOf(later.find(QStringLiteral("host-d"), keyFile)),
             m_secretService ? std::optional<QString>(QStringLiteral("to-stay-8")) : std::optional<QString>());
}

void PassphraseStoreTest::noFileHoldsAPassphrase()
{
    const QString passphrase = QStringLiteral("unmistakable-passphrase-%1").arg(QDateTime::currentMSecsSinceEpoch());
    SecretPassphraseStore store(kService);
    QCOMPARE(resultOf(store.keep(QStringLiteral("host-e"), m_root + QStringLiteral("/keys/id_e"), passphrase)),
             m_secretService);
    QCOMPARE(filesContaining(m_root, passphrase.toUtf8()), QStringList());
}

int main(int argc, char** argv)
{
    const bool secretService = SecretStoreWorld::hasSecretService();
    QTemporaryDir ownRoot;
    const QString root = SecretStoreWorld::prepare(secretService, ownRoot);
    QCoreApplication app(argc, argv);
    PassphraseStoreTest test(secretService, root);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_foundation_passphrasestore.moc"
