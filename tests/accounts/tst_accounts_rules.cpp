// The rules of the account screens and the route table, without a window: form validators,
// path matching with parameters, the order and transitions of the routes, the side menu's
// delayed announcement.

#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "providers/AuthValidators.h"
#include "providers/FormKey.h"
#include "providers/SideMenuProvider.h"
#include "router/AppRouter.h"
#include "router/RouteContext.h"

#include <QSignalSpy>
#include <QTest>

using Rule = std::optional<QString> (*)(const QString&);
// Registers the function pointer type with Qt's meta-type system, so that a data row can carry a
// validator by value and QFETCH can hand it back.
Q_DECLARE_METATYPE(Rule)

class RulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus "_data": the data slot fills the
    // table first, then the test slot runs once per row.
    void validators_data();
    void validators();
    void formKeyChecksEveryField();
    void routeMatching_data();
    void routeMatching();
    void routeTableOrderAndTransitions();
    void sideMenuAnnouncesLater();
};

void RulesTest::validators_data()
{
    // The column names and types are a contract with the QFETCH lines in validators(): a different
    // name or type there fails the test at run time, not at compile time.
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: valid

    // Holding the function in a variable of type Rule makes the streamed value match the column
    // type, which Qt Test checks on each <<.
    const Rule email = &AuthValidators::email;
    const QString badEmail = QStringLiteral("Ingrese un correo válido");
    QTest::newRow("email empty") << email << ""
                                 << "Ingrese su correo";
    QTest::newRow("email plain") << email << "ana@example.com"
                                 << "";
    // The accepted form allows . _ % + - before the at sign and several dotted parts after it. The
    // last part here, "co", has two letters; the next row shows that one letter is too few.
    QTest::newRow("email sub-domains and signs") << email << "a.b_c%d+e-f@mail.example.co"
                                                 << "";
    QTest::newRow("email one-letter ending") << email << "ana@example.c" << badEmail;
    QTest::newRow("email space inside") << email << "ana maria@example.com" << badEmail;
    QTest::newRow("email trailing space") << email << "ana@example.com " << badEmail;
    // Guards against an end anchor that also matches just before a final line break, as $ does by
    // default in Perl-style expressions. The whole text has to match, so the trailing \n makes the
    // address invalid.
    QTest::newRow("email trailing line break") << email << "ana@example.com\n" << badEmail;
    QTest::newRow("email no at sign") << email << "ana.example.com" << badEmail;
    // "c0m" is long enough for an ending, so what fails is the digit: the last part takes letters
    // alone.
    QTest::newRow("email digits in ending") << email << "ana@example.c0m" << badEmail;
    // "í" is a letter in Unicode but not in the plain a-z range that the address rule accepts.
    QTest::newRow("email accented letter") << email << "anaí@example.com" << badEmail;

    const Rule login = &AuthValidators::loginPassword;
    QTest::newRow("login password empty") << login << ""
                                          << "Ingrese su contraseña";
    // Signing in checks presence, not strength. This text has no capital, digit or sign and
    // contains spaces, all of which registerPassword refuses, and it still passes here.
    QTest::newRow("login password weak but present") << login << "only lower case letters here"
                                                     << "";

    const Rule reg = &AuthValidators::registerPassword;
    QTest::newRow("register empty") << reg << ""
                                    << "Ingrese su contraseña";
    // The validator returns one message, that of the first rule broken, so a row has to satisfy
    // the rules checked before the one it targets. "Ab1!xyz" has a capital, a small letter, a
    // digit and a sign, and is one unit short of 8.
    QTest::newRow("register seven units") << reg << "Ab1!xyz"
                                          << "La contraseña debe tener al menos 8 caracteres";
    // Accented letters are one UTF-16 unit each: seven of them plus one sign are eight units.
    QTest::newRow("register accented letters count once") << reg << "ááááááá!"
                                                          << "La contraseña debe contener al menos un número";
    // Eight units with a capital, small letters and a digit, so the underscore alone decides the
    // result: it does not count as a special character.
    QTest::newRow("register underscore is not special") << reg << "Abcdef1_"
                                                        << "La contraseña debe contener al menos un carácter especial";
    QTest::newRow("register no digit") << reg << "Abcdefg!"
                                       << "La contraseña debe contener al menos un número";
    // "Á" does not count as a capital, while "bcdef", "1" and "!" meet the other rules in 8 units,
    // so the message can come from the capital rule alone.
    QTest::newRow("register accented capital is not upper case")
        << reg << "Ábcdef1!"
        << "La contraseña debe contener al menos una letra mayúscula";
    QTest::newRow("register no lower case") << reg << "ABCDEF1!"
                                            << "La contraseña debe contener al menos una letra minúscula";
    // Nine units that meet the length, digit, letter and sign rules, which leaves the space as the
    // one thing to refuse.
    QTest::newRow("register space after all else passes") << reg << "Abc def1!"
                                                          << "La contraseña no debe contener espacios";
    // Rule order: a short text with a space fails on length first, not on the space.
    QTest::newRow("register order length before space") << reg << "A b1!"
                                                        << "La contraseña debe tener al menos 8 caracteres";
    QTest::newRow("register double quote is special") << reg << "Abcdef1\""
                                                      << "";
    QTest::newRow("register every rule met") << reg << "Secreto#2024"
                                             << "";

    const Rule name = &AuthValidators::name;
    QTest::newRow("name empty") << name << ""
                                << "Ingrese su usuario";
    QTest::newRow("name present") << name << "Ana"
                                  << "";

    const Rule code = &AuthValidators::verificationCode;
    QTest::newRow("code empty") << code << ""
                                << "Ingrese el código de verificación";
    QTest::newRow("code five digits") << code << "12345"
                                      << "Ingrese los 6 dígitos";
    QTest::newRow("code six digits") << code << "123456"
                                     << "";
}

