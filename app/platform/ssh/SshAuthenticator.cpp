/*
 * Signs a connected session in by trying the configured methods in a fixed order: agent keys, key
 * file, keyboard-interactive, password. authenticate() runs the rounds, and each method reports
 * Success, Partial or Denied, mostly through outcomeOf(), which turns libssh codes into these.
 * Denied moves on to the next method, while Partial fetches the server's new list and goes on from
 * there. Along the way m_tried and m_notes collect what was offered and why something was not
 * used, and fail() puts both into the final error. Cancelling and handshake trouble leave by
 * exceptions of their own kinds.
 */
#include "platform/ssh/SshAuthenticator.h"

#include "platform/ssh/AgentKeys.h"
#include "platform/ssh/KeyFile.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshLog.h"
#include "platform/ssh/SshTexts.h"

#include <QFile>

#include <cstring>

namespace {

// Turns libssh's bit mask into protocol names for the log and the error text. The order is that of
// the tests below, and a mask of 0 gives an empty list.
QStringList methodNames(int methods)
{
    QStringList names;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY)
        names << QStringLiteral("publickey");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        names << QStringLiteral("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        names << QStringLiteral("password");
    if (methods & SSH_AUTH_METHOD_HOSTBASED)
        names << QStringLiteral("hostbased");
    if (methods & SSH_AUTH_METHOD_GSSAPI_MIC)
        names << QStringLiteral("gssapi-with-mic");
    return names;
}

QString fingerprintOf(ssh_key key)
{
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return QStringLiteral("?");
    // Takes ownership before the next call, so the hash is released on both ways out.
    HashPtr owned(hash);
    LibsshCharPtr text(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length));
    return text ? QString::fromLatin1(text.get()) : QStringLiteral("?");
}

QString describe(ssh_key key)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key))),
                                       fingerprintOf(key));
}

// Secrets do not linger in freed memory longer than needed.
void wipe(QByteArray& secret)
{
    // data() detaches a shared QByteArray, so the zeros reach the original bytes only when nothing
    // else shares the buffer.
    if (!secret.isEmpty())
        std::memset(secret.data(), 0, size_t(secret.size()));
    secret.clear();
}

} // namespace

SshAuthenticator::SshAuthenticator(ssh_session session, const SshConnectionParams& params, Questions questions)
    : m_session(session), m_params(params), m_questions(std::move(questions))
{
}

// Returns when signed in and throws otherwise. For a server that wants a key and then a password,
// round 0 runs publicKey() and gets Partial, the new list holds only password, and round 1
// therefore skips the key branch and runs password().
void SshAuthenticator::authenticate()
{
    const SshAuthConfig& auth = m_params.auth;
    // With the password as the only method there is nothing to choose, so the "none" request and
    // the method list are skipped.
    if (auth.password && !auth.publicKey && !auth.keyboardInteractive) {
        passwordOnly();
        return;
    }
    // "none" tells which methods the server accepts (and OpenSSH does not count it as an attempt).
    const int none = ssh_userauth_none(m_session, nullptr);
    // Some servers let the user in without any credential.
    if (none == SSH_AUTH_SUCCESS)
        return;
    // No credential has been offered yet, so this is reported as a handshake failure and not as a
    // refused sign-in.
    if (none == SSH_AUTH_ERROR)
        failHandshake();

    bool keyboardInteractiveDone = false;
    bool passwordDone = false;
    // libssh only knows this list after the "none" request above has been answered.
    m_serverMethods = ssh_userauth_list(m_session, nullptr);
    qCInfo(lcSsh).noquote() << "sign-in to" << m_params.host << "- server accepts"
                            << methodNames(m_serverMethods).join(QLatin1Char(','));
    // Each round ends a method or moves on after partial success; a server that kept answering
    // "partial" for ever would not get more rounds than this.
    for (int round = 0; round < 16; ++round) {
        checkAborted();
        // The agent and the key file count separately: after a Partial from the agent, the key
        // file is still left for a later round.
        const bool keysLeft = (auth.useAgent && !m_agentTried) || (!auth.keyFile.isEmpty() && !m_keyFileTried);
        Outcome outcome;
        if (auth.publicKey && (m_serverMethods & SSH_AUTH_METHOD_PUBLICKEY) && keysLeft) {
            outcome = publicKey();
        } else if (auth.keyboardInteractive && (m_serverMethods & SSH_AUTH_METHOD_INTERACTIVE) &&
                   !keyboardInteractiveDone) {
            outcome = keyboardInteractive();
            // Only a refusal retires the method; without this flag the next round would pick it
            // again and never reach the password.
            keyboardInteractiveDone = outcome == Outcome::Denied;
        } else if (auth.password && (m_serverMethods & SSH_AUTH_METHOD_PASSWORD) && !passwordDone) {
            outcome = password();
            passwordDone = outcome == Outcome::Denied;
        } else {
            // Nothing that is both configured and accepted by the server is left to try, so
            // control falls to fail() below.
            break;
        }
        if (outcome == Outcome::Success)
            return;
        m_serverMethods = ssh_userauth_list(m_session, nullptr);
        if (outcome == Outcome::Partial) {
            // The server wants one more method (AuthenticationMethods a,b); any may be asked again.
            qCInfo(lcSsh).noquote() << "partial success; server now asks for"
                                    << methodNames(m_serverMethods).join(QLatin1Char(','));
            // The flags for the agent and the key file stay set, so neither is offered twice, even
            // after a partial success.
            keyboardInteractiveDone = false;
            passwordDone = false;
        }
    }
    fail();
}

