// The account's vault key and the host secrets sealed with it: a wrapped key opens with its
// password only, and a change of password keeps the same key; a sealed value opens only with its
// key and what it was bound to, and any change to the text is refused. How long unwrapping takes
// here (what sign-in adds) is printed.

#include "platform/securestore/VaultKey.h"
#include "platform/securestore/WrappedVaultKey.h"
#include "providers/HostVault.h"

#include <QElapsedTimer>
#include <QTest>

#include <sodium.h>

namespace {

// The password that wraps every key in these cases. The "another password" row differs from it
// only in its last digit.
const QString accountPassword = QStringLiteral("Cuenta-Segura#2027");

// Compares the raw key bytes over the cipher's full key length, 32 bytes, so both keys must hold
// at least that many. sodium_memcmp returns 0 when they are equal and takes the same time wherever
// they differ.
bool sameKey(const VaultKey& a, const VaultKey& b)
{
    return sodium_memcmp(a.bytes(), b.bytes(), crypto_aead_xchacha20poly1305_ietf_KEYBYTES) == 0;
}

// The text with one base64 character of its last part changed.
QString flipped(const QString& text, qsizetype fromEnd)
{
    // fromEnd counts back from the end, 1 being the last character, and must lie between 1 and the
    // text's length. In a text of 100 characters, 5 changes index 95. Callers stay away from the
    // very end, where base64 may hold padding or bits that decoding ignores, so a change there
    // might not alter the decoded bytes.
    QString changed = text;
    const qsizetype at = changed.size() - fromEnd;
    // An 'A' becomes 'B' and anything else becomes 'A', so the character differs from the old one
    // whatever it was and is still valid base64.
    changed[at] = changed[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return changed;
}

} // namespace

// Each case generates its own keys, so none depends on another having run first. QtTest feeds a
// slot from the slot of the same name ending in _data, once per row.
class TestFoundationVault : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrappedKeyOpensWithItsPasswordOnly_data();
    void wrappedKeyOpensWithItsPasswordOnly();
    void newPasswordRewrapsTheSameKey();
    void sealedValuesOpenOnlyWhereTheyWereSealedFor_data();
    void sealedValuesOpenOnlyWhereTheyWereSealedFor();
    void hostRecordsOpenInPlace();
    void exportedKeyComesBack();
};

void TestFoundationVault::wrappedKeyOpensWithItsPasswordOnly_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("opens");
    QTest::newRow("its password") << accountPassword << QString() << true;
    QTest::newRow("another password") << QStringLiteral("Cuenta-Segura#2028") << QString() << false;
    QTest::newRow("empty password") << QString() << QString() << false;
    // From here on the password is the right one, so a refusal can only come from the change made
    // to the text.
    QTest::newRow("box changed") << accountPassword << QStringLiteral("box") << false;
    QTest::newRow("salt changed") << accountPassword << QStringLiteral("salt") << false;
    QTest::newRow("lighter limits written") << accountPassword << QStringLiteral("ops") << false;
    QTest::newRow("limits past the sensitive level") << accountPassword << QStringLiteral("huge") << false;
    QTest::newRow("not a wrapped key") << accountPassword << QStringLiteral("junk") << false;
}

void TestFoundationVault::wrappedKeyOpensWithItsPasswordOnly()
{
    QFETCH(QString, password);
    QFETCH(QString, change);
    QFETCH(bool, opens);
    const VaultKey key = VaultKey::generate();
    QString wrapped = WrappedVaultKey::wrap(key, accountPassword);
    QStringList parts = wrapped.split(QLatin1Char('$'));
    // Checked before the parts are indexed below, since a failed QCOMPARE leaves the function.
    // Counting from 0, the operations limit is part 2, the memory limit part 3, the salt part 4
    // and the box the last.
    QCOMPARE(parts.size(), 6);
    if (change == QLatin1String("box"))
        wrapped = flipped(wrapped, 5);
    if (change == QLatin1String("salt"))
        parts[4] = flipped(parts[4], 5);
    if (change == QLatin1String("ops"))
        parts[2] = QString::number(crypto_pwhash_OPSLIMIT_MIN);
    // The cast comes before the multiplication because the product needs more than 32 bits: 1 GiB
    // times 4 is 4294967296, which would wrap to 0 in a 32-bit unsigned type.
    if (change == QLatin1String("huge"))
        parts[3] = QString::number(qulonglong(crypto_pwhash_MEMLIMIT_SENSITIVE) * 4);
    // The box change is left out here: it was made on the whole text, and joining the untouched
    // parts would undo it.
    if (change == QLatin1String("salt") || change == QLatin1String("ops") || change == QLatin1String("huge"))
        wrapped = parts.join(QLatin1Char('$'));
    // This still splits into six parts, the last two empty, so counting parts is not enough to
    // refuse it.
    if (change == QLatin1String("junk"))
        wrapped = QStringLiteral("argon2id$1$2$67108864$$");

    QElapsedTimer clock;
    // Started after wrapping, so the time printed covers the unwrapping alone.
    clock.start();
    const std::optional<VaultKey> opened = WrappedVaultKey::unwrap(wrapped, password);
    if (change.isEmpty())
        qInfo("unwrapping the vault key took %lld ms", clock.elapsed());
    QCOMPARE(opened.has_value(), opens);
    if (opened)
        QVERIFY(sameKey(*opened, key));
}