void RulesTest::validators()
{
    QFETCH(Rule, rule);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // An accepted text gives no value, and value_or turns that into an empty string. QString
    // compares null and empty as equal, so it matches the empty message of the valid rows.
    QCOMPARE(rule(text).value_or(QString()), message);
}

void RulesTest::formKeyChecksEveryField()
{
    // A failing first field must not keep the later ones from showing their messages.
    FormKey key;
    // Counts how many field checks ran. The lambdas capture it by reference, which holds because
    // validate() is called while it is still in scope.
    int checked = 0;
    key.addField([&] {
        ++checked;
        return false;
    });
    key.addField([&] {
        ++checked;
        return true;
    });
    QVERIFY(!key.validate());
    // Two calls although the first returned false: validate() must not stop at the first failure,
    // as a plain && chain would. The true from the second field does not hide the false either.
    QCOMPARE(checked, 2);

    // A fresh key is needed for the passing case, since the field that returns false stays
    // registered in the first one.
    FormKey allGood;
    allGood.addField([] { return true; });
    QVERIFY(allGood.validate());
}

namespace {

// Handlers that only say which one ran, so matching can be checked without any page.
RouteHandler named(const QString& name)
{
    // The name is captured by value because the handler is stored in the route table and runs long
    // after this call has returned.
    return [name](RouteContext&) { return RoutePage{name, {}}; };
}

// The names given here have to equal the "handler" column of routeMatching_data(), because
// routeMatching() compares the name a handler returns with that column.
RouteHandlers namedHandlers()
{
    RouteHandlers h;
    h.login = named(QStringLiteral("login"));
    h.registerHandler = named(QStringLiteral("register"));
    h.verification = named(QStringLiteral("verification"));
    h.dashboard = named(QStringLiteral("dashboard"));
    h.icons = named(QStringLiteral("icons"));
    h.blank = named(QStringLiteral("blank"));
    h.usuarioSinRol = named(QStringLiteral("usuarioSinRol"));
    h.hostSeleccionado = named(QStringLiteral("hostSeleccionado"));
    h.noPageFound = named(QStringLiteral("noPageFound"));
    return h;
}

} // namespace

