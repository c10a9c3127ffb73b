// Reading, writing and rejecting the backend's records.
#include "models/Conexiones.h"
#include "models/http/AuthResponse.h"
#include "models/http/HostResponse.h"
#include "models/http/UsuarioResponse.h"
#include "models/RecordError.h"
#include "models/Usuario.h"
#include "models/UsuarioT.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// Turns fixture text into an object. Malformed JSON aborts the run through qFatal, because an
// unparsed document would give an empty object and a typo would then look like a record with its
// keys absent. Text that parses but is a list also comes out as an empty object, so fixtures here
// must be objects.
QJsonObject obj(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json);
    return document.object();
}

// A complete user with its keys in the order Usuario writes them. It is kept as text rather than
// as an object so that it can be spliced into the "usuario" key of the AuthResponse fixtures by
// plain concatenation.
const char* const kUsuario = R"({"rol":"DEV_ROLE","estado":true,"_id":"u1","nombre":"Ana","verificado":true,
    "correo":"ana@example.com","fechaCreacion":"2024-03-09T08:07:06.543Z","__v":3})";

// Returns the RecordError text of `read`, or a null text when it did not throw.
QString failureOf(const std::function<void()>& read)
{
    // Just RecordError is caught; another exception type leaves the helper, so a reader that fails
    // in the wrong way is not counted as a proper rejection. Callers test the result with
    // isNull(), since an empty text would still mean that something was thrown.
    try {
        read();
    } catch (const RecordError& error) {
        return error.text();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot named X_data with X: the table
// is filled first, then X runs once per row. A renamed test therefore needs its _data slot renamed
// with it, or its QFETCH calls find no data.
class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostDefaultsWhenKeysAbsentOrNull_data();
    void hostDefaultsWhenKeysAbsentOrNull();
    void hostReadsEveryFieldAndWritesInOrder();
    void hostSignInMethodsReadAndWritten();
    void elevenValueConstructorAndInitial();
    void usersDefaults();
    void wrongShapesFail_data();
    void wrongShapesFail();
    void dateTimesWriteBackTheirOwnText_data();
    void dateTimesWriteBackTheirOwnText();
    void fractionsOfHoursAndMinutesKeepTheirMilliseconds_data();
    void fractionsOfHoursAndMinutesKeepTheirMilliseconds();
    void wholeNumbersAcceptIntegralValuesOnly();
    void envelopesReadListsInOrderAndWriteTheirKeys();
    void emptyListsGiveEmptyRecordLists();
    void writersRoundTrip();
};

// Both rows go through the same checks, which is what makes a null value and a missing key
// equivalent for a host. The null row has to spell out its keys, so a new field with a default
// should be added there as well.
void RecordsTest::hostDefaultsWhenKeysAbsentOrNull_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("absent") << QByteArray("{}");
    QTest::newRow("null") << QByteArray(R"({"estado":null,"_id":null,"nombre":null,"owner":null,"usuario":null,
        "direccionip":null,"img":null,"port":null,"password":null,"__v":null,"fechaCreacion":null,
        "metodosAuth":null})");
}

void RecordsTest::hostDefaultsWhenKeysAbsentOrNull()
{
    QFETCH(QByteArray, json);
    const Conexiones host = Conexiones::fromMap(obj(json.constData()));
    QCOMPARE(host.estado, true);
    QCOMPARE(host.port, 22);
    QCOMPARE(host.__v, 0);
    // QString's comparison treats a null string and an empty one as equal, so this loop requires
    // the texts to be empty without fixing which of the two the reader produces.
    for (const QString& text : {host._id, host.nombre, host.owner, host.usuario, host.direccionip, host.img,
                                host.password, host.fechaCreacion})
        QCOMPARE(text, QString(""));
    QVERIFY(host.metodosAuth.isEmpty());
}

