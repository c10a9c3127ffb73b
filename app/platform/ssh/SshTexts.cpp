/*
 * Builds the Spanish texts that the SSH layer puts into its errors, with stateless functions that
 * fill numbered placeholders. Some results are whole sentences and others are fragments that start
 * in lower case because they are set inside another text: serverNotResponding goes into
 * connectionLost, jumpRefused into jumpFailed, and the names of tried methods into
 * authenticationFailedWith. Several functions pass their reason through SshReason::fromLibssh
 * before inserting it, while the rest insert it as received. A caller therefore has to know which
 * kind it is calling, since nothing here adjusts capitals or full stops afterwards.
 */
#include "platform/ssh/SshTexts.h"

#include "platform/ssh/SshReason.h"

#include <libssh/sftp.h>

QString SshTexts::cancelled()
{
    return QStringLiteral("Operación cancelada");
}

QString SshTexts::closed()
{
    return QStringLiteral("La conexión SSH está cerrada");
}

QString SshTexts::hostNotFound(const QString& host, const QString& reason)
{
    return QStringLiteral("No se encontró el servidor %1: %2").arg(host, reason);
}

QString SshTexts::tcpFailed(const QString& host, quint16 port, const QString& reason)
{
    return QStringLiteral("No se pudo conectar con %1:%2: %3").arg(host).arg(port).arg(reason);
}

// The hop number is filled in first and the two strings together in one call, so a percent sign
// inside the host or the inner text is not taken for a placeholder. With hop 1, host "a:22" and
// text "x" the result is "Salto 1 (a:22): x".
QString SshTexts::jumpFailed(int hop, const QString& host, const QString& text)
{
    return QStringLiteral("Salto %1 (%2): %3").arg(hop).arg(host, text);
}

// Starts in lower case and has no mention of the jump host itself, because jumpFailed puts the hop
// number and its address in front of it.
QString SshTexts::jumpRefused(const QString& host, quint16 port, const QString& reason)
{
    return QStringLiteral("no abrió el paso hacia %1:%2: %3").arg(host).arg(port).arg(SshReason::fromLibssh(reason));
}

QString SshTexts::handshakeFailed(const QString& host, quint16 port, const QString& reason)
{
    return QStringLiteral("Falló la negociación SSH con %1:%2: %3")
        .arg(host)
        .arg(port)
        .arg(SshReason::fromLibssh(reason));
}

namespace {

// Where the old key is written, for the user who knows the change is legitimate.
QString knownHostsLineText(const HostKeyInfo& info)
{
    // Line numbers count from 1 here. Zero or a negative value means that no line is known, and
    // the text then names only the file.
    if (info.knownHostsLine > 0)
        return QStringLiteral("borre la línea %1 de %2").arg(info.knownHostsLine).arg(info.knownHostsPath);
    return QStringLiteral("borre la línea del servidor en %1").arg(info.knownHostsPath);
}

// Gives the optional first half of the key comparison. It carries its own trailing comma and
// space, so that an empty result leaves "(ahora ...)" reading correctly.
QString previousKeyText(const HostKeyInfo& info)
{
    if (info.previousFingerprint.isEmpty())
        return QString();
    return QStringLiteral("antes %1 %2, ").arg(info.previousKeyType, info.previousFingerprint);
}

} // namespace

// After host and port are filled in, the lowest placeholders left are %3 to %6, and the four
// strings of the last call take them in that order. Adding or moving a placeholder means changing
// the argument order as well, here and in hostKeyTypeChanged, which has the same layout.
QString SshTexts::hostKeyChanged(const HostKeyInfo& info)
{
    return QStringLiteral("La clave del servidor %1:%2 ha cambiado (%3ahora %4 %5). Podría tratarse de un ataque "
                          "de intermediario; no se ha conectado. Si el cambio es legítimo, %6.")
        .arg(info.host)
        .arg(info.port)
        .arg(previousKeyText(info), info.keyType, info.fingerprint, knownHostsLineText(info));
}

QString SshTexts::hostKeyTypeChanged(const HostKeyInfo& info)
{
    return QStringLiteral("El servidor %1:%2 presenta una clave de otro tipo (%3ahora %4 %5) que la aceptada antes. "
                          "Podría tratarse de un ataque de intermediario; no se ha conectado. Si el cambio es "
                          "legítimo, %6.")
        .arg(info.host)
        .arg(info.port)
        .arg(previousKeyText(info), info.keyType, info.fingerprint, knownHostsLineText(info));
}