// "handler" names the handler expected to run and "pattern" the table entry that matched. Rows for
// unknown paths leave the pattern empty, and rows without parameters leave both ids empty, which
// routeMatching() reads as "no parameters expected".
void RulesTest::routeMatching_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("hostid");
    QTest::addColumn<QString>("ownerid");

    // "/" and "/auth/login" lead to the same handler but are separate entries, so each match
    // reports its own pattern.
    QTest::newRow("root") << "/"
                          << "login"
                          << "/"
                          << ""
                          << "";
    QTest::newRow("login") << "/auth/login"
                           << "login"
                           << "/auth/login"
                           << ""
                           << "";
    QTest::newRow("register") << "/auth/register"
                              << "register"
                              << "/auth/register"
                              << ""
                              << "";
    QTest::newRow("verification") << "/auth/verification"
                                  << "verification"
                                  << "/auth/verification"
                                  << ""
                                  << "";
    QTest::newRow("dashboard") << "/dashboard"
                               << "dashboard"
                               << "/dashboard"
                               << ""
                               << "";
    QTest::newRow("icons") << "/dashboard/icons"
                           << "icons"
                           << "/dashboard/icons"
                           << ""
                           << "";
    QTest::newRow("blank") << "/dashboard/blank"
                           << "blank"
                           << "/dashboard/blank"
                           << ""
                           << "";
    QTest::newRow("users") << "/dashboard/usuarios/sinroles"
                           << "usuarioSinRol"
                           << "/dashboard/usuarios/sinroles"
                           << ""
                           << "";
    QTest::newRow("host with parameters") << "/dashboard/host/65f0c0ffee/owner/65f0beef00"
                                          << "hostSeleccionado"
                                          << "/dashboard/host/:hostid/owner/:ownerid"
                                          << "65f0c0ffee"
                                          << "65f0beef00";
    // "a%20b" arrives at the handler as "a b": percent escapes are decoded in the value, while the
    // pattern text stays as declared.
    QTest::newRow("host parameters are decoded") << "/dashboard/host/a%20b/owner/c"
                                                 << "hostSeleccionado"
                                                 << "/dashboard/host/:hostid/owner/:ownerid"
                                                 << "a b"
                                                 << "c";
    // hostid stays "h1" from the path and is not replaced by "other" from the query. "extra" must
    // not turn up as a parameter either, which the key check in routeMatching() confirms.
    QTest::newRow("a query is no part of the path and gives no parameters")
        << "/dashboard/host/h1/owner/o1?hostid=other&extra=1"
        << "hostSeleccionado"
        << "/dashboard/host/:hostid/owner/:ownerid"
        << "h1"
        << "o1";
    QTest::newRow("unknown") << "/no/such/page"
                             << "noPageFound"
                             << ""
                             << ""
                             << "";
    QTest::newRow("literal segments must match") << "/dashboard/host/h1/user/o1"
                                                 << "noPageFound"
                                                 << ""
                                                 << ""
                                                 << "";
    // A registered route that is merely the beginning of the path does not match; the number of
    // segments has to be the same.
    QTest::newRow("one segment too many") << "/dashboard/icons/extra"
                                          << "noPageFound"
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("case matters") << "/Dashboard"
                                  << "noPageFound"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("host without owner") << "/dashboard/host/h1"
                                        << "noPageFound"
                                        << ""
                                        << ""
                                        << "";
}

void RulesTest::routeMatching()
{
    QFETCH(QString, path);
    QFETCH(QString, handler);
    QFETCH(QString, pattern);
    QFETCH(QString, hostid);
    QFETCH(QString, ownerid);

    // The table is reached through static calls and so is shared by the tests. Setting it up for
    // each row keeps a row independent of whatever ran before.
    AppRouter::configureRoutes(namedHandlers());
    const Router::Match match = AppRouter::router().match(path);
    // An unmatched path gives found == false, yet its route still carries a callable handler,
    // noPageFound, which is run below like the others.
    QCOMPARE(match.found, handler != QStringLiteral("noPageFound"));
    QCOMPARE(match.route.pattern, pattern);

    // No preference store is open here: the state object settles on "not signed in" at once.
    AppState state;
    RouteContext context(state, match.params, {});
    QCOMPARE(match.route.handler(context).name, handler);
    // On rows without parameters this also checks that asking for an absent name yields empty
    // text.
    QCOMPARE(context.param(QStringLiteral("hostid")), hostid);
    QCOMPARE(context.param(QStringLiteral("ownerid")), ownerid);
    // Only the pattern's own names, one text each.
    QStringList names = match.params.keys();
    // Sorted so that the comparison does not depend on the order in which the container returns
    // its keys.
    names.sort();
    QCOMPARE(names, hostid.isEmpty() ? QStringList() : QStringList({"hostid", "ownerid"}));
    for (const QStringList& texts : std::as_const(match.params))
        QCOMPARE(texts.size(), 1);
}