// The values for estado, port and __v differ from the defaults (true, 22, 0), so a key the reader
// skipped would show up. The creation date "ayer" is accepted here because a host keeps that field
// as plain text; the same word makes a Usuario fail in wrongShapesFail.
void RecordsTest::hostReadsEveryFieldAndWritesInOrder()
{
    // Keys deliberately shuffled: the writer's order must not come from the reader's.
    const Conexiones host = Conexiones::fromMap(obj(R"({"password":"s3cret","port":2222,"fechaCreacion":"ayer",
        "img":"assets/icons/linux.svg","_id":"h1","usuario":"root","nombre":"web","owner":"u1","estado":false,
        "direccionip":"10.0.0.5","__v":7})"));
    QCOMPARE(host, Conexiones(false, "h1", "web", "u1", "root", "10.0.0.5", "assets/icons/linux.svg", 2222, "s3cret", 7,
                              "ayer"));
    // The key order has to come from the map that toMap() returns. A QJsonObject sorts its keys,
    // so this check would be meaningless after a conversion with toJsonObject().
    QCOMPARE(host.toMap().keys(), QStringList({"estado", "_id", "nombre", "owner", "usuario", "direccionip", "img",
                                               "port", "password", "__v", "fechaCreacion"}));
    // The whole text is compared, which fixes the compact form without spaces as well as the
    // order, and shows that port and __v are written as numbers and estado as a boolean.
    QCOMPARE(host.toJson(), QString(R"({"estado":false,"_id":"h1","nombre":"web","owner":"u1","usuario":"root",)"
                                    R"("direccionip":"10.0.0.5","img":"assets/icons/linux.svg","port":2222,)"
                                    R"("password":"s3cret","__v":7,"fechaCreacion":"ayer"})"));
}

// Covers the two optional lists of a host, metodosAuth and saltos. They follow one rule: the order
// of the elements is kept, a filled list is written at the end of the record, and an empty list
// leaves no key behind.
void RecordsTest::hostSignInMethodsReadAndWritten()
{
    // Read in the record's order and written last, after every key older records have.
    const Conexiones host = Conexiones::fromMap(
        obj(R"({"metodosAuth":["keyboard-interactive","publickey"],"_id":"h2","fechaCreacion":"hoy"})"));
    QCOMPARE(host.metodosAuth, QStringList({"keyboard-interactive", "publickey"}));
    QCOMPARE(host.toMap().keys().last(), QString("metodosAuth"));
    QVERIFY(host.toJson().endsWith(R"("fechaCreacion":"hoy","metodosAuth":["keyboard-interactive","publickey"]})"));
    // Reading back what was written must give an equal record, so the list has to survive both
    // directions and not just appear in the text.
    QCOMPARE(Conexiones::fromMap(host.toMap().toJsonObject()), host);

    // An empty list is a host of the password alone: written exactly as one saved before methods existed.
    const Conexiones plain = Conexiones::fromMap(obj(R"({"metodosAuth":[],"_id":"h3"})"));
    QVERIFY(plain.metodosAuth.isEmpty());
    QVERIFY(!plain.toMap().keys().contains(QString("metodosAuth")));
    // A host read with an empty list and a host read without the key must produce identical text.
    // If "metodosAuth":[] were written, the two would differ although they mean the same.
    QCOMPARE(plain.toJson(), Conexiones::fromMap(obj(R"({"_id":"h3"})")).toJson());

    // The jump chain the same way: its order kept, written after the methods, absent when empty.
    const Conexiones behind =
        Conexiones::fromMap(obj(R"({"saltos":["b2","b1"],"metodosAuth":["publickey"],"_id":"h4"})"));
    // "b2" comes before "b1" on purpose: a reader or writer that sorted the chain would give b1,
    // b2 and fail here.
    QCOMPARE(behind.saltos, QStringList({"b2", "b1"}));
    QVERIFY(behind.toJson().endsWith(R"("metodosAuth":["publickey"],"saltos":["b2","b1"]})"));
    QCOMPARE(Conexiones::fromMap(behind.toMap().toJsonObject()), behind);
    // The read list is empty, so the key must vanish on writing even though the input contained
    // it.
    QVERIFY(!Conexiones::fromMap(obj(R"({"saltos":[],"_id":"h5"})")).toMap().keys().contains(QString("saltos")));
}

