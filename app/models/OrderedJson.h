#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A JSON value whose objects keep their members in the order they were added. The records write
// their keys in a fixed order, and QJsonObject would sort them. Plain Qt JSON is one call away
// (toJsonValue) for code that does not care about the order.
class OrderedJson {
public:
    using Member = std::pair<QString, OrderedJson>;

    OrderedJson() = default;              // null
    OrderedJson(const QJsonValue& value); // objects and arrays are copied member by member
    OrderedJson(const QString& text) : m_scalar(text) {}
    OrderedJson(const char* text) : m_scalar(QString::fromUtf8(text)) {}
    OrderedJson(bool value) : m_scalar(value) {}
    OrderedJson(int value) : m_scalar(value) {}
    OrderedJson(qint64 value) : m_scalar(value) {}
    OrderedJson(double value) : m_scalar(value) {}

    static OrderedJson object(std::vector<Member> members);
    static OrderedJson array(std::vector<OrderedJson> items);

    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // Object members in their order; empty for anything else.
    QStringList keys() const;
    const std::vector<Member>& members() const { return m_members; }
    // The member's value, or null when absent (or when this is not an object).
    OrderedJson value(const QString& key) const;
    const std::vector<OrderedJson>& items() const { return m_items; }

    QJsonValue toJsonValue() const;
    QJsonObject toJsonObject() const { return toJsonValue().toObject(); }
    // Compact JSON text (UTF-8) with every object's members in their order.
    QByteArray toJson() const;

    bool operator==(const OrderedJson& other) const;

private:
    enum class Kind { Scalar, Object, Array };

    void write(QByteArray& out) const;

    Kind m_kind = Kind::Scalar;
    QJsonValue m_scalar = QJsonValue(QJsonValue::Null);
    std::vector<Member> m_members;
    std::vector<OrderedJson> m_items;
};
