/*
 * Checks a table model that turns account records into display rows and narrows them by state,
 * name or creation date. The tests build records from JSON, hand them to a fresh source, apply
 * filters and read the result back through rows, cells and signals. Two rules run through the
 * expectations: a new filter replaces the previous one instead of adding to it, and dates follow
 * the stored UTC day whatever the local time zone. Nothing is shared between tests, so they can
 * run in any order.
 */
#include "datatables/UsuarioDTS.h"
#include "platform/daterange/DateRange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Runs with TZ=Asia/Tokyo (UTC+9), so a date shown in local time instead of the stored instant's
// own zone is caught: 23:30 UTC on 5 March is already 6 March in Tokyo.

namespace {

// A record as the backend sends it, read through the real reader.
UsuarioRef usuario(const QString& id, const QString& nombre, bool estado, const QString& fecha,
                   const QString& correo = QStringLiteral("X@Example.COM"))
{
    // The keys must match those the reader looks up. The default address has mixed capitals, and
    // the role is empty as for the accounts this table lists.
    const QJsonObject map{{QStringLiteral("_id"), id},        {QStringLiteral("nombre"), nombre},
                          {QStringLiteral("correo"), correo}, {QStringLiteral("estado"), estado},
                          {QStringLiteral("rol"), QString()}, {QStringLiteral("fechaCreacion"), fecha},
                          {QStringLiteral("__v"), 0}};
    // The record is held by a shared pointer, so a test that keeps its copy can later edit the
    // same object the source displays.
    return std::make_shared<UsuarioT>(UsuarioT::fromMap(map));
}

// ISO text with "Z", as the backend writes it. The table shows and filters by this day, so in
// Tokyo the late-evening records are a local day ahead of the day they are shown and filtered under.
QString utcInstant(QDate day, QTime time)
{
    // Milliseconds are written out because the samples sit on the very edge of a day, as in
    // 2024-03-05T23:59:59.999Z.
    return QDateTime(day, time, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The middle day of the samples; the other creation days are offsets from it.
const QDate kDay(2024, 3, 5);

// Active: a1, a2, a4. Names mix capitals on purpose. Creation days around 5 March (stored UTC day).
QList<UsuarioRef> sampleUsers()
{
    // The times probe both edges of 5 March: a1 is its first millisecond and a2 its last, while a3
    // falls one millisecond before a1 and a4 one after a2. The list is not in date order, a3 being
    // the oldest, so a result such as a1, a2, a3, a4 also shows that filtering keeps the source
    // order.
    return {
        usuario(QStringLiteral("a1"), QStringLiteral("Ana María"), true, utcInstant(kDay, QTime(0, 0))),
        usuario(QStringLiteral("a2"), QStringLiteral("JUANA"), true, utcInstant(kDay, QTime(23, 59, 59, 999))),
        usuario(QStringLiteral("a3"), QStringLiteral("mariana"), false,
                utcInstant(kDay.addDays(-1), QTime(23, 59, 59, 999))),
        usuario(QStringLiteral("a4"), QStringLiteral("Pedro"), true, utcInstant(kDay.addDays(1), QTime(0, 0))),
        usuario(QStringLiteral("a5"), QStringLiteral("Óscar"), false, utcInstant(kDay.addDays(2), QTime(12, 0))),
    };
}

QStringList ids(const UsuarioDTS& source)
{
    // Reads through the model interface, so it sees the rows left by the current filter, in the
    // order a view would show them.
    QStringList result;
    for (int row = 0; row < source.rowCount(); ++row)
        result << source.data(source.index(row, UsuarioDTS::ColumnId)).toString();
    return result;
}

// One filter step: "estado:<value>", "nombre:<text>" or "fecha:<first day>..<last day>" (ISO days).
void apply(UsuarioDTS& source, const QString& step)
{
    // Only the first colon separates kind from value. "estado:" therefore gives an empty value,
    // which is how a step clears a filter.
    const QString kind = step.section(u':', 0, 0);
    const QString value = step.section(u':', 1);
    if (kind == QLatin1String("estado")) {
        source.setFiltro(value);
    } else if (kind == QLatin1String("nombre")) {
        source.setFiltroPorNombre(value);
    } else {
        // "2024-03-04..2024-03-06" splits at the two dots into first and last day. Any kind other
        // than the two above is read as a date range, so a misspelt step would end up here.
        const DateRange range{QDate::fromString(value.section(QStringLiteral(".."), 0, 0), Qt::ISODate),
                              QDate::fromString(value.section(QStringLiteral(".."), 1, 1), Qt::ISODate)};
        // The source filters by instants, so the range supplies the first instant of its first day
        // and the last instant of its last day.
        source.filterByDate(range.firstInstant(), range.lastInstant());
    }
}

} // namespace

// Each slot ending in _data fills the table for the test of the same name, which then runs once
// per row.
class UsuarioDTSTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fechaIsTheStoredDay_data();
    void fechaIsTheStoredDay();
    void cellsOfARow_data();
    void cellsOfARow();
    void filters_data();
    void filters();
    void everyFilterAnnouncesAndCountsExactly();
    void confirmationWordingFollowsTheState_data();
    void confirmationWordingFollowsTheState();
};

void UsuarioDTSTest::fechaIsTheStoredDay_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("5 March 2024") << "2024-03-05T10:00:00.000Z"
                                  << "05/03/2024";
    QTest::newRow("just before midnight UTC") << "2024-03-05T23:30:00.000Z"
                                              << "05/03/2024";
    // This stored text has no milliseconds, unlike the rows above, so the reader has to accept
    // both forms.
    QTest::newRow("just after midnight UTC") << "2024-03-06T00:00:01Z"
                                             << "06/03/2024";
    QTest::newRow("two-digit day and month") << "2023-12-31T12:00:00.000Z"
                                             << "31/12/2023";
    // Day and month are padded to two digits but the year is not: 0987 is shown as 987.
    QTest::newRow("year not padded") << "0987-07-09T12:00:00.000Z"
                                     << "09/07/987";
}