void RecordsTest::elevenValueConstructorAndInitial()
{
    // Nearly every argument has a value of its own, so two swapped parameters of the long
    // positional constructor show up under the wrong key. The lists are not among the parameters
    // and stay empty, which is why the expected object has no key for them.
    const Conexiones made(true, "i", "n", "o", "u", "d", "img", 2200, "p", 4, "f");
    QCOMPARE(made.toMap().toJsonObject(), obj(R"({"estado":true,"_id":"i","nombre":"n","owner":"o","usuario":"u",
        "direccionip":"d","img":"img","port":2200,"password":"p","__v":4,"fechaCreacion":"f"})"));

    // The stamp is taken inside initial(), so it can only be checked against a window. One second
    // of slack on either side keeps rounding of the written text from failing the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Conexiones placeholder = Conexiones::initial();
    // The placeholder is not the same as a host read from an empty object: estado is false here
    // but true there, and the texts are filled in instead of empty.
    QCOMPARE(placeholder.estado, false);
    QCOMPARE(placeholder._id, QString("0"));
    QCOMPARE(placeholder.nombre, QString("Sin nombre"));
    QCOMPARE(placeholder.owner, QString("Sin propietario"));
    QCOMPARE(placeholder.usuario, QString("Sin usuario"));
    QCOMPARE(placeholder.direccionip, QString("0.0.0.0"));
    QCOMPARE(placeholder.img, QString("assets/icons/server.svg"));
    QCOMPARE(placeholder.password, QString(""));
    QCOMPARE(placeholder.port, 22);
    QCOMPARE(placeholder.__v, 0);
    const QDateTime stamped = QDateTime::fromString(placeholder.fechaCreacion, Qt::ISODateWithMs);
    QVERIFY2(stamped.isValid(), qPrintable(placeholder.fechaCreacion));
    QCOMPARE(stamped.timeSpec(), Qt::LocalTime); // local time, written without a zone
    QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTime().addSecs(1));
}

// The minimal record holds fechaCreacion because both user readers refuse a record without it; the
// other fields fall back to defaults. The second half reads a full record and checks the order in
// which the keys are written.
void RecordsTest::usersDefaults()
{
    const QJsonObject minimal = obj(R"({"fechaCreacion":"2024-01-01T00:00:00Z"})");
    const Usuario user = Usuario::fromMap(minimal);
    QCOMPARE(user.estado, false);
    QCOMPARE(user.verificado, false);
    QCOMPARE(user.rol, QString(""));
    QCOMPARE(user.__v, 0);
    const UsuarioT listed = UsuarioT::fromMap(minimal);
    QCOMPARE(listed.estado, true); // the list's default differs from the signed-in user's
    QCOMPARE(listed.nombre, QString(""));

    const Usuario full = Usuario::fromMap(obj(kUsuario));
    QCOMPARE(full.rol, QString("DEV_ROLE"));
    QCOMPARE(full.estado, true);
    QCOMPARE(full._id, QString("u1"));
    QCOMPARE(full.nombre, QString("Ana"));
    QCOMPARE(full.verificado, true);
    QCOMPARE(full.correo, QString("ana@example.com"));
    // Comparing QDateTime values compares the moment in time, so this shows that the text was
    // really parsed, down to the 543 milliseconds, and read as UTC.
    QCOMPARE(full.fechaCreacion.dateTime(), QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6, 543), Qt::UTC));
    QCOMPARE(full.__v, 3);
    QCOMPARE(full.toMap().keys(),
             QStringList({"rol", "estado", "_id", "nombre", "verificado", "correo", "fechaCreacion", "__v"}));
    // The same fixture is read as a listed user. Its "verificado" key is no error for UsuarioT,
    // but it is not carried over: seven keys are written instead of eight.
    QCOMPARE(UsuarioT::fromMap(obj(kUsuario)).toMap().keys(),
             QStringList({"rol", "estado", "_id", "nombre", "correo", "fechaCreacion", "__v"}));
}

