#include "AccountService.h"

#include "crypto/PasswordHasher.h"
#include "crypto/RandomText.h"
#include "crypto/ServerKey.h"
#include "http/ApiError.h"
#include "http/FieldCheck.h"
#include "Log.h"
#include "mail/Mailer.h"
#include "PasswordRules.h"
#include "store/Store.h"
#include "TimeText.h"

#include <algorithm>
#include <cctype>

namespace server {

namespace {

std::string codeMailBody(const std::string& code, std::int64_t ttlMs)
{
    const std::int64_t minutes = std::max<std::int64_t>(1, ttlMs / 60000);
    return "Hola,\n\nSu código de verificación de SSHDesk es: " + code + "\n\nEl código vence en " +
           std::to_string(minutes) + (minutes == 1 ? " minuto" : " minutos") +
           ". Si usted no pidió este código, ignore este mensaje.\n";
}

std::string secondsText(std::int64_t ms)
{
    const std::int64_t seconds = std::max<std::int64_t>(1, (ms + 999) / 1000);
    return std::to_string(seconds) + (seconds == 1 ? " segundo" : " segundos");
}

std::string minutesText(std::int64_t ms)
{
    const std::int64_t minutes = std::max<std::int64_t>(1, (ms + 59999) / 60000);
    return std::to_string(minutes) + (minutes == 1 ? " minuto" : " minutos");
}

// Runs a step that needs the password hasher; a saturated hasher is "try again", not an error.
template <typename Step> auto withHasher(Step step)
{
    try {
        return step();
    } catch (const HasherBusy&) {
        throw ApiError(503, "El servidor está ocupado, intente de nuevo en unos segundos");
    }
}

bool sixDigits(const std::string& code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

AccountService::AccountService(Store& store, const ServerKey& key, PasswordHasher& hasher, Mailer& mailer,
                               AccountSettings settings)
    : m_store(store), m_key(key), m_hasher(hasher), m_mailer(mailer), m_settings(settings)
{
}

std::string AccountService::normalisedCorreo(const std::string& correo)
{
    std::string text = FieldCheck::trimmed(correo);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool AccountService::plausibleCorreo(const std::string& correo)
{
    const auto at = correo.find('@');
    if (at == std::string::npos || at == 0 || correo.find('@', at + 1) != std::string::npos) {
        return false;
    }
    for (const unsigned char c : correo) {
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("<>()[]\\,;:\"").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    const std::string domain = correo.substr(at + 1);
    const auto dot = domain.rfind('.');
    return dot != std::string::npos && dot != 0 && dot + 2 <= domain.size() && domain.front() != '.' &&
           domain.find("..") == std::string::npos;
}

SessionPolicy AccountService::sessionPolicy() const
{
    return SessionPolicy{m_settings.tokenTtlMs, m_settings.sessionLifetimeMs, m_settings.renewGraceMs};
}

Session AccountService::openSession(const UserRecord& user)
{
    Session session{user, RandomText::sessionToken()};
    m_store.addSession(m_key.tokenHash(session.token), user.id, TimeText::nowMs(), sessionPolicy());
    return session;
}

void AccountService::mailCode(const UserRecord& user, const std::string& code)
{
    m_mailer.send(
        MailMessage{user.correo, "Código de verificación de SSHDesk", codeMailBody(code, m_settings.codeTtlMs)});
}

Session AccountService::registerAccount(const std::string& nombre, const std::string& correo,
                                        const std::string& password, const std::string& client)
{
    UserRecord user;
    user.nombre = FieldCheck::trimmed(nombre);
    user.correo = normalisedCorreo(correo);
    if (user.nombre.empty()) {
        throw ApiError(400, "El nombre es obligatorio");
    }
    if (!plausibleCorreo(user.correo)) {
        throw ApiError(400, "El correo no es válido");
    }
    if (const auto broken = PasswordRules::problem(password)) {
        throw ApiError(400, *broken);
    }
    // Before the password is hashed: a flood waits without costing the hasher anything.
    m_mailLimits.check(client, user.correo, TimeText::nowMs());
    m_mailLimits.requested(client, TimeText::nowMs());
    user.id = RandomText::recordId();
    user.passwordHash = withHasher([&] { return m_hasher.hash(password); });
    user.createdAtMs = TimeText::nowMs();

    const std::string code = RandomText::sixDigitCode();
    const PendingCode pending{m_key.codeHash(user.id, code), user.createdAtMs, user.createdAtMs + m_settings.codeTtlMs};
    if (!m_store.createUser(user, pending)) {
        throw ApiError(409, "El correo ya está registrado");
    }
    m_mailLimits.mailed(user.correo, user.createdAtMs);
    try {
        mailCode(user, code);
    } catch (const MailError& e) {
        // The account stands: the user can ask for a new code, and no cooldown holds that up.
        m_store.withdrawCode(user.id, pending.codeHash);
        Log::warn("verification mail for account " + user.id + " not sent: " + e.what());
    }
    Log::info("account " + user.id + " registered");
    return openSession(user);
}

void AccountService::throttleSignIn(const std::string& correo, const std::string& client)
{
    const std::int64_t now = TimeText::nowMs();
    const std::int64_t wait = std::max({m_pairFailures.waitMs(correo + '\n' + client, now),
                                        m_addressFailures.waitMs(client, now), m_accountFailures.waitMs(correo, now)});
    if (wait > 0) {
        throw ApiError(429, "Demasiados intentos de inicio de sesión, espere " + secondsText(wait));
    }
}

void AccountService::signInFailed(const std::string& correo, const std::string& client)
{
    const std::int64_t now = TimeText::nowMs();
    m_pairFailures.failed(correo + '\n' + client, now);
    m_addressFailures.failed(client, now);
    m_accountFailures.failed(correo, now);
}

Session AccountService::signIn(const std::string& correo, const std::string& password, const std::string& client)
{
    // Unknown addresses are counted like known ones, so the limits say nothing about which exist.
    const std::string key = normalisedCorreo(correo);
    throttleSignIn(key, client);
    const auto user = m_store.userByCorreo(key);
    const bool matches = withHasher([&] {
        if (!user) {
            m_hasher.verifyNothing(password);
            return false;
        }
        return m_hasher.verify(user->passwordHash, password);
    });
    if (!matches) {
        signInFailed(key, client);
        throw ApiError(400, "Correo o contraseña incorrectos");
    }
    // The address keeps its count: one's own account must not clear failures made on others.
    m_pairFailures.succeeded(key + '\n' + client);
    m_accountFailures.succeeded(key);
    if (!user->estado) {
        throw ApiError(403, "La cuenta está desactivada, hable con el administrador");
    }
    return openSession(*user);
}

Session AccountService::renew(const std::string& token)
{
    if (token.empty()) {
        throw ApiError(401, "No hay token en la petición");
    }
    Session session{{}, RandomText::sessionToken()};
    auto user = m_store.renewSession(m_key.tokenHash(token), m_key.tokenHash(session.token), TimeText::nowMs(),
                                     sessionPolicy());
    if (!user) {
        throw ApiError(401, "Token no válido");
    }
    session.user = std::move(*user);
    return session;
}

UserRecord AccountService::activeAccount(const std::string& correo)
{
    const auto user = m_store.userByCorreo(normalisedCorreo(correo));
    if (!user) {
        throw ApiError(404, "No existe una cuenta con ese correo");
    }
    if (!user->estado) {
        throw ApiError(403, "La cuenta está desactivada, hable con el administrador");
    }
    return *user;
}

Session AccountService::verify(const std::optional<std::string>& correo, const std::string& code,
                               const std::optional<UserRecord>& signedIn)
{
    if (!sixDigits(code)) {
        throw ApiError(400, "El código debe tener 6 dígitos");
    }
    UserRecord user;
    if (correo) {
        user = activeAccount(*correo);
    } else if (signedIn) {
        user = *signedIn;
    } else {
        throw ApiError(400, "El campo \"correo\" es obligatorio");
    }
    if (user.verificado) {
        throw ApiError(400, "La cuenta ya está verificada");
    }
    const CodeBudget budget{m_settings.maxCodeAttempts, m_settings.codeLockMs, m_settings.maxCodeLockMs};
    const CodeOutcome outcome = m_store.checkCode(user.id, m_key.codeHash(user.id, code), TimeText::nowMs(), budget);
    switch (outcome.check) {
    case CodeCheck::Verified:
        break;
    case CodeCheck::NoCode:
        throw ApiError(400, "No hay un código pendiente, solicite uno nuevo");
    case CodeCheck::Expired:
        throw ApiError(400, "El código ha vencido, solicite uno nuevo");
    case CodeCheck::TooManyAttempts:
        throw ApiError(429, "Demasiados intentos con códigos incorrectos, espere " + minutesText(outcome.waitMs) +
                                " antes de volver a intentarlo");
    case CodeCheck::WrongCode:
        throw ApiError(400, "El código no es correcto");
    }
    user.verificado = true;
    ++user.version;
    Log::info("account " + user.id + " verified");
    return openSession(user);
}

void AccountService::resend(const std::string& correo, const std::string& client)
{
    m_mailLimits.check(client, normalisedCorreo(correo), TimeText::nowMs());
    m_mailLimits.requested(client, TimeText::nowMs());
    const UserRecord user = activeAccount(correo);
    if (user.verificado) {
        throw ApiError(400, "La cuenta ya está verificada");
    }
    const std::string code = RandomText::sixDigitCode();
    const std::int64_t now = TimeText::nowMs();
    const PendingCode pending{m_key.codeHash(user.id, code), now, now + m_settings.codeTtlMs};
    if (const auto wait = m_store.issueCode(user.id, pending, m_settings.resendCooldownMs)) {
        const std::int64_t seconds = (*wait + 999) / 1000;
        throw ApiError(429, "Espere " + std::to_string(seconds) + " segundos antes de pedir otro código");
    }
    m_mailLimits.mailed(user.correo, now);
    try {
        mailCode(user, code);
    } catch (const MailError& e) {
        m_store.withdrawCode(user.id, pending.codeHash);
        Log::warn("verification mail for account " + user.id + " not sent: " + e.what());
        throw ApiError(502, "No se pudo enviar el correo, intente más tarde");
    }
}

std::optional<UserRecord> AccountService::userForToken(const std::string& token)
{
    if (token.empty()) {
        return std::nullopt;
    }
    return m_store.userForSession(m_key.tokenHash(token), TimeText::nowMs(), sessionPolicy());
}

} // namespace server