void TestFoundationVault::newPasswordRewrapsTheSameKey()
{
    const VaultKey key = VaultKey::generate();
    const QString wrapped = WrappedVaultKey::wrap(key, accountPassword);
    // Sealed before the password changes, to be opened at the end with the key taken from the new
    // wrap.
    const QString sealed = key.seal(QStringLiteral("host-secret"), "bound");
    const QString newPassword = QStringLiteral("Otra-Clave!99");

    // Rewrapping needs the current password; with a wrong one it yields no text at all.
    QVERIFY(!WrappedVaultKey::rewrap(wrapped, QStringLiteral("wrong"), newPassword));
    const std::optional<QString> rewrapped = WrappedVaultKey::rewrap(wrapped, accountPassword, newPassword);
    QVERIFY(rewrapped);
    QVERIFY(*rewrapped != wrapped);
    QVERIFY(!WrappedVaultKey::unwrap(*rewrapped, accountPassword));
    const std::optional<VaultKey> opened = WrappedVaultKey::unwrap(*rewrapped, newPassword);
    QVERIFY(opened);
    // What was sealed before the change still opens: only the wrap changed.
    QCOMPARE(opened->open(sealed, "bound"), std::optional<QString>(QStringLiteral("host-secret")));
}

void TestFoundationVault::sealedValuesOpenOnlyWhereTheyWereSealedFor_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("opens");
    QTest::newRow("as sealed") << QString() << true;
    QTest::newRow("another owner") << QStringLiteral("owner") << false;
    QTest::newRow("another address") << QStringLiteral("address") << false;
    QTest::newRow("another port") << QStringLiteral("port") << false;
    QTest::newRow("another user") << QStringLiteral("user") << false;
    QTest::newRow("another key") << QStringLiteral("key") << false;
    QTest::newRow("ciphertext changed") << QStringLiteral("tamper") << false;
    QTest::newRow("cut short") << QStringLiteral("short") << false;
    QTest::newRow("not base64") << QStringLiteral("garbage") << false;
}

void TestFoundationVault::sealedValuesOpenOnlyWhereTheyWereSealedFor()
{
    QFETCH(QString, change);
    QFETCH(bool, opens);
    const VaultKey key = VaultKey::generate();
    // Characters outside ASCII show that the text survives the trip through sealing and opening
    // unharmed.
    const QString password = QStringLiteral("Pässwört del host €");
    const QString sealed = HostVault::seal(key, QStringLiteral("owner1"), QStringLiteral("10.0.0.5"), 22,
                                           QStringLiteral("deploy"), password);
    QVERIFY(VaultKey::isSealed(sealed));
    QVERIFY(!sealed.contains(password));

    Conexiones host;
    // Each of these rows changes one field from what was sealed, such as port 22 to 2222, so every
    // field is shown to be bound by itself.
    host.owner = change == QLatin1String("owner") ? QStringLiteral("owner2") : QStringLiteral("owner1");
    host.direccionip = change == QLatin1String("address") ? QStringLiteral("10.0.0.6") : QStringLiteral("10.0.0.5");
    host.port = change == QLatin1String("port") ? 2222 : 22;
    host.usuario = change == QLatin1String("user") ? QStringLiteral("root") : QStringLiteral("deploy");
    host.password = sealed;
    if (change == QLatin1String("tamper"))
        host.password = flipped(sealed, 6);
    if (change == QLatin1String("short"))
        host.password = sealed.left(20);
    // The "v2:" start is kept so that the text is not taken for a plain password, which opens as
    // it stands in hostRecordsOpenInPlace.
    if (change == QLatin1String("garbage"))
        host.password = QStringLiteral("v2:%%%not base64%%%");
    const VaultKey other = VaultKey::generate();
    const VaultKey& opener = change == QLatin1String("key") ? other : key;

    // open() works on the record itself, so the two checks after it see its result: the plain
    // password on success, or an empty one with passwordUnreadable set on refusal.
    QCOMPARE(HostVault::open(opener, host), opens);
    QCOMPARE(host.passwordUnreadable, !opens);
    QCOMPARE(host.password, opens ? password : QString());
}

void TestFoundationVault::hostRecordsOpenInPlace()
{
    const VaultKey key = VaultKey::generate();
    // A password the backend sealed itself arrives opened: it stays and is to be sealed here.
    Conexiones older;
    older.password = QStringLiteral("plain-from-before");
    QVERIFY(HostVault::sealedByBackend(older));
    QVERIFY(HostVault::open(key, older));
    QCOMPARE(older.password, QStringLiteral("plain-from-before"));
    // A host without a password has nothing to seal.
    Conexiones keyOnly;
    QVERIFY(!HostVault::sealedByBackend(keyOnly));
    QCOMPARE(HostVault::seal(key, QStringLiteral("o"), QStringLiteral("h"), 22, QStringLiteral("u"), QString()),
             QString());
    // Two seals of one password differ: nothing tells two hosts share a password.
    QVERIFY(HostVault::seal(key, QStringLiteral("o"), QStringLiteral("h"), 22, QStringLiteral("u"),
                            QStringLiteral("same")) != HostVault::seal(key, QStringLiteral("o"), QStringLiteral("h"),
                                                                       22, QStringLiteral("u"),
                                                                       QStringLiteral("same")));
}

void TestFoundationVault::exportedKeyComesBack()
{
    const VaultKey key = VaultKey::generate();
    const std::optional<VaultKey> back = VaultKey::fromExported(key.exported());
    QVERIFY(back);
    QVERIFY(sameKey(*back, key));
    // Valid base64 but too short: eight characters hold at most six bytes, and a key needs 32.
    QVERIFY(!VaultKey::fromExported(QStringLiteral("c2hvcnQ=")));
    QVERIFY(!VaultKey::fromExported(QStringLiteral("not base64 at all!")));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFoundationVault)
#include "tst_foundation_vault.moc"