QString SshTexts::hostKeyRefused(const QString& host, quint16 port)
{
    return QStringLiteral("No se aceptó la clave del servidor %1:%2").arg(host).arg(port);
}

QString SshTexts::knownHostsUnusable(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede usar el archivo de claves conocidas %1: %2").arg(path, reason);
}

QString SshTexts::authenticationFailed(const QString& user, const QString& host)
{
    return QStringLiteral("Autenticación fallida para %1@%2: usuario o contraseña incorrectos").arg(user, host);
}

QString SshTexts::connectionLost(const QString& reason)
{
    return QStringLiteral("Se perdió la conexión: %1").arg(SshReason::fromLibssh(reason));
}

// The number is the count of unanswered checks, not a time. SshWorker passes the configured
// maximum when a request went silent and its own running count when the keep-alive timer gave up.
QString SshTexts::serverNotResponding(int keepAlives)
{
    return QStringLiteral("el servidor dejó de responder (%1 comprobaciones seguidas sin respuesta)").arg(keepAlives);
}

QString SshTexts::shellFailed(const QString& reason)
{
    return QStringLiteral("No se pudo abrir la terminal remota: %1").arg(SshReason::fromLibssh(reason));
}

QString SshTexts::sftpFailed(const QString& reason)
{
    return QStringLiteral("No se pudo abrir el canal SFTP: %1").arg(SshReason::fromLibssh(reason));
}

QString SshTexts::localFileUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("No se pudo leer el archivo local %1: %2").arg(path, reason);
}

QString SshTexts::localFileUnwritable(const QString& path, const QString& reason)
{
    return QStringLiteral("No se pudo escribir el archivo local %1: %2").arg(path, reason);
}

QString SshTexts::transferCancelled()
{
    return QStringLiteral("Transferencia cancelada");
}

QString SshTexts::copySourceGrew(const QString& path, quint64 size)
{
    return QStringLiteral("El archivo %1 creció mientras se copiaba (tenía %2 bytes al empezar); la copia se detuvo y "
                          "no se guardó")
        .arg(path)
        .arg(size);
}

QString SshTexts::copySourceShrank(const QString& path, quint64 size, quint64 ended)
{
    return QStringLiteral("El archivo %1 se acortó mientras se copiaba (tenía %2 bytes al empezar y terminó en %3); "
                          "la copia se detuvo y no se guardó")
        .arg(path)
        .arg(size)
        .arg(ended);
}

// Maps the SFTP status to a fixed reason and uses sessionError only for a status without a case of
// its own. The named cases ignore sessionError even when it has text, so detail that matters for
// one of them has to be added to that case.
QString SshTexts::sftpRequestFailed(const QString& what, const QString& path, int sftpStatus,
                                    const QString& sessionError)
{
    QString reason;
    switch (sftpStatus) {
    case SSH_FX_EOF:
        reason = QStringLiteral("fin de archivo inesperado");
        break;
    case SSH_FX_NO_SUCH_FILE:
        reason = QStringLiteral("no existe el archivo o la carpeta");
        break;
    case SSH_FX_PERMISSION_DENIED:
        reason = QStringLiteral("permiso denegado");
        break;
    case SSH_FX_FAILURE:
        // OpenSSH answers a plain failure for, among others, a folder that exists already.
        reason = QStringLiteral("el servidor rechazó la operación");
        break;
    case SSH_FX_BAD_MESSAGE:
        reason = QStringLiteral("mensaje incorrecto");
        break;
    // Both codes tell the user the same thing, that there is no connection to work with.
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        reason = QStringLiteral("sin conexión");
        break;
    case SSH_FX_OP_UNSUPPORTED:
        reason = QStringLiteral("operación no admitida por el servidor");
        break;
    case SSH_FX_FILE_ALREADY_EXISTS:
        reason = QStringLiteral("ya existe");
        break;
    case SSH_FX_INVALID_HANDLE:
        reason = QStringLiteral("identificador de archivo no válido");
        break;
    case SSH_FX_NO_MEDIA:
        reason = QStringLiteral("sin medio");
        break;
    case SSH_FX_WRITE_PROTECT:
        reason = QStringLiteral("protegido contra escritura");
        break;
    // Also reached by a status of SSH_FX_OK, where the request failed without an SFTP error code.
    // The session's message is then the best information available, and an empty one becomes a
    // generic text so that the sentence never ends at the colon.
    default:
        reason = sessionError.isEmpty() ? QStringLiteral("error desconocido") : sessionError;
        break;
    }
    return QStringLiteral("%1 %2: %3").arg(what, path, reason);
}

