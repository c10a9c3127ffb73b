// The account rules over real stores, timed by a clock the test moves on: the session's lifetime,
// the idle end of a token, the renewal grace, the unverified account's day, sign-out, and the
// doubling waits after wrong codes and wrong passwords. Nothing here sleeps.

#include "SettableClock.h"
#include "StoreUnderTest.h"

#include "crypto/PasswordHasher.h"
#include "crypto/ServerKey.h"
#include "mail/OutboxMailer.h"
#include "service/AccountService.h"
#include "service/ServiceRefusal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sodium.h>

#include <array>
#include <vector>

using namespace server;

namespace {

// Drives AccountService directly, over a store, key, hasher and outbox mailer, with a clock that
// moves only when a test moves it. init() builds all of these anew for each test function and each
// data row and registers one account, whose token is kept as slot 0. Codes are read back from the
// mail files in the outbox. The session rules are tables of steps that one function replays, while
// the two waiting tests loop over the expected lengths of the waits. Times are in milliseconds.
constexpr std::int64_t second = 1000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;
constexpr std::int64_t startMs = 1'750'000'000'000;

const std::string correo = "rosa@example.com";
const std::string password = "Rosa#Clave-2931";
// All calls come from this one address, so failed sign-ins add up for one pair of account and
// address.
const std::string client = "192.0.2.7";

enum class Op { SignIn, Renew, Use, SignOut };

// One thing the user (or a thief holding one of the tokens) does at `atMs` after the start.
// Tokens live in numbered slots; 0 is the registration's. `ok`: the step worked (for a sign-in:
// it handed out a token that works).
struct Step {
    // Counted from startMs, not from the step before; steps with equal values happen at the same
    // instant.
    std::int64_t atMs;
    Op op;
    // The slot the step acts on; a sign-in ignores it.
    int token;
    // The slot that receives the new token. Use and SignOut ignore it, and the tables put 0 there.
    int made;
    bool ok;
};

using Steps = std::vector<Step>;

// Turns the outcome into text, so that acceptance and each refusal can be checked with one string
// comparison. Exceptions other than ServiceRefusal pass through to the caller.
std::string refusalText(const std::function<void()>& attempt)
{
    try {
        attempt();
    } catch (const ServiceRefusal& refusal) {
        return refusal.msg();
    }
    return "(accepted)";
}

} // namespace

// addColumn and QFETCH carry the steps in a QVariant, which needs this. It has to stand outside
// the unnamed namespace, because it specializes a template of Qt's global namespace.
Q_DECLARE_METATYPE(Steps)

class ServerRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sessionRules_data();
    void sessionRules();
    void codeWaitsDouble();
    void signInWaitsDouble();

private:
    std::string latestCode() const;
    void verifyAccount();

    // The members stand in order of dependence: destruction runs in reverse, so m_accounts goes
    // before the objects it was built from, and the directory goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<ServerKey> m_key;
    std::unique_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<OutboxMailer> m_mailer;
    std::unique_ptr<SettableClock> m_clock;
    std::unique_ptr<AccountService> m_accounts;
    std::string m_registrationToken;
};

void ServerRulesTest::initTestCase()
{
    // sodium_init() gives 0 the first time, 1 if the library was already set up and -1 on failure,
    // hence the check for >= 0.
    QVERIFY(sodium_init() >= 0);
}

void ServerRulesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = openStoreUnderTest(*m_dir);
    m_key = std::make_unique<ServerKey>(
        ServerKey::loadOrCreate(m_dir->filePath(QStringLiteral("server.key")).toStdString()));
    m_hasher = std::make_unique<PasswordHasher>(2);
    m_mailer = std::make_unique<OutboxMailer>(m_dir->filePath(QStringLiteral("outbox")).toStdString(),
                                              "SSHDesk <a@example.org>");
    m_clock = std::make_unique<SettableClock>(startMs);
    // The limits on mails per address and addressee have tests of their own; here they stay out
    // of the way of the code rules.
    AccountSettings settings;
    // codeWaitsDouble() alone causes thirteen mails to one addressee: the registration's, one in
    // each of eleven rounds and a last one.
    settings.mailsPerAddress = 1000;
    settings.mailsPerAddressee = 1000;
    m_accounts = std::make_unique<AccountService>(*m_store, *m_key, *m_hasher, *m_mailer, settings, *m_clock);
    // Registering also writes the first mail, whose code verifyAccount() reads.
    m_registrationToken = m_accounts->registerAccount("Rosa", correo, password, client).token;
}

void ServerRulesTest::cleanup()
{
    // The service goes before the store it uses, and the store before the directory, which may not
    // be removable while files in it are open. The other members are replaced by the next init().
    m_accounts.reset();
    m_store.reset();
    m_dir.reset();
}

