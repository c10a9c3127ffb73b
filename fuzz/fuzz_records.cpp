// The client's record readers on any bytes the backend might answer with. A reader either gives
// a record or throws RecordError (anything else escaping is a crash here), and a record it gives
// must read back, from its own written JSON, as the same record.
#include "models/Conexiones.h"
#include "models/http/AuthResponse.h"
#include "models/http/HostResponse.h"
#include "models/http/UsuarioResponse.h"
#include "models/RecordError.h"
#include "models/SftpFileDetails.h"
#include "models/Usuario.h"
#include "models/UsuarioT.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& written)
{
    std::fprintf(stderr, "%s\nwritten: %s\n", what, written.toUtf8().constData());
    std::abort();
}

template <typename Record> void readAndReadBack(const QJsonValue& value, const char* name)
{
    Record record;
    try {
        record = Record::fromMap(value, QStringLiteral("x"));
    } catch (const RecordError& refusal) {
        if (refusal.text().isEmpty())
            fail("a refusal without a text", QString::fromUtf8(name));
        return;
    }
    const QString written = record.toJson();
    QJsonParseError error;
    const QJsonDocument again = QJsonDocument::fromJson(written.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        fail("a record wrote JSON that does not parse", written);
    try {
        if (!(Record::fromMap(again.object()) == record))
            fail("a record read back from its own JSON is not the same record", written);
    } catch (const RecordError& refusal) {
        fail(qPrintable(QStringLiteral("a record refused its own JSON: ") + refusal.text()), written);
    }
    if (!(Record::fromMap(record.toMap().toJsonValue()) == record))
        fail("a record read back from its own map is not the same record", written);
}

// A folder listing: each line of the input is "name<TAB>long name".
void listing(const QByteArray& bytes)
{
    QList<SftpFileDetails> entries;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        entries << SftpFileDetails::fromListing(QString::fromUtf8(line.left(tab < 0 ? line.size() : tab)),
                                                QString::fromUtf8(tab < 0 ? QByteArray() : line.mid(tab + 1)));
    }
    const QList<SftpFileDetails> sorted = SftpFileDetails::sortedForDisplay(entries);
    if (sorted.size() != entries.size())
        fail("sorting lost or added entries", {});
    bool others = false;
    for (const SftpFileDetails& entry : sorted) {
        if (entry.permissions.contains(QLatin1Char(' ')))
            fail("permissions with a space", entry.toString());
        if (entry.kind() != SftpFileDetails::Kind::Folder)
            others = true;
        else if (others)
            fail("a folder after a file", entry.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Any JSON value, lone scalars included: the client reads every answer inside a list.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error == QJsonParseError::NoError && document.array().size() == 1) {
        const QJsonValue value = document.array().at(0);
        readAndReadBack<Conexiones>(value, "Conexiones");
        readAndReadBack<Usuario>(value, "Usuario");
        readAndReadBack<UsuarioT>(value, "UsuarioT");
        readAndReadBack<AuthResponse>(value, "AuthResponse");
        readAndReadBack<HostResponse>(value, "HostResponse");
        readAndReadBack<UsuarioResponse>(value, "UsuarioResponse");
    }
    listing(bytes);
    return 0;
}
