// The preference store and its protected token, in two worlds: run through
// tests/common/with-secret-service.sh it talks to a real Secret Service (GNOME keyring in a
// private D-Bus session); run alone it has no D-Bus at all and must keep the token for this run
// only. Either way the token must never be readable in any file.
#include "platform/securestore/SecureTokenStore.h"
#include "services/LocalStorage.h"

#include "SecretStoreWorld.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using SecretStoreWorld::collectWarnings;
using SecretStoreWorld::filesContaining;
using SecretStoreWorld::warnings;

namespace {

int fallbackNotices()
{
    int count = 0;
    for (const QString& line : warnings())
        count += line.contains("No secret store is reachable") ? 1 : 0;
    return count;
}

} // namespace

class TokenStoreTest : public QObject {
    Q_OBJECT
public:
    TokenStoreTest(bool secretService, QString root) : m_secretService(secretService), m_root(std::move(root)) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tokenIsKeptOutOfEveryFile();
    void removedTokenStaysRemoved();
    void plainTokenOfAnOlderRunIsMoved();
    void storedTokenWinsOverALeftoverPlainOne();
    void fallbackIsAnnouncedOnce();

private:
    void reopen();
    std::optional<QString> storedInSecretService(const QString& key);
    void writePlainToken(const QString& token);

    bool m_secretService;
    QString m_root;
};

void TokenStoreTest::initTestCase()
{
    qInstallMessageHandler(collectWarnings);
    QVERIFY2(!m_root.isEmpty() && QDir(m_root).exists(), qPrintable(m_root));
    // The default folder, below the throw-away HOME: this is where the real program writes.
    LocalStorage::configurePrefs();
    QVERIFY(LocalStorage::prefs().filePath().startsWith(m_root));
    QCOMPARE(LocalStorage::prefs().tokenIsProtected(), m_secretService);
}

void TokenStoreTest::init()
{
    reopen();
    LocalStorage::prefs().remove("token");
    LocalStorage::prefs().remove("correoPersonal");
    QVERIFY(LocalStorage::prefs().flush());
}

void TokenStoreTest::cleanup()
{
    QVERIFY(LocalStorage::prefs().flush());
}

void TokenStoreTest::reopen()
{
    LocalStorage::close();
    LocalStorage::configurePrefs();
}

std::optional<QString> TokenStoreTest::storedInSecretService(const QString& key)
{
    SecureTokenStore store(QString::fromLatin1(LocalStorage::kSecretService));
    return store.read(key);
}

void TokenStoreTest::writePlainToken(const QString& token)
{
    const QString path = LocalStorage::prefs().filePath();
    LocalStorage::close();
    QSettings older(path, QSettings::IniFormat);
    older.setValue("token", token);
    older.sync();
    QVERIFY(older.status() == QSettings::NoError);
}

void TokenStoreTest::tokenIsKeptOutOfEveryFile()
{
    const QString token = "eyJ-token-" + QString::number(QDateTime::currentMSecsSinceEpoch());
    LocalStorage::prefs().setString("token", token);
    LocalStorage::prefs().setString("correoPersonal", "ana.marker@example.com");
    // Served from memory at once.
    QCOMPARE(LocalStorage::prefs().getString("token"), std::optional<QString>(token));
    QVERIFY(LocalStorage::prefs().containsKey("token"));
    QVERIFY(LocalStorage::prefs().flush());

    // The plain key is on disk (so the search below does look at the store's file)...
    QCOMPARE(filesContaining(m_root, "ana.marker@example.com"), QStringList({LocalStorage::prefs().filePath()}));
    // ...and the token is nowhere.
    QCOMPARE(filesContaining(m_root, token.toUtf8()), QStringList());

    reopen();
    QCOMPARE(LocalStorage::prefs().getString("correoPersonal"), std::optional<QString>("ana.marker@example.com"));
    if (m_secretService) {
        QCOMPARE(LocalStorage::prefs().getString("token"), std::optional<QString>(token));
        QCOMPARE(storedInSecretService("token"), std::optional<QString>(token));
    } else {
        QCOMPARE(LocalStorage::prefs().getString("token"), std::nullopt); // this run only
    }
    QCOMPARE(filesContaining(m_root, token.toUtf8()), QStringList());
}