// Makes a single attempt. Partial success also ends in the authentication error, since no other
// method is configured to follow it.
void SshAuthenticator::passwordOnly()
{
    const int rc = ssh_userauth_password(m_session, nullptr, m_params.password.toUtf8().constData());
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        failHandshake();
    throw SshError(SshTexts::authenticationFailed(m_params.user, m_params.host), SshError::Kind::Authentication);
}

// The key file gets its turn in the same round only when the agent was denied. Success or Partial
// returns at once, because after Partial the server's list must be read again before anything else
// is offered.
SshAuthenticator::Outcome SshAuthenticator::publicKey()
{
    if (m_params.auth.useAgent && !m_agentTried) {
        const Outcome outcome = agentKeys();
        if (outcome != Outcome::Denied)
            return outcome;
    }
    if (!m_params.auth.keyFile.isEmpty() && !m_keyFileTried)
        return keyFile();
    return Outcome::Denied;
}

SshAuthenticator::Outcome SshAuthenticator::agentKeys()
{
    // Set before the first early return, so an unusable agent also counts as tried and the rounds
    // cannot come back to it.
    m_agentTried = true;
    const QString socket = AgentKeys::socketFor(m_params.auth.agentSocket);
    if (socket.isEmpty()) {
        qCInfo(lcSsh) << "no agent to ask (SSH_AUTH_SOCK unset)";
        return Outcome::Denied;
    }
    QString problem;
    // Kept in a member because keyFile() later compares its own key with these.
    m_agentKeys = AgentKeys::list(socket, &problem);
    if (m_agentKeys.empty()) {
        qCInfo(lcSsh).noquote() << "agent at" << socket << "unusable or empty:" << problem;
        // Worth a word when the agent is all the host has, or was named on purpose.
        if (!m_params.auth.agentSocket.isEmpty() || m_params.auth.keyFile.isEmpty())
            m_notes << (problem.isEmpty() ? SshTexts::agentHasNoKeys(socket)
                                          : SshTexts::agentUnusable(socket, problem));
        return Outcome::Denied;
    }
    for (const KeyPtr& key : m_agentKeys)
        qCInfo(lcSsh).noquote() << "agent key" << describe(key.get());
    const QByteArray path = QFile::encodeName(socket);
    if (ssh_options_set(m_session, SSH_OPTIONS_IDENTITY_AGENT, path.constData()) < 0) {
        m_notes << SshTexts::agentUnusable(socket, QString::fromUtf8(ssh_get_error(m_session)));
        return Outcome::Denied;
    }
    m_tried << SshTexts::triedAgentKeys(int(m_agentKeys.size()));
    // One call covers the whole agent: libssh goes through its keys itself.
    return outcomeOf(ssh_userauth_agent(m_session, nullptr), "agent keys");
}

