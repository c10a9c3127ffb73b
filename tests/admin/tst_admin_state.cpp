/*
 * Checks how a provider of role-less accounts loads, renames, switches and gives roles to its
 * records while a running backend answers. A typical test loads the list as the developer, starts
 * one operation, waits for its future, then compares the failure text, the list, the number of
 * changed signals and the recorded notices. The backend lives for the whole run, so what one test
 * changes there is still changed in the next; the tests therefore spread their lasting changes
 * over different accounts.
 */
#include "AdminBackend.h"
#include "NoticeRecorder.h"

#include "models/AppError.h"
#include "providers/UsuariosSistemaProvider.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The text a finished operation failed with; empty when it succeeded.
QString failureOf(QFuture<void> future)
{
    // waitForFinished rethrows the exception stored in the future, which is how a failed operation
    // reaches the catch. Anything other than an AppError passes through and fails the test.
    try {
        future.waitForFinished();
    } catch (const AppError& error) {
        return error.text();
    }
    return {};
}

UsuarioRef findById(const UsuariosSistemaProvider& provider, const QString& id)
{
    // A linear search by id; a null result is how the tests express "not in the list".
    for (const UsuarioRef& usuario : provider.usuarios()) {
        if (usuario->_id == id)
            return usuario;
    }
    return nullptr;
}

QStringList idsOf(const UsuariosSistemaProvider& provider)
{
    QStringList ids;
    for (const UsuarioRef& usuario : provider.usuarios())
        ids << usuario->_id;
    return ids;
}

} // namespace

// Runs against the real reference backend: a developer administers six accounts without a role.
class UsuariosSistemaProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase once, init before every test and data row, and the tests in the
    // order declared here. The load test thus compares account 0's name before the rename test
    // changes it.
    void initTestCase();
    void init();
    void loadListsTheRoleLessAccounts();
    void loadRefusedToANonDeveloperKeepsTheListAndSaysNothing();
    void renameChangesTheSharedRecordInPlace_data();
    void renameChangesTheSharedRecordInPlace();
    void stateSwitch_data();
    void stateSwitch();
    void stateSwitchOfARecordThatLeftTheList();
    void roleAssignment_data();
    void roleAssignment();

private:
    // A fresh provider loaded as the developer.
    std::unique_ptr<UsuariosSistemaProvider> loaded();
    // Valid indexes are 0 to 5, in line with the six names registered in initTestCase.
    const AdminBackend::Account& account(int index) const { return m_backend.roleLess().at(index); }

    AdminBackend m_backend;
    NoticeRecorder m_notices;
};

void UsuariosSistemaProviderTest::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, since none can work without the backend.
    QVERIFY2(
        m_backend.start({QStringLiteral("Ana Torres"), QStringLiteral("Bruno Diaz"), QStringLiteral("Carla Ruiz"),
                         QStringLiteral("Diego Soto"), QStringLiteral("Elena Vidal"), QStringLiteral("Fabio Leon")}),
        qPrintable(m_backend.errorString()));
}

void UsuariosSistemaProviderTest::init()
{
    // A test may end signed in as somebody else, as the refused load does with account 1, so the
    // session is reset each time.
    m_backend.signInAs(m_backend.dev());
    m_notices.clear();
}

std::unique_ptr<UsuariosSistemaProvider> UsuariosSistemaProviderTest::loaded()
{
    // Loads with whatever session is current, so the caller must be signed in as the developer. A
    // timeout or failure gives null instead of a QVERIFY, whose bare return does not fit a
    // function with a result; callers check the pointer.
    auto provider = std::make_unique<UsuariosSistemaProvider>();
    QFuture<void> load = provider->getSinRoles();
    if (!AdminBackend::waitFor(load) || !failureOf(load).isEmpty())
        return nullptr;
    return provider;
}