// A row names the record type to read, the input and the path of the field at fault. The type must
// be a key of the table in wrongShapesFail. Inputs are otherwise acceptable for their type, so
// that the named field is the one that causes the failure.
void RecordsTest::wrongShapesFail_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("named"); // the field the error must name

    // Text is not converted to a number even when it holds one, and the next row shows that 22.5
    // is refused rather than rounded or cut to 22.
    QTest::newRow("host port as text") << "Conexiones" << QByteArray(R"({"port":"22"})") << "port";
    QTest::newRow("host port fractional") << "Conexiones" << QByteArray(R"({"port":22.5})") << "port";
    QTest::newRow("host estado as text") << "Conexiones" << QByteArray(R"({"estado":"true"})") << "estado";
    QTest::newRow("host _id as number") << "Conexiones" << QByteArray(R"({"_id":5})") << "_id";
    QTest::newRow("host __v as bool") << "Conexiones" << QByteArray(R"({"__v":true})") << "__v";
    QTest::newRow("host metodosAuth as text")
        << "Conexiones" << QByteArray(R"({"metodosAuth":"publickey"})") << "metodosAuth";
    // One wrong element rejects the whole list instead of being skipped. The expected name is that
    // of the list, without an index, unlike the records inside an envelope further down.
    QTest::newRow("host metodosAuth with a number")
        << "Conexiones" << QByteArray(R"({"metodosAuth":["publickey",1]})") << "metodosAuth";
    QTest::newRow("host metodosAuth as object") << "Conexiones" << QByteArray(R"({"metodosAuth":{}})") << "metodosAuth";
    QTest::newRow("host fechaCreacion as number")
        << "Conexiones" << QByteArray(R"({"fechaCreacion":1})") << "fechaCreacion";
    QTest::newRow("user without fechaCreacion") << "Usuario" << QByteArray(R"({"nombre":"Ana"})") << "fechaCreacion";
    QTest::newRow("user fechaCreacion null") << "Usuario" << QByteArray(R"({"fechaCreacion":null})") << "fechaCreacion";
    QTest::newRow("user fechaCreacion not a date")
        << "Usuario" << QByteArray(R"({"fechaCreacion":"ayer"})") << "fechaCreacion";
    // This text has the shape of a date but month 13 and day 40 do not exist, so the reader must
    // check that the parsed date is valid and not just that the text looks right.
    QTest::newRow("user fechaCreacion impossible")
        << "Usuario" << QByteArray(R"({"fechaCreacion":"2024-13-40T00:00:00Z"})") << "fechaCreacion";
    QTest::newRow("user verificado as number") << "Usuario"
                                               << QByteArray(R"({"fechaCreacion":"2024-01-01T00:00:00Z",)"
                                                             R"("verificado":1})")
                                               << "verificado";
    QTest::newRow("listed user without fechaCreacion")
        << "UsuarioT" << QByteArray(R"({"rol":"USER_ROLE"})") << "fechaCreacion";
    QTest::newRow("listed user estado as text") << "UsuarioT"
                                                << QByteArray(R"({"fechaCreacion":"2024-01-01T00:00:00Z",)"
                                                              R"("estado":"no"})")
                                                << "estado";
    QTest::newRow("auth without token") << "AuthResponse" << (QByteArray(R"({"usuario":)") + kUsuario + "}") << "token";
    QTest::newRow("auth token as number")
        << "AuthResponse" << (QByteArray(R"({"token":12,"usuario":)") + kUsuario + "}") << "token";
    QTest::newRow("auth without usuario") << "AuthResponse" << QByteArray(R"({"token":"t"})") << "usuario";
    QTest::newRow("auth usuario as text")
        << "AuthResponse" << QByteArray(R"({"token":"t","usuario":"Ana"})") << "usuario";
    // An error inside a nested record carries the outer key as a prefix: the empty user lacks its
    // date, and the path becomes usuario.fechaCreacion.
    QTest::newRow("auth user without date")
        << "AuthResponse" << QByteArray(R"({"token":"t","usuario":{}})") << "usuario.fechaCreacion";
    QTest::newRow("hosts without total") << "HostResponse" << QByteArray(R"({"conexiones":[]})") << "total";
    QTest::newRow("hosts total as text") << "HostResponse" << QByteArray(R"({"total":"1","conexiones":[]})") << "total";
    QTest::newRow("hosts without list") << "HostResponse" << QByteArray(R"({"total":0})") << "conexiones";
    QTest::newRow("hosts list as object")
        << "HostResponse" << QByteArray(R"({"total":0,"conexiones":{}})") << "conexiones";
    // Items are counted from zero. The first item, {}, is a valid host made of defaults, so the
    // failure belongs to the second one and must be reported as conexiones[1].
    QTest::newRow("hosts item not an object")
        << "HostResponse" << QByteArray(R"({"total":2,"conexiones":[{},"x"]})") << "conexiones[1]";
    QTest::newRow("hosts item wrong port")
        << "HostResponse" << QByteArray(R"({"total":2,"conexiones":[{},{"port":"22"}]})") << "conexiones[1].port";
    QTest::newRow("users without total") << "UsuarioResponse" << QByteArray(R"({"usuarios":[]})") << "total";
    QTest::newRow("users without list") << "UsuarioResponse" << QByteArray(R"({"total":0})") << "usuarios";
    QTest::newRow("users item without date")
        << "UsuarioResponse" << QByteArray(R"({"total":1,"usuarios":[{"nombre":"x"}]})") << "usuarios[0].fechaCreacion";
}

