/*
 * Turns the causes of connection failures into short Spanish phrases for notices. They come in
 * three forms: errno numbers, getaddrinfo() result codes and libssh error strings. Each public
 * method first looks for a phrase and gets an empty string when there is none, then hands that
 * result and the original wording to logged(), which picks the one to return. libssh strings are
 * recognised by their English wording, and socket errors inside them are traced back to an errno
 * so that they share the phrases of the errno path.
 */
#include "platform/ssh/SshReason.h"

#include "platform/ssh/SshLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {

// The errors a user meets when a server cannot be reached or goes away. Their system texts are
// also what libssh puts after "Socket error: ".
constexpr int kKnownErrors[] = {ECONNREFUSED, ETIMEDOUT,    EHOSTUNREACH, ENETUNREACH, ENETDOWN,     EHOSTDOWN,
                                ECONNRESET,   ECONNABORTED, EPIPE,        ENOTCONN,    EADDRNOTAVAIL};

// An empty result means "no phrase" to both callers. A code added here must also go into
// kKnownErrors, or it stays unrecognised when it arrives as text after "Socket error: ".
QString errnoText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("el equipo rechazó la conexión; ningún servicio escucha en ese puerto");
    case ETIMEDOUT:
        return QStringLiteral("se agotó el tiempo de espera sin respuesta del servidor");
    case EHOSTUNREACH:
        return QStringLiteral("no hay ruta hasta el servidor");
    case ENETUNREACH:
        return QStringLiteral("no hay ruta hasta la red del servidor");
    case ENETDOWN:
        return QStringLiteral("la red no está disponible");
    case EHOSTDOWN:
        return QStringLiteral("el servidor no está disponible");
    case ECONNRESET:
        return QStringLiteral("el servidor cortó la conexión");
    case ECONNABORTED:
        return QStringLiteral("la conexión se interrumpió");
    case EPIPE:
    case ENOTCONN:
        return QStringLiteral("la conexión ya estaba cerrada");
    case EADDRNOTAVAIL:
        return QStringLiteral("la dirección no está disponible en este equipo");
    default:
        return QString();
    }
}

// strerror() words the error in the process's current locale, so translateLibssh() compares
// against text produced at run time rather than fixed English strings.
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a sign-in method is called in the program's texts.
QString methodName(const QString& method)
{
    if (method == QLatin1String("publickey"))
        return QStringLiteral("clave pública");
    if (method == QLatin1String("password"))
        return QStringLiteral("contraseña");
    if (method == QLatin1String("keyboard-interactive"))
        return QStringLiteral("preguntas del servidor");
    if (method == QLatin1String("hostbased"))
        return QStringLiteral("clave del equipo");
    return method; // gssapi-with-mic and the like have no other name
}

// "publickey,password" becomes "clave pública, contraseña"; empty entries are dropped and unknown
// names kept as they are.
QString methodList(const QString& methods)
{
    QStringList names;
    for (const QString& method : methods.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << methodName(method.trimmed());
    return names.join(QStringLiteral(", "));
}

// What a failed negotiation step was about, from libssh's name for it.
QString negotiationStep(const QString& method)
{
    // Only the beginning is compared, because the name may go on with a direction: "encryption
    // client->server" and "encryption server->client" both give "cifrado".
    if (method.startsWith(QLatin1String("kex")))
        return QStringLiteral("intercambio de claves");
    if (method.startsWith(QLatin1String("server host key")))
        return QStringLiteral("tipo de clave del servidor");
    if (method.startsWith(QLatin1String("encryption")))
        return QStringLiteral("cifrado");
    if (method.startsWith(QLatin1String("mac")))
        return QStringLiteral("integridad de los mensajes");
    if (method.startsWith(QLatin1String("compression")))
        return QStringLiteral("compresión");
    return method;
}

QString translateLibssh(const QString& text)
{
    static const QString socketError = QStringLiteral("Socket error: ");
    if (text.startsWith(socketError)) {
        const QString cause = text.mid(socketError.size());
        // This word is libssh's own and no errno text, so the loop below would not find it.
        if (cause == QLatin1String("disconnected"))
            return QStringLiteral("el servidor cerró la conexión");
        // "Socket error: Connection refused" leaves "Connection refused", which equals the system
        // text of ECONNREFUSED and so gets that code's phrase.
        for (int error : kKnownErrors) {
            if (cause == systemText(error))
                return errnoText(error);
        }
        // The caller still holds the full text, prefix included, and falls back to it.
        return QString();
    }
    // The bare word must match exactly, so other messages that merely begin with "Timeout" are not
    // caught.
    if (text.startsWith(QLatin1String("Timeout connecting to ")) || text == QLatin1String("Timeout"))
        return QStringLiteral("el servidor no respondió a tiempo");
    if (text.startsWith(QLatin1String("Received SSH_MSG_DISCONNECT")))
        return QStringLiteral("el servidor terminó la conexión");
    if (text.startsWith(QLatin1String("Remote channel is closed")))
        return QStringLiteral("el servidor cerró el canal");
    static const QRegularExpression denied(
        QStringLiteral("^Access denied for '[^']*'\\. Authentication that can continue: (.*)$"));
    if (const QRegularExpressionMatch m = denied.match(text); m.hasMatch())
        return QStringLiteral("el servidor no admite ese método de inicio de sesión; admite: %1")
            .arg(methodList(m.captured(1)));
    // The capture stops at the first colon, before the rest of the message: "mac algo
    // client->server" is taken out and becomes "integridad de los mensajes".
    static const QRegularExpression noMatch(QStringLiteral("^kex error : no match for method ([^:]*):"));
    if (const QRegularExpressionMatch m = noMatch.match(text); m.hasMatch())
        return QStringLiteral("el servidor no ofrece nada que este programa admita para %1")
            .arg(negotiationStep(m.captured(1)));
    return QString();
}

QString logged(const QString& ours, const QString& original)
{
    // Nothing is logged in this case, since the caller receives the original wording itself.
    if (ours.isEmpty())
        return original;
    qCInfo(lcSsh).noquote() << "cause in the library's words:" << original;
    return ours;
}

} // namespace

QString SshReason::fromErrno(int error)
{
    // After an abort, SshSocket::connectOne() passes ECANCELED, which has no phrase; connectTo()
    // then discards the resulting text and throws its own cancellation error.
    return logged(errnoText(error), systemText(error));
}

QString SshReason::fromResolver(int code)
{
    QString ours;
    switch (code) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    // Not every platform's netdb.h defines this code or the next, hence the guards.
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        ours = QStringLiteral("ningún equipo tiene ese nombre");
        break;
    case EAI_AGAIN:
        ours = QStringLiteral("el servidor de nombres no responde; pruebe más tarde");
        break;
    case EAI_FAIL:
        ours = QStringLiteral("el servidor de nombres no pudo resolver el nombre");
        break;
    // With no phrase set, logged() returns the text of gai_strerror().
    default:
        break;
    }
    return logged(ours, QString::fromLocal8Bit(gai_strerror(code)));
}

QString SshReason::fromLibssh(const QString& text)
{
    return logged(translateLibssh(text), text);
}