std::string ServerRulesTest::latestCode() const
{
    QDir outbox(m_dir->filePath(QStringLiteral("outbox")));
    // Takes the last mail by file name, so it relies on names that sort by age. With no mail or an
    // unreadable one the result is empty.
    const QStringList mails = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    if (mails.isEmpty()) {
        return {};
    }
    QFile mail(outbox.filePath(mails.last()));
    if (!mail.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Keeps everything after the first blank line, so that a number in the headers is not taken
    // for the code.
    const QString body = QString::fromUtf8(mail.readAll()).section(QStringLiteral("\r\n\r\n"), 1);
    return QRegularExpression(QStringLiteral("\\b(\\d{6})\\b")).match(body).captured(1).toStdString();
}

void ServerRulesTest::verifyAccount()
{
    // The code comes from the newest mail and expires, so this has to run before a test moves the
    // clock far. A refusal is not caught here.
    m_accounts->verify(correo, latestCode(), std::nullopt);
}

void ServerRulesTest::sessionRules_data()
{
    QTest::addColumn<bool>("verified");
    QTest::addColumn<Steps>("steps");

    // These repeat the limits the service is expected to apply with its default settings; a change
    // of those needs a change here. Most rows probe a limit from both sides, one millisecond
    // before it and exactly on it.
    const std::int64_t lifetime = 30 * day;
    const std::int64_t week = 7 * day;
    const std::int64_t grace = 30 * second;

    // The renewals are at most six days apart, so the weekly end does not interfere. The last one,
    // an hour before day 30, would by itself reach past day 36, yet its token ends at day 30.
    QTest::newRow("a session ends thirty days after the sign-in however often it is renewed")
        << true << Steps{{0, Op::SignIn, 0, 1, true},         {6 * day, Op::Renew, 1, 2, true},
                         {12 * day, Op::Renew, 2, 3, true},   {18 * day, Op::Renew, 3, 4, true},
                         {24 * day, Op::Renew, 4, 5, true},   {lifetime - hour, Op::Renew, 5, 6, true},
                         {lifetime - 1, Op::Use, 6, 0, true}, {lifetime, Op::Use, 6, 0, false},
                         {lifetime, Op::Renew, 6, 7, false}};
    // The use one millisecond before the week is over does not extend the token; only a renewal
    // does.
    QTest::newRow("a token not renewed for a week ends") << true
                                                         << Steps{{0, Op::SignIn, 0, 1, true},
                                                                  {week - 1, Op::Use, 1, 0, true},
                                                                  {week, Op::Use, 1, 0, false},
                                                                  {week, Op::Renew, 1, 2, false}};
    // Renewed at 1 s, the old token lives until 31 s. At 30.999 s it still works and can even be
    // renewed a second time, but that does not restart its grace. Both of its successors live on.
    QTest::newRow("a renewed token works thirty seconds more, for other windows")
        << true
        << Steps{{0, Op::SignIn, 0, 1, true},
                 {second, Op::Renew, 1, 2, true},
                 {second + grace - 1, Op::Renew, 1, 3, true},
                 {second + grace - 1, Op::Use, 1, 0, true},
                 {second + grace, Op::Use, 1, 0, false},
                 {second + grace, Op::Renew, 1, 4, false},
                 {second + grace, Op::Use, 2, 0, true},
                 {second + grace, Op::Use, 3, 0, true}};
    // The limit stops renewals and does not end the token: at exactly one day token 1 still works
    // but cannot be renewed, and neither can token 0, although it is within its grace.
    QTest::newRow("an unverified account's session is renewed during its first day only")
        << false
        << Steps{{day - 1, Op::Renew, 0, 1, true},
                 {day, Op::Use, 1, 0, true},
                 {day, Op::Renew, 1, 2, false},
                 {day, Op::Renew, 0, 3, false}};
    // This sign-in is not refused but returns an empty token, so slot 1 stays empty and using it
    // must fail.
    QTest::newRow("an unverified account's sign-in hands out no token")
        << false << Steps{{hour, Op::SignIn, 0, 1, false}, {hour, Op::Use, 1, 0, false}};
    // Token 1 would have its grace until 31 s, but the sign-out at 2 s ends it at once. A second
    // sign-out is refused like any other use of a dead token.
    QTest::newRow("sign-out ends the token and the ones it replaced, grace or not")
        << true << Steps{{0, Op::SignIn, 0, 1, true},           {second, Op::Renew, 1, 2, true},
                         {2 * second, Op::SignOut, 2, 0, true}, {2 * second, Op::Use, 2, 0, false},
                         {2 * second, Op::Use, 1, 0, false},    {2 * second, Op::Renew, 1, 3, false},
                         {2 * second, Op::Renew, 2, 4, false},  {2 * second, Op::SignOut, 2, 0, false}};
    QTest::newRow("sign-out with a replaced token ends the newer ones too")
        << true
        << Steps{{0, Op::SignIn, 0, 1, true},
                 {second, Op::Renew, 1, 2, true},
                 {2 * second, Op::SignOut, 1, 0, true},
                 {2 * second, Op::Use, 2, 0, false}};
    // The times here are single milliseconds. The registration's token counts as a sign-in of its
    // own, so it outlives the sign-out as well.
    QTest::newRow("sign-out leaves the account's other sign-ins")
        << true << Steps{{1, Op::SignIn, 0, 1, true}, {2, Op::SignIn, 0, 2, true}, {3, Op::SignOut, 1, 0, true},
                         {3, Op::Use, 2, 0, true},    {4, Op::Renew, 2, 3, true},  {4, Op::Use, 3, 0, true},
                         {4, Op::Use, 0, 0, true}};
}

void ServerRulesTest::sessionRules()
{
    QFETCH(bool, verified);
    QFETCH(Steps, steps);
    if (verified) {
        verifyAccount();
    }
    // Eight slots cover the longest row, which uses 0 to 7. The index is not checked, so a row
    // with more tokens needs a larger array.
    std::array<std::string, 8> tokens;
    tokens[0] = m_registrationToken;
    // A dead token makes renew() and signOut() throw, which becomes false here; userForToken()
    // returns an optional instead and needs no wrapper.
    const auto worked = [](const std::function<void()>& attempt) {
        try {
            attempt();
            return true;
        } catch (const ServiceRefusal& refusal) {
            if (refusal.kind() != RefusalKind::Unauthenticated || refusal.msg() != "Token no válido") {
                qWarning("unexpected refusal: %s", refusal.what());
                return true;
            }
            return false;
        }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        m_clock->set(startMs + step.atMs);
        bool ok = false;
        switch (step.op) {
        case Op::SignIn: {
            const Session session = m_accounts->signIn(correo, password, client);
            tokens[step.made] = session.token;
            ok = !session.token.empty() && m_accounts->userForToken(session.token);
            break;
        }
        case Op::Renew:
            // A refused renewal throws before the assignment, so the target slot keeps what it
            // held.
            ok = worked([&] { tokens[step.made] = m_accounts->renew(tokens[step.token]).token; });
            break;
        case Op::Use:
            ok = m_accounts->userForToken(tokens[step.token]).has_value();
            break;
        case Op::SignOut:
            ok = worked([&] { m_accounts->signOut(tokens[step.token]); });
            break;
        }
        QVERIFY2(ok == step.ok, qPrintable(QStringLiteral("step %1").arg(i + 1)));
    }
}

void ServerRulesTest::codeWaitsDouble()
{
    // Five wrong codes spend the budget; the wait doubles from five minutes up to a day.
    const std::string wrongCode = "El código no es correcto";
    // Doubling 1280 would give 2560, which is cut to 1440, a day; the second 1440 shows that the
    // wait stays there.
    for (const int minutes : {5, 10, 20, 40, 80, 160, 320, 640, 1280, 1440, 1440}) {
        // A fresh code each round (the last one has expired by now), past the resend cooldown.
        m_clock->advance(minute);
        m_accounts->resend(correo, client);
        const std::string code = latestCode();
        QCOMPARE(code.size(), std::size_t{6});
        // Picks a code certain to be wrong, even if the right one happens to be "000000".
        const std::string wrong = code == "000000" ? "111111" : "000000";
        // The fifth wrong code still gets the ordinary answer; the wait shows from the next call
        // on.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QCOMPARE(refusalText([&] { m_accounts->verify(correo, wrong, std::nullopt); }), wrongCode);
        }
        const std::string waiting = "Demasiados intentos con códigos incorrectos, espere " + std::to_string(minutes) +
                                    " minutos antes de volver a intentarlo";
        // Even the right code is not looked at while the account waits.
        QCOMPARE(refusalText([&] { m_accounts->verify(correo, code, std::nullopt); }), waiting);
        m_clock->advance(minutes * minute - 1);
        // With one millisecond left the wait is rounded up to a full minute. The space after
        // "minuto" tells the singular from "minutos".
        QVERIFY(refusalText([&] { m_accounts->verify(correo, code, std::nullopt); }).find("espere 1 minuto ") !=
                std::string::npos);
        m_clock->advance(1);
    }
    m_clock->advance(minute);
    m_accounts->resend(correo, client);
    // Once the last wait is over the right code is accepted, so the failures do not lock the
    // account for good.
    QVERIFY(m_accounts->verify(correo, latestCode(), std::nullopt).user.verificado);
}

