// The causes of failed and lost connections in the user's words (SshReason), from the texts
// libssh 0.10.6 and glibc really give: each English text below was read from a real attempt on
// loopback (a closed port, a server hanging up or resetting during the handshake, a silent one,
// one without common key exchanges, one accepting only keys, a name under .invalid).

#include "platform/ssh/SshReason.h"
#include "platform/ssh/SshTexts.h"

#include <QTest>

#include <cerrno>
#include <cstring>
#include <netdb.h>

class TestSshReason : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void libsshTexts_data();
    void libsshTexts();
    void systemErrors_data();
    void systemErrors();
    void resolverFailures();
    void userTextsCarryOurWords();
};

void TestSshReason::libsshTexts_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("ours"); // empty: passes unchanged

    QTest::newRow("closed by the server") << "Socket error: disconnected"
                                          << "el servidor cerró la conexión";
    QTest::newRow("reset by the server") << "Socket error: Connection reset by peer"
                                         << "el servidor cortó la conexión";
    QTest::newRow("timed out") << "Timeout connecting to 127.0.0.1"
                               << "el servidor no respondió a tiempo";
    QTest::newRow("no common key exchange")
        << "kex error : no match for method kex algos: server [sntrup761x25519-sha512@openssh.com,"
           "kex-strict-s-v00@openssh.com], client [curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,"
           "ecdh-sha2-nistp384,ecdh-sha2-nistp521,diffie-hellman-group18-sha512,diffie-hellman-group16-sha512,"
           "diffie-hellman-group-exchange-sha256,diffie-hellman-group14-sha256]"
        << "el servidor no ofrece nada que este programa admita para intercambio de claves";
    QTest::newRow("sign-in method refused")
        << "Access denied for 'password'. Authentication that can continue: publickey"
        << "el servidor no admite ese método de inicio de sesión; admite: clave pública";
    QTest::newRow("ended by the server") << "Received SSH_MSG_DISCONNECT: 2:Too many authentication failures"
                                         << "el servidor terminó la conexión";
    QTest::newRow("unknown text kept") << "Setting method: no allowed algorithm for method \"kex algos\""
                                       << "";
    QTest::newRow("our own text kept") << SshTexts::serverNotResponding(3) << "";
}

void TestSshReason::libsshTexts()
{
    QFETCH(QString, library);
    QFETCH(QString, ours);
    if (!ours.isEmpty()) {
        // The library's words stay in the log, for whoever looks into the failure.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("cause in the library's words: ") + library));
    }
    QCOMPARE(SshReason::fromLibssh(library), ours.isEmpty() ? library : ours);
}

void TestSshReason::systemErrors_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("ours"); // empty: the system's text

    QTest::newRow("refused") << ECONNREFUSED << "el equipo rechazó la conexión; ningún servicio escucha en ese puerto";
    QTest::newRow("timed out") << ETIMEDOUT << "se agotó el tiempo de espera sin respuesta del servidor";
    QTest::newRow("no route to the host") << EHOSTUNREACH << "no hay ruta hasta el servidor";
    QTest::newRow("no route to the network") << ENETUNREACH << "no hay ruta hasta la red del servidor";
    QTest::newRow("reset") << ECONNRESET << "el servidor cortó la conexión";
    QTest::newRow("closed") << EPIPE << "la conexión ya estaba cerrada";
    QTest::newRow("rare error kept") << EMFILE << "";
}

void TestSshReason::systemErrors()
{
    QFETCH(int, error);
    QFETCH(QString, ours);
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    if (!ours.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("cause in the library's words: ") + system));
    QCOMPARE(SshReason::fromErrno(error), ours.isEmpty() ? system : ours);
    // libssh names the same errors after "Socket error: ", as the system words them.
    if (!ours.isEmpty()) {
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("cause in the library's words: Socket error: ") + system));
        QCOMPARE(SshReason::fromLibssh(QStringLiteral("Socket error: ") + system), ours);
    }
}

void TestSshReason::resolverFailures()
{
    // A name under .invalid is refused by the resolver itself, without asking the network.
    addrinfo* found = nullptr;
    const int code = getaddrinfo("no-such-host.invalid", "22", nullptr, &found);
    QVERIFY(code != 0);
    QCOMPARE(QString::fromLatin1(gai_strerror(code)), QStringLiteral("Name or service not known"));
    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Name or service not known");
    QCOMPARE(SshReason::fromResolver(code), QStringLiteral("ningún equipo tiene ese nombre"));

    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Temporary failure in name resolution");
    QCOMPARE(SshReason::fromResolver(EAI_AGAIN),
             QStringLiteral("el servidor de nombres no responde; pruebe más tarde"));
    QCOMPARE(SshReason::fromResolver(EAI_MEMORY), QString::fromLatin1(gai_strerror(EAI_MEMORY)));
}

void TestSshReason::userTextsCarryOurWords()
{
    // Every text that takes a reason from libssh puts it in the user's words.
    const QString library = QStringLiteral("Socket error: disconnected");
    const QString ours = QStringLiteral("el servidor cerró la conexión");
    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Socket error: disconnected");
    QCOMPARE(SshTexts::handshakeFailed(QStringLiteral("h"), 22, library),
             QStringLiteral("Falló la negociación SSH con h:22: ") + ours);
    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Socket error: disconnected");
    QCOMPARE(SshTexts::connectionLost(library), QStringLiteral("Se perdió la conexión: ") + ours);
    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Socket error: disconnected");
    QCOMPARE(SshTexts::shellFailed(library), QStringLiteral("No se pudo abrir la terminal remota: ") + ours);
    QTest::ignoreMessage(QtInfoMsg, "cause in the library's words: Socket error: disconnected");
    QCOMPARE(SshTexts::sftpFailed(library), QStringLiteral("No se pudo abrir el canal SFTP: ") + ours);
}

QTEST_GUILESS_MAIN(TestSshReason)
#include "tst_ssh_reason.moc"