void UsuarioDTSTest::fechaIsTheStoredDay()
{
    QFETCH(QString, stored);
    // The first argument supplies the signed-in account's role. It is left empty because dates do
    // not depend on it, so getRow has to work without one.
    UsuarioDTS source({}, {usuario(QStringLiteral("x"), QStringLiteral("x"), true, stored)});
    QTEST(source.getRow(0).fecha, "shown");
    QTEST(source.data(source.index(0, UsuarioDTS::ColumnFecha)).toString(), "shown");

    // The date filter picks the record under the day it shows, and under no neighbouring day.
    QFETCH(QString, shown);
    // Rebuilds the day from the shown text, whose parts run day, month, year: "31/12/2023" becomes
    // QDate(2023, 12, 31).
    const QStringList parts = shown.split(u'/');
    const QDate day(parts.at(2).toInt(), parts.at(1).toInt(), parts.at(0).toInt());
    QVERIFY(day.isValid());
    // The first pass, for the day before, leaves no rows. The second must still find the record,
    // so each date filter has to start again from the full list.
    for (int offset : {-1, 0, 1}) {
        const DateRange range{day.addDays(offset), day.addDays(offset)};
        source.filterByDate(range.firstInstant(), range.lastInstant());
        QCOMPARE(source.rowCount(), offset == 0 ? 1 : 0);
    }
}

void UsuarioDTSTest::cellsOfARow_data()
{
    // The first four columns are the input, the record's fields and the signed-in role; the other
    // five are the expected cells.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("correo");
    QTest::addColumn<bool>("estado");
    QTest::addColumn<QString>("signedInRol");
    QTest::addColumn<QString>("nombreCell");
    QTest::addColumn<QString>("correoCell");
    QTest::addColumn<QString>("estadoCell");
    QTest::addColumn<QColor>("estadoColor");
    QTest::addColumn<bool>("privilegio");

    const QColor green(0x4C, 0xAF, 0x50);
    const QColor red(0xF4, 0x43, 0x36);
    // The accented letters check that upper-casing covers more than ASCII: é must become É.
    QTest::newRow("active, developer signed in") << "José Pérez"
                                                 << "Jose.Perez@Mail.COM" << true << "DEV_ROLE"
                                                 << "JOSÉ PÉREZ"
                                                 << "jose.perez@mail.com"
                                                 << "Activo" << green << true;
    QTest::newRow("inactive, plain user signed in") << "ana"
                                                    << "ANA@X.ORG" << false << "USER_ROLE"
                                                    << "ANA"
                                                    << "ana@x.org"
                                                    << "Desactivado" << red << false;
    QTest::newRow("role-less account signed in") << "Bo"
                                                 << "b@x" << true << ""
                                                 << "BO"
                                                 << "b@x"
                                                 << "Activo" << green << false;
    // The right to give roles needs an exact match with DEV_ROLE; a prefix or substring test would
    // wrongly pass this row.
    QTest::newRow("a role that merely contains DEV_ROLE") << "Bo"
                                                          << "b@x" << true << "DEV_ROLE_OLD"
                                                          << "BO"
                                                          << "b@x"
                                                          << "Activo" << green << false;
}

