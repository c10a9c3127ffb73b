/*
 * Takes accounts through registration, mailed verification codes, sign-in, session renewal and
 * sign-out, and keeps their wrapped vault keys. Input is normalised and rate limits are consulted
 * before costly work; refusals leave as ServiceRefusal with a text for the user. The store
 * receives hashes of tokens and codes, while the plain token goes back to the caller and the plain
 * code into the mail. Renewal, sign-out, new codes and code checks lock the account row before
 * they decide, and an early return or throw leaves their transaction uncommitted.
 */
#include "AccountService.h"

#include "CodeBudget.h"
#include "crypto/PasswordHasher.h"
#include "crypto/RandomText.h"
#include "crypto/ServerKey.h"
#include "Log.h"
#include "mail/Mailer.h"
#include "PasswordRules.h"
#include "ServiceRefusal.h"
#include "store/Store.h"
#include "TrimmedText.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace server {

namespace {

// Rounds down so that the mail does not promise more time than the code has, with 1 as the floor:
// 90000 ms reads as 1 minute, 600000 ms as 10, and 30000 ms still as 1.
std::string codeMailBody(const std::string& code, std::int64_t ttlMs)
{
    const std::int64_t minutes = std::max<std::int64_t>(1, ttlMs / 60000);
    return "Hola,\n\nSu código de verificación de SSHDesk es: " + code + "\n\nEl código vence en " +
           std::to_string(minutes) + (minutes == 1 ? " minuto" : " minutos") +
           ". Si usted no pidió este código, ignore este mensaje.\n";
}

// Rounds up, so a user who waits as told does not come back too early: 1001 ms becomes 2 seconds,
// and 0 is shown as 1.
std::string secondsText(std::int64_t ms)
{
    const std::int64_t seconds = std::max<std::int64_t>(1, (ms + 999) / 1000);
    return std::to_string(seconds) + (seconds == 1 ? " segundo" : " segundos");
}

// Rounds up like secondsText: 60001 ms becomes 2 minutes.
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
        throw ServiceRefusal(RefusalKind::Busy, "El servidor está ocupado, intente de nuevo en unos segundos");
    }
}