void RulesTest::routeTableOrderAndTransitions()
{
    AppRouter::configureRoutes(namedHandlers());
    // The list is in declaration order and the comparison is order-sensitive, so moving a route in
    // the table fails the test even if matching still works.
    const QStringList expected{"/",
                               "/auth/login",
                               "/auth/register",
                               "/auth/verification",
                               "/dashboard",
                               "/dashboard/icons",
                               "/dashboard/blank",
                               "/dashboard/usuarios/sinroles",
                               "/dashboard/host/:hostid/owner/:ownerid"};
    QCOMPARE(AppRouter::router().patterns(), expected);
    for (const Router::Route& route : AppRouter::router().routes()) {
        // The prefix picks out the last five patterns of the list, from "/dashboard" to the host
        // route, which fade in; the four before them change without a transition.
        const TransitionType wanted =
            route.pattern.startsWith(QStringLiteral("/dashboard")) ? TransitionType::fadeIn : TransitionType::none;
        QVERIFY2(route.transition == wanted, qPrintable(route.pattern));
    }
    // The fallback for an unknown path is not in routes(), so the loop above does not cover its
    // transition.
    QVERIFY(AppRouter::router().match(QStringLiteral("/nowhere")).route.transition == TransitionType::native);

    // Defining the table again replaces it instead of adding a second copy.
    AppRouter::configureRoutes(namedHandlers());
    // Still 9 entries; appending would have given 18.
    QCOMPARE(AppRouter::router().patterns().size(), expected.size());
}

void RulesTest::sideMenuAnnouncesLater()
{
    SideMenuProvider sideMenu;
    // The spy counts from its construction on, so it has to exist before the first
    // setCurrentPageUrl.
    QSignalSpy announced(&sideMenu, &SideMenuProvider::changed);
    QVERIFY(sideMenu.currentPage().isEmpty());

    sideMenu.setCurrentPageUrl(QStringLiteral("/dashboard"));
    // The value is there at once; the announcement is not.
    QCOMPARE(sideMenu.currentPage(), QStringLiteral("/dashboard"));
    // No event loop has run since the call, so a count above zero here would mean the signal was
    // emitted directly from the setter.
    QCOMPARE(announced.count(), 0);
    // qWait processes events, so a timer that fired too early would be caught at half the delay.
    QTest::qWait(SideMenuProvider::announceDelayMs / 2);
    QCOMPARE(announced.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 1, 1000);

    // Quick successive calls: the last value wins, and each call announces once.
    announced.clear();
    // The three calls follow each other without returning to the event loop, so none of the
    // announcements can go out in between. The count of 3 below shows that a later call does not
    // cancel or merge the earlier ones.
    sideMenu.setCurrentPageUrl(QStringLiteral("/dashboard/icons"));
    sideMenu.setCurrentPageUrl(QStringLiteral("/dashboard/blank"));
    sideMenu.setCurrentPageUrl(QStringLiteral("/dashboard/usuarios/sinroles"));
    QCOMPARE(sideMenu.currentPage(), QStringLiteral("/dashboard/usuarios/sinroles"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 3, 1000);
    // QTRY_COMPARE stops as soon as the count reaches 3. Waiting two more delays gives a surplus
    // fourth announcement time to show up.
    QTest::qWait(2 * SideMenuProvider::announceDelayMs);
    QCOMPARE(announced.count(), 3);
}

// Creates a QCoreApplication: enough for the event loop that the delayed announcement needs, and
// no display is required. Widgets cannot be created under it.
QTEST_GUILESS_MAIN(RulesTest)
#include "tst_accounts_rules.moc"