void UsuarioDTSTest::cellsOfARow()
{
    QFETCH(QString, nombre);
    QFETCH(QString, correo);
    QFETCH(bool, estado);
    QFETCH(QString, signedInRol);
    const UsuarioRef record =
        usuario(QStringLiteral("65f0c0ffee"), nombre, estado, QStringLiteral("2024-03-05T10:00:00Z"), correo);
    // The role is supplied through a callable, so the source asks for it instead of storing a
    // fixed value at construction.
    UsuarioDTS source([signedInRol] { return signedInRol; }, {record});

    const UsuarioRow row = source.getRow(0);
    QCOMPARE(row.id, QStringLiteral("65f0c0ffee"));
    QTEST(row.nombre, "nombreCell");
    QTEST(row.correo, "correoCell");
    QTEST(row.estado, "estadoCell");
    QTEST(row.estadoColor, "estadoColor");
    QTEST(row.puedePrivilegiar, "privilegio");
    // Compares pointers: the row must carry the very record that was passed in, not a copy.
    QCOMPARE(row.usuario, record);
    QTEST(source.data(source.index(0, UsuarioDTS::ColumnEstado), Qt::ForegroundRole).value<QColor>(), "estadoColor");
    QTEST(source.data(source.index(0, UsuarioDTS::ColumnNombre)).toString(), "nombreCell");

    // The record is shared: a change made by the list's owner shows in the next row read.
    record->estado = !estado;
    // The expected text is the opposite of the row's initial state. It appears without any reload
    // or filter call, so getRow has to build its texts from the record on each read.
    QCOMPARE(source.getRow(0).estado, estado ? QStringLiteral("Desactivado") : QStringLiteral("Activo"));
}

void UsuarioDTSTest::filters_data()
{
    // Steps are applied from left to right to one source, and the ids are compared in row order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");

    const QStringList all{"a1", "a2", "a3", "a4", "a5"};
    QTest::newRow("no filter") << QStringList{} << all;
    QTest::newRow("Activo") << QStringList{"estado:Activo"} << QStringList{"a1", "a2", "a4"};
    QTest::newRow("Desactivado") << QStringList{"estado:Desactivado"} << QStringList{"a3", "a5"};
    QTest::newRow("Todos has no value") << QStringList{"estado:Activo", "estado:"} << all;
    QTest::newRow("unknown state shows all") << QStringList{"estado:Otro"} << all;
    // The text may match anywhere in the name: at the start of "Ana María" and at the end of
    // "JUANA" and "mariana".
    QTest::newRow("name, lower-case text") << QStringList{"nombre:ana"} << QStringList{"a1", "a2", "a3"};
    QTest::newRow("name, upper-case text") << QStringList{"nombre:ANA"} << QStringList{"a1", "a2", "a3"};
    // Both letters differ in case from "Óscar", so the accented one must be compared without
    // regard to case as well.
    QTest::newRow("name, mixed text and accents") << QStringList{"nombre:óS"} << QStringList{"a5"};
    QTest::newRow("name, no match") << QStringList{"nombre:zz"} << QStringList{};
    // The inactive a3 is the telling entry: if the filters were combined, only a1 and a2 would
    // remain.
    QTest::newRow("name after state ignores the state")
        << QStringList{"estado:Activo", "nombre:ana"} << QStringList{"a1", "a2", "a3"};
    QTest::newRow("cleared name shows all after a state") << QStringList{"estado:Desactivado", "nombre:"} << all;
    // Pedro is active, so combining both filters would show nobody; the two inactive accounts
    // appear because the name was dropped.
    QTest::newRow("state after name ignores the name")
        << QStringList{"nombre:pedro", "estado:Desactivado"} << QStringList{"a3", "a5"};
    // Both ends are inclusive: a1 sits exactly on the first instant and a2 on the last
    // millisecond.
    QTest::newRow("one-day range holds the whole day")
        << QStringList{"fecha:2024-03-05..2024-03-05"} << QStringList{"a1", "a2"};
    QTest::newRow("day after the range shows nobody of it")
        << QStringList{"fecha:2024-03-06..2024-03-06"} << QStringList{"a4"};
    QTest::newRow("range over days") << QStringList{"fecha:2024-03-04..2024-03-06"}
                                     << QStringList{"a1", "a2", "a3", "a4"};
    QTest::newRow("range with nobody") << QStringList{"fecha:2024-02-01..2024-02-28"} << QStringList{};
    QTest::newRow("state after dates ignores the dates")
        << QStringList{"fecha:2024-03-05..2024-03-05", "estado:Desactivado"} << QStringList{"a3", "a5"};
    // Only Óscar was created on 7 March, so his appearing shows that the search for "pedro" no
    // longer applies.
    QTest::newRow("dates after a name ignore the name")
        << QStringList{"nombre:pedro", "fecha:2024-03-07..2024-03-07"} << QStringList{"a5"};
}