void RecordsTest::wrongShapesFail()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, named);
    const QJsonObject map = obj(json.constData());
    // The lambdas hold map by reference and run before this function returns. A type name missing
    // from the table gives an empty std::function, and calling that throws std::bad_function_call,
    // which failureOf does not catch, so a mistyped row cannot pass.
    const QHash<QString, std::function<void()>> readers = {
        {"Conexiones", [&] { Conexiones::fromMap(map); }},
        {"Usuario", [&] { Usuario::fromMap(map); }},
        {"UsuarioT", [&] { UsuarioT::fromMap(map); }},
        {"AuthResponse", [&] { AuthResponse::fromMap(map); }},
        {"HostResponse", [&] { HostResponse::fromMap(map); }},
        {"UsuarioResponse", [&] { UsuarioResponse::fromMap(map); }},
    };
    const QString text = failureOf(readers.value(record));
    QVERIFY2(!text.isNull(), "reading did not fail");
    // The quotes on both sides are part of the match. Searching for "port" in quotes does not
    // match a message that names "conexiones[1].port", so the complete path is required and not
    // just its last part.
    QVERIFY2(text.contains(QLatin1Char('"') + named + QLatin1Char('"')), qPrintable(text));
}

// The rows differ in what a fixed output format would lose: milliseconds that are zero, a fraction
// that is absent, an offset other than UTC, and a time with no zone. For example, 07:06.000Z and
// 07:06Z are the same moment but must be written differently.
void RecordsTest::dateTimesWriteBackTheirOwnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC with milliseconds") << "2024-03-09T08:07:06.543Z";
    QTest::newRow("UTC with zero milliseconds") << "2024-03-09T08:07:06.000Z";
    QTest::newRow("UTC without fraction") << "2024-03-09T08:07:06Z";
    QTest::newRow("offset") << "2024-03-09T08:07:06.100+02:00";
    QTest::newRow("local time") << "2024-03-09T08:07:06.250";
}

void RecordsTest::dateTimesWriteBackTheirOwnText()
{
    QFETCH(QString, text);
    QJsonObject map = obj(kUsuario);
    map.insert("fechaCreacion", text);
    const Usuario user = Usuario::fromMap(map);
    QCOMPARE(user.toMap().value("fechaCreacion").toJsonValue().toString(), text);
    // The map and the JSON text are checked separately, since a date could be right in one and
    // reformatted in the other.
    QVERIFY(user.toJson().contains("\"fechaCreacion\":\"" + text + "\""));
    if (text.endsWith('Z'))
        QCOMPARE(user.fechaCreacion.dateTime().timeSpec(), Qt::UTC);

    // The null is overwritten by the next line; the object just serves as a record with a single
    // key. It repeats the check for UsuarioT, whose writer must keep the text too.
    map = obj(R"({"fechaCreacion":null})");
    map.insert("fechaCreacion", text);
    QCOMPARE(UsuarioT::fromMap(map).toMap().value("fechaCreacion").toJsonValue().toString(), text);
}

