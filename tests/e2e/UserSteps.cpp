/*
 * Plays the steps a user takes in the program's window: registering, signing in and out, adding
 * hosts and opening terminals. Steps find widgets through the Journey helpers, act on them with
 * clicks and keys, and mostly wait for the page, notice or card that proves the step worked. The
 * caller's source location is passed down, so a failure points at the journey and not at this
 * code. RunningProgram supplies the notices and BackendProcess the mailed codes and the log; both
 * are read relative to a count taken before the action, so older entries are not mistaken for new
 * ones.
 */
#include "UserSteps.h"

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"

#include "platform/terminalview/TerminalView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/MenuItem.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QUuid>

using namespace Journey;

namespace UserSteps {

Account newAccount(const QString& nombre)
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    return {nombre + QLatin1Char('-') + tag.left(4),
            nombre.toLower() + QLatin1Char('.') + tag + QStringLiteral("@example.com"),
            QStringLiteral("Clave#Segura1")};
}

QWidget* waitForPage(const QString& objectName, std::source_location where)
{
    return waitForNamed(objectName, defaultTimeoutMs, where);
}

bool registerAccount(const Account& account, std::source_location where)
{
    QLabel* link = waitForLabel(QStringLiteral("Registrarse"), nullptr, defaultTimeoutMs, where);
    if (!link)
        return false;
    click(link);
    QWidget* page = waitForPage(QStringLiteral("RegisterView"), where);
    if (!page)
        return false;
    // The search is limited to this page, so a field with the same label elsewhere does not make
    // the match ambiguous. The results are checked together, after each lookup has had its own
    // time to wait.
    CustomInputField* name = waitForField(QStringLiteral("Usuario"), page, defaultTimeoutMs, where);
    CustomInputField* email = waitForField(QStringLiteral("Email"), page, defaultTimeoutMs, where);
    CustomInputField* password = waitForField(QStringLiteral("Contraseña"), page, defaultTimeoutMs, where);
    QAbstractButton* submit = waitForButton(QStringLiteral("Registrar"), page, defaultTimeoutMs, where);
    if (!name || !email || !password || !submit)
        return false;
    typeInto(name, account.nombre);
    typeInto(email, account.correo);
    typeInto(password, account.password);
    click(submit);
    return waitForPage(QStringLiteral("DashboardView"), where) != nullptr;
}

// Returns right after the click without waiting for an outcome, because several can follow: the
// hosts page, the verification page or a refusal. signIn shows how to tell the first two apart.
bool submitSignIn(const Account& account, std::source_location where)
{
    QWidget* page = waitForPage(QStringLiteral("LoginView"), where);
    if (!page)
        return false;
    CustomInputField* email = waitForField(QStringLiteral("Email"), page, defaultTimeoutMs, where);
    CustomInputField* password = waitForField(QStringLiteral("Contraseña"), page, defaultTimeoutMs, where);
    QAbstractButton* submit = waitForButton(QStringLiteral("Ingresar"), page, defaultTimeoutMs, where);
    if (!email || !password || !submit)
        return false;
    typeInto(email, account.correo);
    typeInto(password, account.password);
    click(submit);
    return true;
}

// Like submitSignIn, leaves it to the caller to wait for what the code leads to.
bool submitCode(const QString& code, std::source_location where)
{
    QWidget* page = waitForPage(QStringLiteral("VerificationView"), where);
    if (!page)
        return false;
    // findChild does not wait; the page is already visible here, so its boxes are expected to
    // exist.
    auto* boxes = page->findChild<CodeBoxes*>();
    QAbstractButton* verify = waitForButton(QStringLiteral("Verificar"), page, defaultTimeoutMs, where);
    if (!boxes || !verify) {
        fail(QStringLiteral("the verification page has no code boxes"), where);
        return false;
    }
    typeInto(boxes, code);
    click(verify);
    return true;
}

bool signIn(RunningProgram& program, const BackendProcess& backend, const Account& account, std::source_location where)
{
    // Counted before submitting, as the mail may arrive before the verification page is seen. With
    // one earlier message, the wait below ends once there are two.
    const int mails = backend.messageCount(account.correo);
    if (!submitSignIn(account, where))
        return false;
    const bool decided = waitUntil(
        QStringLiteral("the hosts page or the verification page after \"Ingresar\""),
        [] {
            return !visibleWidgets<QWidget>([](QWidget* widget) {
                        return widget->objectName() == QLatin1String("DashboardView") ||
                               widget->objectName() == QLatin1String("VerificationView");
                    }).isEmpty();
        },
        defaultTimeoutMs, where);
    if (!decided)
        return false;
    // The wait above ended on either page; only the verification page needs the extra round.
    if (!visibleWidgets<QWidget>([](QWidget* w) {
             return w->objectName() == QLatin1String("VerificationView");
         }).isEmpty()) {
        // The sign-in asked for a new code; it is the newest message once it has arrived.
        if (!waitUntil(
                QStringLiteral("a new code in the outbox"),
                [&] { return backend.messageCount(account.correo) > mails; }, defaultTimeoutMs, where))
            return false;
        // Taken before the code is sent, so the failure message lists only notices this attempt
        // caused.
        const int mark = program.noticeMark();
        if (!submitCode(backend.latestCode(account.correo), where))
            return false;
        if (!waitForPage(QStringLiteral("DashboardView"), where)) {
            // waitForPage has already recorded the missing page; this adds the notices, which may
            // tell why.
            fail(QStringLiteral("verification did not sign in; notices: %1").arg(program.noticesSince(mark)), where);
            return false;
        }
    }
    return true;
}