void UsuarioDTSTest::filters()
{
    QFETCH(QStringList, steps);
    UsuarioDTS source({}, sampleUsers());
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (const QString& step : std::as_const(steps))
        apply(source, step);
    QTEST(ids(source), "shown");
    // Filtering narrows the visible rows only; the full list keeps its five records, which is what
    // lets the next filter widen the view again.
    QCOMPARE(source.allUsers().size(), 5);
}

void UsuarioDTSTest::everyFilterAnnouncesAndCountsExactly()
{
    // A source without records must still report its six columns, so that a view can draw the
    // header.
    UsuarioDTS empty({}, {});
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.selectedRowCount(), 0);
    QCOMPARE(empty.columnCount(), 6);

    UsuarioDTS source({}, sampleUsers());
    // The spies are attached after construction, so they count only what the three filters send.
    QSignalSpy resets(&source, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&source, &UsuarioDTS::changed);
    source.setFiltro(QStringLiteral("Activo"));
    QCOMPARE(source.rowCount(), 3);
    // The letter "a" occurs in every sample name except Pedro, which gives 4. Applied on top of
    // the state filter it would give 2.
    source.setFiltroPorNombre(QStringLiteral("a"));
    QCOMPARE(source.rowCount(), 4);
    const DateRange range{kDay, kDay};
    source.filterByDate(range.firstInstant(), range.lastInstant());
    QCOMPARE(source.rowCount(), 2);
    // Each filter call must cause exactly one model reset and one changed signal, even though
    // every call replaces a filter already in place.
    QCOMPARE(resets.size(), 3);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(source.headerData(UsuarioDTS::ColumnAcciones, Qt::Horizontal).toString(), QStringLiteral("ACCIONES"));
}

void UsuarioDTSTest::confirmationWordingFollowsTheState_data()
{
    QTest::addColumn<bool>("estado");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("accion");
    // The wording names the action about to happen, so an active account is asked about
    // deactivation and an inactive one about activation.
    QTest::newRow("active") << true << "¿Está seguro de Desactivarlo?"
                            << "Desactivar";
    QTest::newRow("inactive") << false << "¿Está seguro de Activarlo?"
                              << "Activar";
}

void UsuarioDTSTest::confirmationWordingFollowsTheState()
{
    QFETCH(bool, estado);
    const UsuarioRef record =
        usuario(QStringLiteral("x"), QStringLiteral("x"), estado, QStringLiteral("2024-01-01T00:00:00Z"));
    QTEST(UsuarioDTS::tituloConfirmacion(*record), "titulo");
    QTEST(UsuarioDTS::accionConfirmacion(*record), "accion");
    const auto roles = UsuarioDTS::opcionesRol();
    QCOMPARE(roles.size(), 2);
    // Each pair holds the label to show first and the role code second; the order of the pairs is
    // part of the expectation.
    QCOMPARE(roles.at(0), qMakePair(QStringLiteral("Usuario"), QStringLiteral("USER_ROLE")));
    QCOMPARE(roles.at(1), qMakePair(QStringLiteral("Desarrollador"), QStringLiteral("DEV_ROLE")));
}

// No GUI application is needed, since the model and QColor values work without a window system.
QTEST_GUILESS_MAIN(UsuarioDTSTest)
#include "tst_admin_table_source.moc"
