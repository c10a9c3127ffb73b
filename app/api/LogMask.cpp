#include "api/LogMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// The masked copy of `value`, or std::nullopt when nothing in it needs masking. Containers are
// rebuilt by appending, never by assigning into a copy: assigning a value in place makes Qt
// reshuffle the container's storage each time, which turns a large answer into minutes of work.
std::optional<QJsonValue> maskedCopy(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        bool changed = false;
        QJsonObject result;
        for (auto it = object.begin(); it != object.end(); ++it) {
            std::optional<QJsonValue> item;
            if (LogMask::isSecretKey(it.key()))
                item = QJsonValue(QString::fromLatin1(LogMask::kMask));
            else
                item = maskedCopy(it.value());
            changed = changed || item.has_value();
            result.insert(it.key(), item.value_or(it.value()));
        }
        return changed ? std::optional<QJsonValue>(result) : std::nullopt;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        std::optional<QJsonArray> result;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const std::optional<QJsonValue> item = maskedCopy(array.at(i));
            if (item && !result) {
                result = QJsonArray();
                for (qsizetype j = 0; j < i; ++j)
                    result->append(array.at(j));
            }
            if (result)
                result->append(item.value_or(array.at(i)));
        }
        return result ? std::optional<QJsonValue>(*result) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool LogMask::isSecretKey(const QString& key)
{
    // The wrapped vault key opens nothing by itself, but with it anyone can try account passwords
    // offline: it stays out of the log too.
    return key == QLatin1String("password") || key == QLatin1String("token") ||
           key == QLatin1String("codigoVerificacion") || key == QLatin1String("vault");
}

QJsonValue LogMask::masked(const QJsonValue& value)
{
    return maskedCopy(value).value_or(value);
}

QString LogMask::maskedText(const QJsonValue& value)
{
    const QJsonValue clean = masked(value);
    if (clean.isObject())
        return QString::fromUtf8(QJsonDocument(clean.toObject()).toJson(QJsonDocument::Compact));
    if (clean.isArray())
        return QString::fromUtf8(QJsonDocument(clean.toArray()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{clean}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}