// Takes one of two ways. With a public part at hand, the server is queried before the private key
// is opened; without one, the private key has to be opened first to learn which key it is, so a
// passphrase may be asked for a key the server then refuses.
SshAuthenticator::Outcome SshAuthenticator::keyFile()
{
    m_keyFileTried = true;
    const KeyFile file(m_params.auth.keyFile);
    const QString refusal = file.refusal();
    if (!refusal.isEmpty()) {
        qCWarning(lcSsh).noquote() << "key file" << file.path() << "not used:" << refusal;
        m_notes << refusal;
        return Outcome::Denied;
    }
    // Compares public halves only, as the agent does not hand out private ones. Offering the same
    // key again would spend another of the server's limited attempts. If the agent was not used,
    // the list is empty and nothing matches.
    const auto offeredByAgent = [this](ssh_key key) {
        for (const KeyPtr& agentKey : m_agentKeys) {
            if (ssh_key_cmp(agentKey.get(), key, SSH_KEY_CMP_PUBLIC) == 0)
                return true;
        }
        return false;
    };
    const QString tried = file.hasCertificate() ? SshTexts::triedCertificate() : SshTexts::triedKeyFile();
    // With the public half beside the key, the server is asked first: a key it would refuse needs
    // no passphrase.
    if (KeyPtr offered = file.publicPart()) {
        if (offeredByAgent(offered.get())) {
            qCInfo(lcSsh).noquote() << "key file" << file.path() << "already offered by the agent";
            return Outcome::Denied;
        }
        qCInfo(lcSsh).noquote() << "offering key file" << file.path() << describe(offered.get());
        m_tried << tried;
        // Success here only means the server would take this key. Nothing is signed yet, so the
        // sign-in is not complete until ssh_userauth_publickey() below.
        const Outcome query = outcomeOf(ssh_userauth_try_publickey(m_session, nullptr, offered.get()), "key query");
        if (query != Outcome::Success)
            return query;
        KeyPtr key = openKeyFile();
        if (!key)
            return Outcome::Denied;
        return outcomeOf(ssh_userauth_publickey(m_session, nullptr, key.get()), "key file");
    }
    KeyPtr key = openKeyFile();
    if (!key)
        return Outcome::Denied;
    if (offeredByAgent(key.get())) {
        qCInfo(lcSsh).noquote() << "key file" << file.path() << "already offered by the agent";
        return Outcome::Denied;
    }
    qCInfo(lcSsh).noquote() << "signing in with key file" << file.path() << describe(key.get());
    m_tried << tried;
    return outcomeOf(ssh_userauth_publickey(m_session, nullptr, key.get()), "key file");
}

// Returns null when the key cannot be had, and each such path adds its reason to m_notes first, so
// callers just answer Denied. The first open without a passphrase finds out whether one is needed
// at all.
KeyPtr SshAuthenticator::openKeyFile()
{
    const KeyFile file(m_params.auth.keyFile);
    KeyFile::Opened opened = file.open(nullptr);
    if (opened.key)
        return std::move(opened.key);
    if (!opened.needsPassphrase) {
        m_notes << opened.problem;
        return nullptr;
    }
    if (!m_params.authPrompt) {
        qCInfo(lcSsh).noquote() << "key file" << file.path() << "is encrypted and nobody can be asked";
        m_notes << SshTexts::keyNeedsPassphraseNoPrompt(file.path());
        return nullptr;
    }
    for (int attempt = 0; attempt < kPassphraseAttempts; ++attempt) {
        const PassphraseRequest request{m_params.host, m_params.port, m_params.auth.hostId, file.path(), attempt};
        qCInfo(lcSsh).noquote() << "asking for the passphrase of" << file.path() << "attempt" << attempt;
        const PassphraseAnswer answer = m_questions.passphrase(request);
        // The question can stay open for long. Checking here, before the answer is looked at,
        // makes an abort meanwhile end as a cancellation and not as a declined passphrase.
        checkAborted();
        if (!answer.given) {
            m_notes << SshTexts::passphraseCancelled(file.path());
            return nullptr;
        }
        QByteArray passphrase = answer.passphrase.toUtf8();
        opened = file.open(&passphrase);
        wipe(passphrase);
        if (opened.key) {
            // Reported only after the key has really opened, so a mistyped passphrase is not
            // passed on as one that worked.
            m_questions.passphraseWorked(request, answer.passphrase, answer.keep);
            return std::move(opened.key);
        }
        // A problem text means a failure that another passphrase would not cure, so asking stops.
        // No key and no text is taken as a wrong passphrase and leads to the next attempt.
        if (!opened.problem.isEmpty()) {
            m_notes << opened.problem;
            return nullptr;
        }
        qCInfo(lcSsh).noquote() << "passphrase of" << file.path() << "did not open it";
        // The first answer may have come from what the prompt keeps; it is out of date.
        if (attempt == 0)
            m_questions.passphraseFailed(request);
    }
    m_notes << SshTexts::passphraseWrong(file.path(), kPassphraseAttempts);
    return nullptr;
}