void TokenStoreTest::removedTokenStaysRemoved()
{
    LocalStorage::prefs().setString("token", "short-lived-token");
    LocalStorage::prefs().setString("correoPersonal", "b@example.com");
    LocalStorage::prefs().remove("token");
    QCOMPARE(LocalStorage::prefs().getString("token"), std::nullopt);
    QVERIFY(!LocalStorage::prefs().containsKey("token"));
    QVERIFY(LocalStorage::prefs().flush());
    reopen();
    QCOMPARE(LocalStorage::prefs().getString("token"), std::nullopt);
    QCOMPARE(LocalStorage::prefs().getString("correoPersonal"), std::optional<QString>("b@example.com"));
    if (m_secretService)
        QCOMPARE(storedInSecretService("token"), std::nullopt);
}

void TokenStoreTest::plainTokenOfAnOlderRunIsMoved()
{
    writePlainToken("plain-older-token");
    QCOMPARE(filesContaining(m_root, "plain-older-token").size(), 1);

    LocalStorage::configurePrefs();
    QCOMPARE(LocalStorage::prefs().getString("token"), std::optional<QString>("plain-older-token"));
    // Erased from the plain file as the store opens, not at some later flush.
    QCOMPARE(filesContaining(m_root, "plain-older-token"), QStringList());
    QVERIFY(LocalStorage::prefs().flush());

    reopen();
    if (m_secretService) {
        QCOMPARE(LocalStorage::prefs().getString("token"), std::optional<QString>("plain-older-token"));
        QCOMPARE(storedInSecretService("token"), std::optional<QString>("plain-older-token"));
    } else {
        QCOMPARE(LocalStorage::prefs().getString("token"), std::nullopt);
    }
    QCOMPARE(filesContaining(m_root, "plain-older-token"), QStringList());
}

void TokenStoreTest::storedTokenWinsOverALeftoverPlainOne()
{
    if (!m_secretService)
        QSKIP("needs a secret store to hold the newer token");
    LocalStorage::prefs().setString("token", "newer-protected-token");
    QVERIFY(LocalStorage::prefs().flush());
    writePlainToken("stale-plain-token");
    LocalStorage::configurePrefs();
    QCOMPARE(LocalStorage::prefs().getString("token"), std::optional<QString>("newer-protected-token"));
    QCOMPARE(filesContaining(m_root, "stale-plain-token"), QStringList());
}

void TokenStoreTest::fallbackIsAnnouncedOnce()
{
    // init() reopened the store several times over the run; each opening with no secret store
    // says so once, and writes do not repeat it.
    warnings().clear();
    reopen();
    for (int i = 0; i < 3; ++i) {
        LocalStorage::prefs().setString("token", QString("fallback-token-%1").arg(i));
        LocalStorage::prefs().remove("token");
    }
    QVERIFY(LocalStorage::prefs().flush());
    QCOMPARE(fallbackNotices(), m_secretService ? 0 : 1);
    // The notice never carries the token itself.
    for (const QString& line : warnings())
        QVERIFY2(!line.contains("fallback-token-"), qPrintable(line));
}

int main(int argc, char** argv)
{
    const bool secretService = SecretStoreWorld::hasSecretService();
    QTemporaryDir ownRoot;
    const QString root = SecretStoreWorld::prepare(secretService, ownRoot);
    QCoreApplication app(argc, argv);
    TokenStoreTest test(secretService, root);
    const int status = QTest::qExec(&test, argc, argv);
    LocalStorage::close();
    return status;
}

#include "tst_foundation_tokenstore.moc"
