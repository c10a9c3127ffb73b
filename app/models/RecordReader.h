#pragma once

#include "models/IsoDateTime.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Reads the fields of one record from a decoded JSON object, applying the defaults of keys that
// may be absent or null and throwing RecordError for a missing required key or a value of the
// wrong type. `path` names the record inside the answer ("usuario", "conexiones[3]") so the
// error says which value was wrong.
class RecordReader {
public:
    RecordReader(const QJsonObject& object, QString path);

    QString text(const QString& key, const QString& fallback = {}) const;
    QString requiredText(const QString& key) const;
    bool boolean(const QString& key, bool fallback) const;
    qint64 whole(const QString& key, qint64 fallback) const;
    qint64 requiredWhole(const QString& key) const;
    IsoDateTime requiredDateTime(const QString& key) const;
    QJsonObject requiredObject(const QString& key) const;
    QJsonArray requiredArray(const QString& key) const;
    // An optional array of texts; empty when absent or null.
    QStringList textList(const QString& key) const;

    // The name used in messages for `key` inside this record.
    QString fieldPath(const QString& key) const;

    // The object inside a JSON value, or RecordError when the value is something else.
    static QJsonObject objectOf(const QJsonValue& value, const QString& path);

private:
    QJsonValue present(const QString& key) const; // undefined when absent or null
    QJsonValue required(const QString& key) const;
    [[noreturn]] void wrongType(const QString& key, const QString& expected) const;

    QJsonObject m_object;
    QString m_path;
};