void ServerRulesTest::signInWaitsDouble()
{
    verifyAccount();
    // Per account and address: five failures are free, then the wait doubles from 30 s to 5 min.
    const std::string wrongPassword = "Correo o contraseña incorrectos";
    const auto signIn = [&](const std::string& given) {
        return refusalText([&] { m_accounts->signIn(correo, given, client); });
    };
    // Four failures here and the first one in the loop make five; the fifth starts the 30 s wait.
    // After that, a single failure following each wait starts the next one.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QCOMPARE(signIn("not-the-password"), wrongPassword);
    }
    for (const int seconds : {30, 60, 120, 240, 300, 300}) {
        QCOMPARE(signIn("not-the-password"), wrongPassword);
        // The right password is refused during the wait too, and trying it does not lengthen the
        // wait: just before the end one second is left, rounded up from a millisecond.
        QCOMPARE(signIn(password),
                 "Demasiados intentos de inicio de sesión, espere " + std::to_string(seconds) + " segundos");
        m_clock->advance(seconds * second - 1);
        QCOMPARE(signIn(password), std::string("Demasiados intentos de inicio de sesión, espere 1 segundo"));
        m_clock->advance(1);
    }
    QCOMPARE(signIn(password), std::string("(accepted)"));
}

QTEST_GUILESS_MAIN(ServerRulesTest)
#include "tst_server_rules.moc"
