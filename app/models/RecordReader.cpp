#include "models/RecordReader.h"

#include "models/RecordError.h"

#include <QMetaType>
#include <QVariant>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString kInvalidAnswer = QStringLiteral("Respuesta no válida del servidor: ");

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

RecordReader::RecordReader(const QJsonObject& object, QString path) : m_object(object), m_path(std::move(path)) {}

QString RecordReader::fieldPath(const QString& key) const
{
    // Path "conexiones[3]" and key "port" give conexiones[3].port; with an empty path the key
    // stands alone.
    return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
}

QJsonObject RecordReader::objectOf(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        throw RecordError(kInvalidAnswer + (path.isEmpty() ? QStringLiteral("se esperaba un objeto JSON")
                                                           : quoted(path) + QStringLiteral(" no es un objeto JSON")));
    }
    return value.toObject();
}

QJsonValue RecordReader::present(const QString& key) const
{
    // A missing key already comes back as undefined; turning null into the same lets callers test
    // isUndefined() alone.
    const QJsonValue value = m_object.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QJsonValue RecordReader::required(const QString& key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        throw RecordError(kInvalidAnswer + QStringLiteral("falta el campo ") + quoted(fieldPath(key)));
    return value;
}

void RecordReader::wrongType(const QString& key, const QString& expected) const
{
    // This never returns, so callers can use the value right after their type check, and
    // requiredWhole can end with this call.
    throw RecordError(kInvalidAnswer + QStringLiteral("el campo ") + quoted(fieldPath(key)) +
                      QStringLiteral(" no es ") + expected);
}

QString RecordReader::text(const QString& key, const QString& fallback) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isString())
        wrongType(key, QStringLiteral("un texto"));
    return value.toString();
}

QString RecordReader::requiredText(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isString())
        wrongType(key, QStringLiteral("un texto"));
    return value.toString();
}

bool RecordReader::boolean(const QString& key, bool fallback) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return fallback;
    if (!value.isBool())
        wrongType(key, QStringLiteral("un booleano"));
    return value.toBool();
}

QStringList RecordReader::textList(const QString& key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        wrongType(key, QStringLiteral("una lista de textos"));
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            wrongType(key, QStringLiteral("una lista de textos"));
        texts.append(item.toString());
    }
    return texts;
}

qint64 RecordReader::whole(const QString& key, qint64 fallback) const
{
    // A present value gets the full check of requiredWhole, so 22.5 throws here too instead of
    // giving the fallback.
    return present(key).isUndefined() ? fallback : requiredWhole(key);
}

qint64 RecordReader::requiredWhole(const QString& key) const
{
    const QJsonValue value = required(key);
    // JSON has one kind of number: 22 and 22.0 are the same whole number, 22.5 is not.
    const QVariant number = value.toVariant();
    // Numbers Qt holds as integers are returned directly and keep all 64 bits; going through
    // double could round those above 2^53.
    if (value.isDouble() && number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    if (value.isDouble()) {
        // 22.5 truncates to 22, differs and is rejected; 1e300 is whole but over the limit. The
        // range test must come before the cast, because casting a double that does not fit qint64
        // is undefined behaviour.
        const double d = value.toDouble();
        constexpr double limit = 9007199254740992.0; // beyond 2^53 a double no longer counts units
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= limit)
            return static_cast<qint64>(d);
    }
    wrongType(key, QStringLiteral("un número entero"));
}

IsoDateTime RecordReader::requiredDateTime(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isString())
        wrongType(key, QStringLiteral("una fecha ISO 8601"));
    // parse trims the text, so spaces around the date are accepted; an empty text is not.
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(value.toString());
    if (!parsed)
        wrongType(key, QStringLiteral("una fecha ISO 8601"));
    return *parsed;
}

QJsonObject RecordReader::requiredObject(const QString& key) const
{
    const QJsonValue value = required(key);
    if (!value.isObject())
        wrongType(key, QStringLiteral("un objeto JSON"));
    return value.toObject();
}

QJsonArray RecordReader::requiredArray(const QString& key) const
{
    // Only the list itself is checked: it may be empty, and its items may be of any type.
    const QJsonValue value = required(key);
    if (!value.isArray())
        wrongType(key, QStringLiteral("una lista"));
    return value.toArray();
}