// Joins what the server accepts and what was tried into one sentence, then appends the notes. With
// accepted {"publickey"}, tried {"contraseña"} and no notes, the part after the address reads "el
// servidor acepta publickey; se probó: contraseña".
QString SshTexts::authenticationFailedWith(const QString& user, const QString& host, const QStringList& accepted,
                                           const QStringList& tried, const QStringList& notes)
{
    // An empty list gets a phrase of its own, since joining it would leave a sentence with nothing
    // after "acepta". The list of tried methods is handled the same way.
    const QString acceptedText = accepted.isEmpty()
                                     ? QStringLiteral("el servidor no indica qué métodos acepta")
                                     : QStringLiteral("el servidor acepta %1").arg(accepted.join(QStringLiteral(", ")));
    const QString triedText = tried.isEmpty()
                                  ? QStringLiteral("no se probó ningún método de los elegidos para este servidor")
                                  : QStringLiteral("se probó: %1").arg(tried.join(QStringLiteral(", ")));
    QString text = QStringLiteral("Autenticación fallida para %1@%2: %3; %4").arg(user, host, acceptedText, triedText);
    // The main sentence has no final full stop, so one is added only when notes follow. The notes
    // are joined by a space alone and must bring their own punctuation, as the key, agent and
    // passphrase texts below do. Appending them after the placeholders are filled keeps percent
    // signs in paths intact.
    if (!notes.isEmpty()) {
        text += QStringLiteral(". ") + notes.join(QLatin1Char(' '));
    }
    return text;
}

// The count is shown in brackets after the method, so 3 gives "clave del agente (3)". Like the
// other names of tried methods it is a list item, without capital or full stop.
QString SshTexts::triedAgentKeys(int count)
{
    return QStringLiteral("clave del agente (%1)").arg(count);
}

QString SshTexts::triedKeyFile()
{
    return QStringLiteral("archivo de clave");
}

QString SshTexts::triedCertificate()
{
    return QStringLiteral("certificado");
}

QString SshTexts::triedKeyboardInteractive()
{
    return QStringLiteral("keyboard-interactive");
}

QString SshTexts::triedPassword()
{
    return QStringLiteral("contraseña");
}

// The path fills %1 in both places, the description and the suggested chmod command. The mode is
// printed in base 8, padded with zeros to four digits: the integer 420 appears as 0644. It should
// hold only permission bits, because file type bits would lengthen the number.
QString SshTexts::keyFileTooOpen(const QString& path, int mode)
{
    return QStringLiteral("La clave privada %1 está DESPROTEGIDA: sus permisos %2 son demasiado abiertos. Una clave "
                          "privada no debe ser accesible para otros usuarios; se ha ignorado. Corríjalo con "
                          "«chmod 600 %1».")
        .arg(path)
        .arg(mode, 4, 8, QLatin1Char('0'));
}

// Ends in a full stop of its own, so the reason passed in should not have one. The same holds for
// agentUnusable and serverHungUp.
QString SshTexts::keyFileUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("No se pudo usar la clave %1: %2.").arg(path, reason);
}

QString SshTexts::keyNeedsPassphraseNoPrompt(const QString& path)
{
    return QStringLiteral("La clave %1 está cifrada y no hay a quién pedir su frase de paso: se ha omitido.").arg(path);
}

QString SshTexts::passphraseCancelled(const QString& path)
{
    return QStringLiteral("No se dio la frase de paso de la clave %1.").arg(path);
}

QString SshTexts::passphraseWrong(const QString& path, int attempts)
{
    return QStringLiteral("La frase de paso de la clave %1 no es correcta (%2 intentos).").arg(path).arg(attempts);
}

QString SshTexts::agentUnusable(const QString& socket, const QString& reason)
{
    return QStringLiteral("No se pudo usar el agente SSH en %1: %2.").arg(socket, reason);
}

QString SshTexts::agentHasNoKeys(const QString& socket)
{
    return QStringLiteral("El agente SSH en %1 no tiene claves.").arg(socket);
}

QString SshTexts::keyboardInteractiveCancelled()
{
    return QStringLiteral("No se respondieron las preguntas del servidor.");
}

QString SshTexts::noPasswordGiven()
{
    return QStringLiteral("No hay contraseña guardada para este servidor.");
}

QString SshTexts::serverHungUp(const QString& reason)
{
    return QStringLiteral("El servidor cortó la conexión: %1.").arg(reason);
}