// Each SSH_AUTH_INFO is a round of prompts from the server. The answers are stored in the session,
// and the next ssh_userauth_kbdint() call sends them; it may bring another round, so the loop runs
// until some other code arrives.
SshAuthenticator::Outcome SshAuthenticator::keyboardInteractive()
{
    // This method can run again after a partial success, but the error text should name it once.
    if (!m_tried.contains(SshTexts::triedKeyboardInteractive()))
        m_tried << SshTexts::triedKeyboardInteractive();
    int rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
    while (rc == SSH_AUTH_INFO) {
        const int count = ssh_userauth_kbdint_getnprompts(m_session);
        qCInfo(lcSsh) << "keyboard-interactive round with" << count << "prompts";
        // A round without prompts (PAM telling something, or asking nothing) is answered with
        // nothing, as ssh does, without bothering the user.
        if (count > 0) {
            KeyboardInteractiveRequest request{m_params.host,
                                               m_params.port,
                                               m_params.user,
                                               QString::fromUtf8(ssh_userauth_kbdint_getname(m_session)),
                                               QString::fromUtf8(ssh_userauth_kbdint_getinstruction(m_session)),
                                               {}};
            for (int i = 0; i < count; ++i) {
                char echo = 0;
                const char* text = ssh_userauth_kbdint_getprompt(m_session, unsigned(i), &echo);
                request.prompts.append({QString::fromUtf8(text ? text : ""), echo != 0});
            }
            // Without a prompt to ask, the default answer holds no replies and fails the check
            // below, as count is above 0 here.
            const KeyboardInteractiveAnswer answer =
                m_params.authPrompt ? m_questions.keyboardInteractive(request) : KeyboardInteractiveAnswer{};
            checkAborted();
            // The count must match exactly, because the loop below reads one answer for each
            // prompt by index.
            if (!answer.given || answer.answers.size() != count) {
                m_notes << SshTexts::keyboardInteractiveCancelled();
                return Outcome::Denied;
            }
            for (int i = 0; i < count; ++i) {
                QByteArray text = answer.answers.at(i).toUtf8();
                const int set = ssh_userauth_kbdint_setanswer(m_session, unsigned(i), text.constData());
                wipe(text);
                if (set < 0)
                    failHandshake();
            }
        }
        rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
    }
    return outcomeOf(rc, "keyboard-interactive");
}

SshAuthenticator::Outcome SshAuthenticator::password()
{
    // An empty password is not sent from here, which spares an attempt at the server. Denied then
    // retires the method in authenticate().
    if (m_params.password.isEmpty()) {
        m_notes << SshTexts::noPasswordGiven();
        return Outcome::Denied;
    }
    m_tried << SshTexts::triedPassword();
    QByteArray password = m_params.password.toUtf8();
    const int rc = ssh_userauth_password(m_session, nullptr, password.constData());
    wipe(password);
    return outcomeOf(rc, "password");
}

// Translates a libssh result. The abort check comes first, so a call that failed because the user
// cancelled throws the cancellation and is not noted as a refusal.
SshAuthenticator::Outcome SshAuthenticator::outcomeOf(int rc, const char* what)
{
    checkAborted();
    switch (rc) {
    case SSH_AUTH_SUCCESS:
        qCInfo(lcSsh) << what << "accepted";
        return Outcome::Success;
    case SSH_AUTH_PARTIAL:
        qCInfo(lcSsh) << what << "accepted, more needed";
        return Outcome::Partial;
    case SSH_AUTH_DENIED:
        qCInfo(lcSsh) << what << "refused";
        return Outcome::Denied;
    default:
        break;
    }
    // An error of the agent or of a key leaves the session usable; one of the session does not.
    const QString error = QString::fromUtf8(ssh_get_error(m_session));
    qCInfo(lcSsh).noquote() << what << "failed:" << error;
    // Still connected means later methods can be tried, so the error is only noted and counts as
    // Denied.
    if (ssh_is_connected(m_session)) {
        m_notes << error;
        return Outcome::Denied;
    }
    // The server hung up, typically for too many attempts: say what was tried all the same.
    m_notes << error;
    // Throws, which is why no return follows.
    fail();
}

void SshAuthenticator::checkAborted() const
{
    // The callback is optional; without one nothing counts as aborted.
    if (m_questions.aborted && m_questions.aborted())
        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
}

// For trouble with the session itself, as opposed to refused credentials: the error kind differs
// from that of fail(), so callers can tell them apart.
void SshAuthenticator::failHandshake() const
{
    throw SshError(SshTexts::handshakeFailed(m_params.host, m_params.port, QString::fromUtf8(ssh_get_error(m_session))),
                   SshError::Kind::Handshake);
}

// Uses the server's list as last read, so after a partial success the text names the methods still
// asked for, not those of the start.
void SshAuthenticator::fail() const
{
    throw SshError(SshTexts::authenticationFailedWith(m_params.user, m_params.host, methodNames(m_serverMethods),
                                                      m_tried, m_notes),
                   SshError::Kind::Authentication);
}