// sodium_memcmp takes the same time wherever the bytes differ, so timing does not tell how much of
// a hash matched. It needs equal lengths, hence the size test first.
bool sameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Compares with the ASCII digits directly, so neither the locale nor a negative char plays a part.
bool sixDigits(const std::string& code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

AccountService::AccountService(Store& store, const ServerKey& key, PasswordHasher& hasher, Mailer& mailer,
                               AccountSettings settings, const Clock& clock)
    : m_store(store), m_key(key), m_hasher(hasher), m_mailer(mailer), m_settings(settings), m_clock(clock)
{
}

std::string AccountService::normalisedCorreo(const std::string& correo)
{
    std::string text = TrimmedText::of(correo);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A check of form only: one @ with something before it, printable ASCII without list or quoting
// characters, and a domain with a dot inside. It does not show that the mailbox exists.
bool AccountService::plausibleCorreo(const std::string& correo)
{
    const auto at = correo.find('@');
    if (at == std::string::npos || at == 0 || correo.find('@', at + 1) != std::string::npos) {
        return false;
    }
    for (const unsigned char c : correo) {
        // Bytes up to 0x20 include space and line breaks, and those from 0x7f up include every
        // non-ASCII byte.
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("<>()[]\\,;:\"").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    const std::string domain = correo.substr(at + 1);
    const auto dot = domain.rfind('.');
    // dot + 2 <= size asks for at least one character after the last dot: "a.b" has dot 1 and size
    // 3 and passes, "a." has size 2 and fails.
    return dot != std::string::npos && dot != 0 && dot + 2 <= domain.size() && domain.front() != '.' &&
           domain.find("..") == std::string::npos;
}

// Both time limits are exclusive. With a sign-in at 1000 and a lifetime of 500, the session is
// live at 1499 and over at 1500, whatever its expiry says.
bool AccountService::live(const SessionRecord& session, std::int64_t nowMs) const
{
    // However often it was renewed, a session ends its lifetime after the sign-in; a switched-off
    // account has none.
    return session.expiresAtMs > nowMs && session.signedInAtMs > nowMs - m_settings.sessionLifetimeMs &&
           session.user.estado;
}

std::optional<SessionRecord> AccountService::sessionUnderLock(StoreTransaction& transaction,
                                                              const std::string& tokenHash)
{
    // This first read only tells which account to lock; its other values may be out of date by the
    // time the lock is granted and must not be used for a decision.
    const auto seen = transaction.session(tokenHash);
    if (!seen) {
        return std::nullopt;
    }
    // Renewals and sign-outs of one account take turns, and each reads the session again once it
    // holds the lock: a renewal racing a sign-out on another instance then either finds the line
    // gone, or made its token before the sign-out deletes the line with it.
    transaction.lockAccount(seen->userId);
    return transaction.session(tokenHash);
}

// Checks nothing about the account, so callers decide first whether it may have a session. The
// plain token exists only in the returned Session; the store gets its hash.
Session AccountService::openSession(const UserRecord& user)
{
    Session session{user, RandomText::sessionToken()};
    const std::int64_t now = m_clock.nowMs();
    const auto transaction = m_store.begin();
    // Expired sessions of every account go whenever one is made: the table stays small without a
    // sweeper, on any instance.
    transaction->deleteExpiredSessions(now);
    // The second now is the sign-in time and starts a new line of sessions. The empty last field
    // is the user, which is not part of the stored row.
    transaction->insertSession(SessionRecord{m_key.tokenHash(session.token),
                                             user.id,
                                             now + std::min(m_settings.tokenTtlMs, m_settings.sessionLifetimeMs),
                                             now,
                                             {}});
    transaction->commit();
    return session;
}

void AccountService::mailCode(const UserRecord& user, const std::string& code)
{
    m_mailer.send(
        MailMessage{user.correo, "Código de verificación de SSHDesk", codeMailBody(code, m_settings.codeTtlMs)});
}

// The cheap checks come first, then the mail limits, the hash, the insert and the mail. The new
// account gets a session although it is not verified yet; renew limits how long such a session can
// be carried on.
Session AccountService::registerAccount(const std::string& nombre, const std::string& correo,
                                        const std::string& password, const std::string& client)
{
    UserRecord user;
    user.nombre = TrimmedText::of(nombre);
    user.correo = normalisedCorreo(correo);
    if (user.nombre.empty()) {
        throw ServiceRefusal(RefusalKind::Invalid, "El nombre es obligatorio");
    }
    if (!plausibleCorreo(user.correo)) {
        throw ServiceRefusal(RefusalKind::Invalid, "El correo no es válido");
    }
    if (const auto broken = PasswordRules::problem(password)) {
        throw ServiceRefusal(RefusalKind::Invalid, *broken);
    }
    // Before the password is hashed: a flood waits without costing the hasher anything.
    m_mailLimits.check(client, user.correo, m_clock.nowMs());
    // Counted before the outcome is known, so attempts that end in a conflict use up the client's
    // allowance too.
    m_mailLimits.requested(client, m_clock.nowMs());
    user.id = RandomText::recordId();
    user.passwordHash = withHasher([&] { return m_hasher.hash(password); });
    user.createdAtMs = m_clock.nowMs();

    const std::string code = RandomText::sixDigitCode();
    // The account id goes into the hash, which ties the code to this account; checkCode is given a
    // hash made the same way.
    const PendingCode pending{m_key.codeHash(user.id, code), user.createdAtMs, user.createdAtMs + m_settings.codeTtlMs};
    if (!m_store.createUser(user, pending)) {
        throw ServiceRefusal(RefusalKind::Conflict, "El correo ya está registrado");
    }
    // Counts against the address only once the account and its code are stored.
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

// Takes the longest of three waits: this address from this client, this client on any address, and
// this address from any client. Waits of 0, 4000 and 1500 ms refuse the sign-in for 4 seconds.
// Nothing is counted here; signInFailed does that.
void AccountService::throttleSignIn(const std::string& correo, const std::string& client)
{
    const std::int64_t now = m_clock.nowMs();
    const std::int64_t wait = std::max({m_pairFailures.waitMs(correo + '\n' + client, now),
                                        m_addressFailures.waitMs(client, now), m_accountFailures.waitMs(correo, now)});
    if (wait > 0) {
        throw ServiceRefusal(RefusalKind::TooMany,
                             "Demasiados intentos de inicio de sesión, espere " + secondsText(wait));
    }
}

// The keys must be built exactly as in throttleSignIn, or failures would be counted where nobody
// looks.
void AccountService::signInFailed(const std::string& correo, const std::string& client)
{
    const std::int64_t now = m_clock.nowMs();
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
            // An unknown address goes through the hasher as well, so a missing account does not
            // show as a reply that skipped that work.
            m_hasher.verifyNothing(password);
            return false;
        }
        return m_hasher.verify(user->passwordHash, password);
    });
    // From here on a match also means that user is set, since the branch without a user returns
    // false. Both kinds of failure get the same text.
    if (!matches) {
        signInFailed(key, client);
        throw ServiceRefusal(RefusalKind::Invalid, "Correo o contraseña incorrectos");
    }
    // The address keeps its count: one's own account must not clear failures made on others.
    m_pairFailures.succeeded(key + '\n' + client);
    m_accountFailures.succeeded(key);
    // Asked only after the password matched, so a wrong password gets the same answer whether or
    // not the account is switched off.
    if (!user->estado) {
        throw ServiceRefusal(RefusalKind::Forbidden, "La cuenta está desactivada, hable con el administrador");
    }
    if (!user->verificado) {
        // The client asks for the code next; a token would only let the code wait for ever.
        return Session{*user, {}};
    }
    return openSession(*user);
}

// Swaps a live token for a new one in a single transaction, so the new session and the shortened
// old one appear together or not at all.
Session AccountService::renew(const std::string& token)
{
    if (token.empty()) {
        throw ServiceRefusal(RefusalKind::Unauthenticated, "No hay token en la petición");
    }
    const std::int64_t now = m_clock.nowMs();
    const std::string oldHash = m_key.tokenHash(token);
    const auto transaction = m_store.begin();
    const auto old = sessionUnderLock(*transaction, oldHash);
    // An unverified account may renew only for unverifiedRenewalMs after its sign-in; a verified
    // one as long as the session is live.
    const bool renewable =
        old && live(*old, now) && (old->user.verificado || now - old->signedInAtMs < m_settings.unverifiedRenewalMs);
    if (!renewable) {
        throw ServiceRefusal(RefusalKind::Unauthenticated, "Token no válido");
    }
    Session session{old->user, RandomText::sessionToken()};
    transaction->deleteExpiredSessions(now);
    // The new token keeps the time of the sign-in it descends from.
    transaction->insertSession(
        SessionRecord{m_key.tokenHash(session.token),
                      old->userId,
                      std::min(now + m_settings.tokenTtlMs, old->signedInAtMs + m_settings.sessionLifetimeMs),
                      old->signedInAtMs,
                      {}});
    // The old token keeps working for a short grace, so requests already under way with it do not
    // fail. Renewing from it again cannot stretch that grace, because endSessionBy only moves the
    // end earlier.
    transaction->endSessionBy(oldHash, now + m_settings.renewGraceMs);
    transaction->commit();
    return session;
}

std::optional<std::string> AccountService::vaultOf(const std::string& userId)
{
    return m_store.vaultOf(userId);
}

// Returns the key the store holds for the account, which may differ from the one passed in, so
// callers must go on with the returned value.
std::string AccountService::keepVault(const UserRecord& user, const std::string& wrapped)
{
    if (wrapped.empty()) {
        throw ServiceRefusal(RefusalKind::Invalid, "Falta la llave del almacén");
    }
    std::string kept = m_store.keepVault(user.id, wrapped);
    // Another instance may have written the account's key while this statement waited for it.
    if (kept.empty()) {
        // A new statement can see the row the other instance has committed by now. If there is
        // still none, the result is an empty string.
        kept = m_store.vaultOf(user.id).value_or(std::string());
    }
    return kept;
}

void AccountService::signOut(const std::string& token)
{
    if (token.empty()) {
        throw ServiceRefusal(RefusalKind::Unauthenticated, "No hay token en la petición");
    }
    const auto transaction = m_store.begin();
    const auto session = sessionUnderLock(*transaction, m_key.tokenHash(token));
    // An expired token is refused like an unknown one, and nothing is deleted.
    if (!session || !live(*session, m_clock.nowMs())) {
        throw ServiceRefusal(RefusalKind::Unauthenticated, "Token no válido");
    }
    // The tokens it replaced are still in their grace: they go too, or one of them could be
    // renewed into a session the user thinks ended.
    transaction->deleteSessionLine(session->userId, session->signedInAtMs);
    transaction->commit();
    Log::info("account " + session->userId + " signed out");
}

// Shared by verify and resend, which can be called without a session. It tells a missing account
// from a switched-off one.
UserRecord AccountService::activeAccount(const std::string& correo)
{
    const auto user = m_store.userByCorreo(normalisedCorreo(correo));
    if (!user) {
        throw ServiceRefusal(RefusalKind::NotFound, "No existe una cuenta con ese correo");
    }
    if (!user->estado) {
        throw ServiceRefusal(RefusalKind::Forbidden, "La cuenta está desactivada, hable con el administrador");
    }
    return *user;
}

// A given correo wins over the signed-in user, who is used only when no address was sent. Success
// opens a new session, so the caller receives a fresh token.
Session AccountService::verify(const std::optional<std::string>& correo, const std::string& code,
                               const std::optional<UserRecord>& signedIn)
{
    if (!sixDigits(code)) {
        throw ServiceRefusal(RefusalKind::Invalid, "El código debe tener 6 dígitos");
    }
    UserRecord user;
    if (correo) {
        user = activeAccount(*correo);
    } else if (signedIn) {
        user = *signedIn;
    } else {
        throw ServiceRefusal(RefusalKind::Invalid, "El campo \"correo\" es obligatorio");
    }
    if (user.verificado) {
        throw ServiceRefusal(RefusalKind::Invalid, "La cuenta ya está verificada");
    }
    const CodeOutcome outcome = checkCode(user.id, m_key.codeHash(user.id, code));
    // Every outcome but Verified throws, so the lines after the switch run only for an account
    // that has just been verified.
    switch (outcome.check) {
    case CodeCheck::Verified:
        break;
    case CodeCheck::NoCode:
        throw ServiceRefusal(RefusalKind::Invalid, "No hay un código pendiente, solicite uno nuevo");
    case CodeCheck::Expired:
        throw ServiceRefusal(RefusalKind::Invalid, "El código ha vencido, solicite uno nuevo");
    case CodeCheck::TooManyAttempts:
        throw ServiceRefusal(RefusalKind::TooMany, "Demasiados intentos con códigos incorrectos, espere " +
                                                       minutesText(outcome.waitMs) + " antes de volver a intentarlo");
    case CodeCheck::WrongCode:
        throw ServiceRefusal(RefusalKind::Invalid, "El código no es correcto");
    }
    // Brings the local copy in line with what markVerified wrote, sparing another read before the
    // user is returned.
    user.verificado = true;
    ++user.version;
    Log::info("account " + user.id + " verified");
    return openSession(user);
}

void AccountService::resend(const std::string& correo, const std::string& client)
{
    // The limits run before the account lookup, so asking about unknown addresses uses up the
    // client's allowance too.
    m_mailLimits.check(client, normalisedCorreo(correo), m_clock.nowMs());
    m_mailLimits.requested(client, m_clock.nowMs());
    const UserRecord user = activeAccount(correo);
    if (user.verificado) {
        throw ServiceRefusal(RefusalKind::Invalid, "La cuenta ya está verificada");
    }
    const std::string code = RandomText::sixDigitCode();
    const std::int64_t now = m_clock.nowMs();
    const PendingCode pending{m_key.codeHash(user.id, code), now, now + m_settings.codeTtlMs};
    // A value means that no code was stored and is the time left to wait; an empty result means
    // the new code is in place.
    if (const auto wait = issueCode(user.id, pending)) {
        const std::int64_t seconds = (*wait + 999) / 1000;
        throw ServiceRefusal(RefusalKind::TooMany,
                             "Espere " + std::to_string(seconds) + " segundos antes de pedir otro código");
    }
    m_mailLimits.mailed(user.correo, now);
    try {
        mailCode(user, code);
    } catch (const MailError& e) {
        // The cooldown is measured from the stored code, so taking back the one that was not
        // mailed lets the user ask again without that wait.
        m_store.withdrawCode(user.id, pending.codeHash);
        Log::warn("verification mail for account " + user.id + " not sent: " + e.what());
        throw ServiceRefusal(RefusalKind::MailFailed, "No se pudo enviar el correo, intente más tarde");
    }
}

// Takes no lock and changes nothing. An empty, unknown or expired token and a switched-off account
// all give the same empty result.
std::optional<UserRecord> AccountService::userForToken(const std::string& token)
{
    if (token.empty()) {
        return std::nullopt;
    }
    auto session = m_store.session(m_key.tokenHash(token));
    if (!session || !live(*session, m_clock.nowMs())) {
        return std::nullopt;
    }
    return std::move(session->user);
}

std::optional<std::int64_t> AccountService::issueCode(const std::string& userId, const PendingCode& code)
{
    const auto transaction = m_store.begin();
    // The account's lock makes new codes and code checks of one account take turns.
    transaction->lockAccount(userId);
    if (const auto last = transaction->pendingCode(userId)) {
        // With the last code made at 10000, a cooldown of 60000 and a new code at 40000, the next
        // is allowed at 70000 and the caller is told to wait 30000. An expired code still counts
        // here; a deleted one does not.
        const std::int64_t readyAt = last->createdAtMs + m_settings.resendCooldownMs;
        if (readyAt > code.createdAtMs) {
            return readyAt - code.createdAtMs;
        }
    }
    transaction->putCode(userId, code);
    transaction->commit();
    return std::nullopt;
}

AccountService::CodeOutcome AccountService::checkCode(const std::string& userId, const std::string& codeHash)
{
    const std::int64_t now = m_clock.nowMs();
    // The account's lock is held from reading the budget to writing it, so parallel guesses (sent
    // to different instances too) cannot slip past the limit.
    const auto transaction = m_store.begin();
    if (!transaction->lockAccount(userId)) {
        return {CodeCheck::NoCode, 0};
    }
    CodeBudgetRecord spent = transaction->codeBudget(userId);
    // Tested before the code itself, so even the right code is refused while the lock lasts, and
    // such tries add no failures.
    if (spent.lockedUntilMs > now) {
        return {CodeCheck::TooManyAttempts, spent.lockedUntilMs - now};
    }
    const auto pending = transaction->pendingCode(userId);
    if (!pending) {
        return {CodeCheck::NoCode, 0};
    }
    // An expired code costs no failure, whether or not it was typed correctly.
    if (pending->expiresAtMs <= now) {
        return {CodeCheck::Expired, 0};
    }
    if (!sameBytes(pending->codeHash, codeHash)) {
        // This failure may spend the budget: the account then waits, longer each time, and
        // starts a fresh budget afterwards. A new code changes none of this.
        const CodeBudget budget{m_settings.maxCodeAttempts, m_settings.codeLockMs, m_settings.maxCodeLockMs};
        ++spent.failures;
        spent.lockedUntilMs = 0;
        // With a limit of 5, the fifth failure adds a lockout, sets failures back to 0 and starts
        // the lock. That guess is still answered as a wrong code; the next one meets the lock
        // above.
        if (spent.failures >= budget.attempts) {
            ++spent.lockouts;
            spent.failures = 0;
            spent.lockedUntilMs = now + budget.lockFor(spent.lockouts);
        }
        transaction->putCodeBudget(userId, spent);
        // A wrong guess must be committed as well, or the rollback would undo its count and the
        // budget would never run out.
        transaction->commit();
        return {CodeCheck::WrongCode, 0};
    }
    // The flag, the code and the budget change in one commit, so a code works once and a verified
    // account keeps no old failures.
    transaction->markVerified(userId);
    transaction->deleteCode(userId);
    transaction->deleteCodeBudget(userId);
    transaction->commit();
    return {CodeCheck::Verified, 0};
}

} // namespace server