// Qt reads a fraction of an hour or a minute as well; what it leaves below the second must be
// written, or the record written reads back as another time. Found by fuzzing.
void RecordsTest::fractionsOfHoursAndMinutesKeepTheirMilliseconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // 0.543 of an hour is 32.58 minutes, which is 32 minutes and 34.8 seconds, hence 08:32:34.800.
    QTest::newRow("fraction of an hour") << "2024-03-09T08.543Z"
                                         << "2024-03-09T08:32:34.800Z";
    // A quarter of a minute is 15 seconds. Here the result has no milliseconds, yet the expected
    // text still carries .000.
    QTest::newRow("fraction of a minute") << "2024-03-09T08:07.25Z"
                                          << "2024-03-09T08:07:15.000Z";
}

void RecordsTest::fractionsOfHoursAndMinutesKeepTheirMilliseconds()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QJsonObject map = obj(kUsuario);
    map.insert("fechaCreacion", text);
    const Usuario user = Usuario::fromMap(map);
    QCOMPARE(user.toMap().value("fechaCreacion").toJsonValue().toString(), written);
    const QJsonDocument again = QJsonDocument::fromJson(user.toJson().toUtf8());
    // The written text is parsed and read again, and the record must be equal. With the 800
    // milliseconds of the first row left out, the second reading would be a different moment.
    QVERIFY(Usuario::fromMap(again.object()) == user);
}

void RecordsTest::wholeNumbersAcceptIntegralValuesOnly()
{
    QCOMPARE(Conexiones::fromMap(obj(R"({"port":22.0})")).port, 22);
    // This number is 2^53 + 1, which a double cannot hold: it would become 9007199254740992. The
    // check passes only when the digits reach the field as a 64-bit integer.
    QCOMPARE(Conexiones::fromMap(obj(R"({"__v":9007199254740993})")).__v, Q_INT64_C(9007199254740993));
    QJsonObject built;
    built.insert("port", 2022.0); // a double made in code, not parsed
    QCOMPARE(Conexiones::fromMap(built).port, 2022);
    // 1e300 has no fractional part but lies far outside every integer type, so being whole is not
    // enough. The range has to be checked before the conversion, which C++ leaves undefined for
    // such a value.
    built.insert("port", 1e300);
    QVERIFY(!failureOf([&] { Conexiones::fromMap(built); }).isNull());
}

// The ids arrive as b, a, c, so sorting would be noticed. The port of the middle host shows that
// fields stay with their own item, and the input puts the list before the total while the writer
// must put the total first.
void RecordsTest::envelopesReadListsInOrderAndWriteTheirKeys()
{
    const HostResponse hosts = HostResponse::fromMap(obj(R"({"conexiones":[{"_id":"b"},{"_id":"a","port":2200},
        {"_id":"c"}],"total":3})"));
    QCOMPARE(hosts.total, 3);
    QCOMPARE(hosts.conexiones.size(), 3);
    QCOMPARE(hosts.conexiones.at(0)._id, QString("b"));
    QCOMPARE(hosts.conexiones.at(1)._id, QString("a"));
    QCOMPARE(hosts.conexiones.at(1).port, 2200);
    QCOMPARE(hosts.conexiones.at(2)._id, QString("c"));
    QCOMPARE(hosts.toMap().keys(), QStringList({"total", "conexiones"}));
    // The item was read from {"_id":"b"} alone, so the text also shows that defaults are written
    // out: estado appears as true and comes before _id.
    QVERIFY(hosts.toJson().startsWith(R"({"total":3,"conexiones":[{"estado":true,"_id":"b",)"));

    const UsuarioResponse users = UsuarioResponse::fromMap(obj(R"({"total":2,"usuarios":[
        {"_id":"z","fechaCreacion":"2024-01-01T00:00:00.000Z"},{"_id":"y","fechaCreacion":"2024-01-02T00:00:00Z"}]})"));
    QCOMPARE(users.usuarios.size(), 2);
    QCOMPARE(users.usuarios.at(0)._id, QString("z"));
    QCOMPARE(users.usuarios.at(1)._id, QString("y"));
    QCOMPARE(users.toMap().keys(), QStringList({"total", "usuarios"}));
    QVERIFY(users.toJson().startsWith(R"({"total":2,"usuarios":[{"rol":"","estado":true,"_id":"z",)"));

    const AuthResponse auth =
        AuthResponse::fromMap(obj((QByteArray(R"({"token":"tok","usuario":)") + kUsuario + "}").constData()));
    QCOMPARE(auth.token, QString("tok"));
    QCOMPARE(auth.usuario.nombre, QString("Ana"));
    QCOMPARE(auth.toMap().keys(), QStringList({"usuario", "token"}));

    // An answer that is not an object at all is a failure, not a record of defaults.
    QVERIFY(!failureOf([] { Conexiones::fromMap(QJsonValue(QString("<html>"))); }).isNull());
    // An empty list is not taken for an empty envelope either, although both hold nothing.
    QVERIFY(!failureOf([] { HostResponse::fromMap(QJsonValue(QJsonArray())); }).isNull());
}