void UsuariosSistemaProviderTest::loadListsTheRoleLessAccounts()
{
    UsuariosSistemaProvider provider;
    QVERIFY(provider.usuarios().isEmpty());
    // The spy is attached before the request starts, so no signal of the load can be missed.
    QSignalSpy changed(&provider, &UsuariosSistemaProvider::changed);
    QFuture<void> load = provider.getSinRoles();
    QVERIFY(AdminBackend::waitFor(load));
    QCOMPARE(failureOf(load), QString());
    QCOMPARE(changed.size(), 1);

    // Everybody registered here is listed (roles given by other tests aside); the developer is not.
    QVERIFY(!findById(provider, m_backend.dev().id));
    const UsuarioRef ana = findById(provider, account(0).id);
    QVERIFY(ana);
    QCOMPARE(ana->nombre, account(0).nombre);
    QCOMPARE(ana->correo, account(0).correo);
    QCOMPARE(ana->rol, QString());
    QVERIFY(ana->fechaCreacion.isValid());
    // secsTo compares instants, so the local time zone plays no part. The hour of tolerance
    // applies in both directions because the backend's clock may be slightly ahead.
    QVERIFY(qAbs(ana->fechaCreacion.dateTime().secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    QVERIFY(m_notices.notices.isEmpty());
}

void UsuariosSistemaProviderTest::loadRefusedToANonDeveloperKeepsTheListAndSaysNothing()
{
    m_backend.signInAs(account(0));
    {
        UsuariosSistemaProvider provider;
        QSignalSpy changed(&provider, &UsuariosSistemaProvider::changed);
        QFuture<void> load = provider.getSinRoles();
        QVERIFY(AdminBackend::waitFor(load));
        // A refused load reports through its future only: the list stays empty, no signal is sent
        // and, as checked at the end, no notice appears.
        QCOMPARE(failureOf(load), QStringLiteral("Error en el GET"));
        QVERIFY(provider.usuarios().isEmpty());
        QCOMPARE(changed.size(), 0);
    }
    // A later refused reload keeps the list loaded before it.
    m_backend.signInAs(m_backend.dev());
    auto provider = loaded();
    QVERIFY(provider);
    // Ids are captured in list order, so the later comparison also catches a reordering.
    const QStringList before = idsOf(*provider);
    QVERIFY(!before.isEmpty());
    m_backend.signInAs(account(1));
    QFuture<void> reload = provider->getSinRoles();
    QVERIFY(AdminBackend::waitFor(reload));
    QCOMPARE(failureOf(reload), QStringLiteral("Error en el GET"));
    QCOMPARE(idsOf(*provider), before);
    QVERIFY(m_notices.notices.isEmpty());
}

void UsuariosSistemaProviderTest::renameChangesTheSharedRecordInPlace_data()
{
    QTest::addColumn<QString>("nuevo");
    QTest::addColumn<QString>("failure");
    // This row runs first and its rename persists, so the next row starts from the new name. That
    // is why the test reads the old name from the record instead of assuming it.
    QTest::newRow("accepted") << "Ana Torres Vega"
                              << "";
    QTest::newRow("empty name refused by the backend") << ""
                                                       << "El nombre es obligatorio";
}

void UsuariosSistemaProviderTest::renameChangesTheSharedRecordInPlace()
{
    QFETCH(QString, nuevo);
    QFETCH(QString, failure);
    auto provider = loaded();
    QVERIFY(provider);
    const QString id = account(0).id;
    // Holding the pointer across the rename lets the test tell an edited record from a replaced
    // one: a replacement would leave this object with the old name.
    const UsuarioRef record = findById(*provider, id);
    QVERIFY(record);
    const QString before = record->nombre;
    const QStringList order = idsOf(*provider);
    // Names are stored by position, which is sound because the order is checked again before they
    // are compared.
    QList<QString> othersBefore;
    for (const UsuarioRef& usuario : provider->usuarios())
        othersBefore << usuario->nombre;
    QSignalSpy changed(provider.get(), &UsuariosSistemaProvider::changed);

    QFuture<void> rename = provider->actualizarUsuario(id, nuevo);
    QVERIFY(AdminBackend::waitFor(rename));
    QCOMPARE(failureOf(rename), failure);
    QCOMPARE(idsOf(*provider), order);
    QCOMPARE(findById(*provider, id), record); // the same object, changed in place
    if (failure.isEmpty()) {
        QCOMPARE(record->nombre, nuevo);
        QCOMPARE(changed.size(), 1);
        QVERIFY(m_notices.notices.isEmpty());
        // Only that record changed.
        for (int i = 0; i < provider->usuarios().size(); ++i) {
            if (provider->usuarios().at(i)->_id != id)
                QCOMPARE(provider->usuarios().at(i)->nombre, othersBefore.at(i));
        }
        // A second provider reads the name from the backend, proving that the rename was stored
        // and not just applied to the local record.
        auto reloaded = loaded();
        QVERIFY(reloaded);
        QCOMPARE(findById(*reloaded, id)->nombre, nuevo);
    } else {
        QCOMPARE(record->nombre, before);
        QCOMPARE(changed.size(), 0);
        // Unlike a refused load, a refused rename is also shown to the user, exactly once and with
        // the same text as the future's failure.
        QCOMPARE(m_notices.errors(), QStringList{failure});
    }
}

void UsuariosSistemaProviderTest::stateSwitch_data()
{
    QTest::addColumn<bool>("asDeveloper");
    QTest::newRow("developer switches it") << true;
    QTest::newRow("refused to a non-developer") << false;
}

void UsuariosSistemaProviderTest::stateSwitch()
{
    QFETCH(bool, asDeveloper);
    auto provider = loaded();
    QVERIFY(provider);
    const QString id = account(1).id;
    const UsuarioRef record = findById(*provider, id);
    QVERIFY(record);
    // The expectation is relative to this value because the developer row leaves the account
    // flipped for the row after it.
    const bool before = record->estado;
    QSignalSpy changed(provider.get(), &UsuariosSistemaProvider::changed);

    // The session changes only after loading, since a non-developer could not have loaded the
    // list.
    if (!asDeveloper)
        m_backend.signInAs(account(2));
    QFuture<void> flip = provider->desactivarUsuario(id);
    QVERIFY(AdminBackend::waitFor(flip));
    QCOMPARE(failureOf(flip), QString()); // never fails outwardly
    QVERIFY(m_notices.notices.isEmpty());
    QCOMPARE(record->estado, asDeveloper ? !before : before);
    QCOMPARE(changed.size(), asDeveloper ? 1 : 0);

    // What the backend now holds agrees with the list.
    m_backend.signInAs(m_backend.dev());
    // Needs the developer session restored just above; with account 2 still signed in, the load
    // would be refused and give null.
    auto reloaded = loaded();
    QVERIFY(reloaded);
    QCOMPARE(findById(*reloaded, id)->estado, record->estado);
}

void UsuariosSistemaProviderTest::stateSwitchOfARecordThatLeftTheList()
{
    auto provider = loaded();
    QVERIFY(provider);
    const QString id = account(3).id;
    QVERIFY(findById(*provider, id));
    // Giving a role takes the account off the list for the rest of the run, so account 3 is used
    // in no other test.
    QVERIFY(AdminBackend::waitFor(provider->privilegiarUsuario(id, QStringLiteral("USER_ROLE"))));
    QVERIFY(!findById(*provider, id));
    const QStringList remaining = idsOf(*provider);
    // Attached after the role assignment, so the count covers the state switch alone. With no
    // matching record left in the list, it must stay at zero.
    QSignalSpy changed(provider.get(), &UsuariosSistemaProvider::changed);

    QFuture<void> flip = provider->desactivarUsuario(id); // the backend accepts it
    QVERIFY(AdminBackend::waitFor(flip));
    QCOMPARE(failureOf(flip), QString());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(idsOf(*provider), remaining);
    QVERIFY(m_notices.notices.isEmpty());
}

void UsuariosSistemaProviderTest::roleAssignment_data()
{
    QTest::addColumn<int>("who");
    QTest::addColumn<QString>("rol");
    QTest::addColumn<QString>("failure");
    // Each accepted row needs its own account, because a successful assignment removes it from
    // later loads.
    QTest::newRow("plain user role") << 4 << "USER_ROLE"
                                     << "";
    QTest::newRow("developer role") << 5 << "DEV_ROLE"
                                    << "";
    QTest::newRow("unknown role refused") << 2 << "ROOT"
                                          << "El rol debe ser USER_ROLE o DEV_ROLE";
}

void UsuariosSistemaProviderTest::roleAssignment()
{
    QFETCH(int, who);
    QFETCH(QString, rol);
    QFETCH(QString, failure);
    auto provider = loaded();
    QVERIFY(provider);
    const QString id = account(who).id;
    QVERIFY(findById(*provider, id));
    // An accepted role must remove just this id and keep the others in order. With account 3
    // already gone, giving a role to account 4 leaves accounts 0, 1, 2 and 5.
    QStringList expected = idsOf(*provider);
    if (failure.isEmpty())
        expected.removeAll(id);
    QSignalSpy changed(provider.get(), &UsuariosSistemaProvider::changed);

    QFuture<void> assign = provider->privilegiarUsuario(id, rol);
    QVERIFY(AdminBackend::waitFor(assign));
    QCOMPARE(failureOf(assign), failure);
    QCOMPARE(idsOf(*provider), expected);
    QCOMPARE(changed.size(), failure.isEmpty() ? 1 : 0);
    QCOMPARE(m_notices.errors(), failure.isEmpty() ? QStringList() : QStringList{failure});

    // The next load shows what the backend then holds.
    auto reloaded = loaded();
    QVERIFY(reloaded);
    // The account is listed again only if the assignment was refused.
    QCOMPARE(bool(findById(*reloaded, id)), !failure.isEmpty());
}

// The guiless main creates a QCoreApplication, which provides an event loop without needing a
// display.
QTEST_GUILESS_MAIN(UsuariosSistemaProviderTest)
#include "tst_admin_state.moc"