bool signOut(std::source_location where)
{
    if (!openMenuEntry(QStringLiteral("Cerrar sesión"), where))
        return false;
    return waitForPage(QStringLiteral("LoginView"), where) != nullptr;
}

bool openMenuEntry(const QString& text, std::source_location where)
{
    // The entry of the page on show ignores taps; once the highlight has followed the page, the
    // entry is pressable (a user sees the highlight move before reaching for the next entry).
    MenuItem* entry = waitForOne<MenuItem>(
        QStringLiteral("menu entry \"%1\" not highlighted").arg(text),
        [&](MenuItem* item) { return item->text() == text && !item->isActive(); }, defaultTimeoutMs, where);
    if (!entry)
        return false;
    click(entry);
    return true;
}

QWidget* openHostEditor(std::source_location where)
{
    QAbstractButton* newHost = waitForButton(QStringLiteral("Nuevo Host"), nullptr, defaultTimeoutMs, where);
    if (!newHost)
        return nullptr;
    click(newHost);
    return waitForNamed(QStringLiteral("conexionModal"), defaultTimeoutMs, where);
}

// Fields are looked up by label one at a time and the first missing one ends the filling, leaving
// earlier fields typed in.
bool fillHostFields(QWidget* editor, const HostEntry& host, std::source_location where)
{
    QList<std::pair<QString, QString>> values{
        {QStringLiteral("Nombre"), host.nombre},
        {QStringLiteral("Direccion ip / Dominio host"), host.direccionip},
        {QStringLiteral("Puerto"), QString::number(host.port)},
        {QStringLiteral("Usuario"), host.usuario},
    };
    // An empty password leaves the field untouched, for hosts that sign in some other way.
    if (!host.password.isEmpty())
        values.append({QStringLiteral("Password"), host.password});
    for (const auto& [label, value] : values) {
        CustomInputField* field = waitForField(label, editor, defaultTimeoutMs, where);
        if (!field)
            return false;
        typeInto(field, value);
    }
    return true;
}

HostCard* saveHost(RunningProgram& program, QWidget* editor, const QString& nombre, std::source_location where)
{
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor, defaultTimeoutMs, where);
    if (!save)
        return nullptr;
    // The mark comes before the click: taken after it, a quick success notice could fall before
    // the mark and be missed.
    const int mark = program.noticeMark();
    click(save);
    if (!program.waitForNotice(NoticeKind::Success, QStringLiteral("Creado Exitosamente!"), mark, 60000, where))
        return nullptr;
    return waitForHostCard(nombre, waitForPage(QStringLiteral("DashboardView"), where), defaultTimeoutMs, where);
}

HostCard* addHost(RunningProgram& program, const HostEntry& host, std::source_location where)
{
    QWidget* editor = openHostEditor(where);
    if (!editor || !fillHostFields(editor, host, where))
        return nullptr;
    return saveHost(program, editor, host.nombre, where);
}

QStringList refusedHostListings(const BackendProcess& backend)
{
    // Matches a listing request answered with 401 or 403: "GET /host/listar/7 403" is kept, while
    // a 200 or 404 is not. The \b stops longer numbers such as 4010 from matching.
    static const QRegularExpression refused(QStringLiteral("GET /host/listar/\\S* 40[13]\\b"));
    QStringList lines;
    for (const QString& line : backend.log().split(QLatin1Char('\n'))) {
        if (refused.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

// Accepts at most one host key question, and only while the returned object lives, so the caller
// keeps it in a variable across the whole connection attempt.
std::unique_ptr<DialogAnswerer> acceptingHostKeys()
{
    return std::make_unique<DialogAnswerer>(
        DialogAnswerer::named(QStringLiteral("hostKeyDialog")), [](QWidget* dialog) {
            if (auto* accept = dialog->findChild<QAbstractButton*>(QStringLiteral("hostKeyAccept")))
                click(accept);
        });
}

TerminalView* openTerminal(HostCard* card, std::source_location where)
{
    // Created before the double click and held until the terminal is live, because the question
    // may come at any time while connecting. If none comes, it simply goes away unused.
    const auto keyQuestion = acceptingHostKeys();
    doubleClick(card);
    return waitForLiveTerminal(60000, where);
}

TerminalView* waitForLiveTerminal(int timeoutMs, std::source_location where)
{
    // Only visible pages count, and exactly one must show a terminal; two live terminals side by
    // side make this time out and fail.
    TerminalViewPage* page = waitForOne<TerminalViewPage>(
        QStringLiteral("live terminal"), [](TerminalViewPage* tab) { return tab->showsTerminal(); }, timeoutMs, where);
    return page ? page->terminalView() : nullptr;
}

// Searches scrollback as well as the screen, so text that has scrolled away still counts. Lines
// are joined with line breaks, so `text` has to sit within one line unless it contains breaks
// itself.
bool waitForTerminalText(TerminalView* view, const QString& text, int timeoutMs, std::source_location where)
{
    // The tab may be closed while waiting; the guard then turns null, the condition stays false
    // and the failure reports "(gone)".
    const QPointer<TerminalView> guard(view);
    if (QTest::qWaitFor([&] { return guard && terminalText(guard).contains(text); }, timeoutMs))
        return true;
    fail(QStringLiteral("the terminal never showed \"%1\"; it shows:\n%2")
             .arg(text, guard ? terminalScreen(guard).join(QLatin1Char('\n')) : QStringLiteral("(gone)")),
         where);
    return false;
}

} // namespace UserSteps