// An empty list in an envelope is kept and written as [], in contrast to the optional lists of a
// host, whose keys disappear when empty.
void RecordsTest::emptyListsGiveEmptyRecordLists()
{
    const HostResponse hosts = HostResponse::fromMap(obj(R"({"total":0,"conexiones":[]})"));
    QVERIFY(hosts.conexiones.isEmpty());
    QCOMPARE(hosts.toJson(), QString(R"({"total":0,"conexiones":[]})"));
    const UsuarioResponse users = UsuarioResponse::fromMap(obj(R"({"total":0,"usuarios":[]})"));
    QVERIFY(users.usuarios.isEmpty());
    QCOMPARE(users.toJson(), QString(R"({"total":0,"usuarios":[]})"));
}

void RecordsTest::writersRoundTrip()
{
    // The name contains a quotation mark and the password a backslash, the two characters that
    // JSON must escape. Without escaping, the text parsed two lines below would be broken or
    // changed.
    const Conexiones host(true, "h", "n\"q", "o", "u", "d", "i", 1, "p\\w", 2, "2024");
    QCOMPARE(Conexiones::fromMap(host.toMap().toJsonObject()), host);
    // The check above passes through objects and involves no text; this one goes through toJson()
    // and the parser, so it covers the escaping as well.
    QCOMPARE(Conexiones::fromMap(QJsonDocument::fromJson(host.toJson().toUtf8()).object()), host);

    const AuthResponse auth =
        AuthResponse::fromMap(obj((QByteArray(R"({"token":"t","usuario":)") + kUsuario + "}").constData()));
    QCOMPARE(AuthResponse::fromMap(QJsonDocument::fromJson(auth.toJson().toUtf8()).object()), auth);
    // The fixture has the token first, but the writer puts the user first, with its own key order
    // kept inside the nested object.
    QCOMPARE(auth.toJson(), QString(R"({"usuario":{"rol":"DEV_ROLE","estado":true,"_id":"u1","nombre":"Ana",)"
                                    R"("verificado":true,"correo":"ana@example.com",)"
                                    R"("fechaCreacion":"2024-03-09T08:07:06.543Z","__v":3},"token":"t"})"));

    const HostResponse hosts = HostResponse::fromMap(obj(R"({"total":1,"conexiones":[{"_id":"x","port":23}]})"));
    QCOMPARE(HostResponse::fromMap(hosts.toMap().toJsonObject()), hosts);
    const UsuarioResponse users =
        UsuarioResponse::fromMap(obj(R"({"total":1,"usuarios":[{"_id":"x","fechaCreacion":"2024-01-01T00:00:00Z"}]})"));
    // The date has no fraction of a second. The record must still compare equal after a trip
    // through text.
    QCOMPARE(UsuarioResponse::fromMap(QJsonDocument::fromJson(users.toJson().toUtf8()).object()), users);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include after it
// is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_foundation_records.moc"
