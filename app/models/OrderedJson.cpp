/*
 * Builds, queries and writes a JSON tree whose object members stay in the order they were added. A
 * node's kind decides which store holds its content: the scalar, the member list or the item list;
 * the other two keep their defaults. toJson walks the tree through write, which appends to one
 * shared buffer, while toJsonValue rebuilds it as Qt JSON and gives up the order.
 */
#include "models/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

OrderedJson::OrderedJson(const QJsonValue& value)
{
    if (value.isObject()) {
        m_kind = Kind::Object;
        // QJsonObject iterates by sorted key, so {"b":1,"a":2} arrives here as a, b; only members
        // passed to object() keep an order of their own.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            m_members.emplace_back(it.key(), OrderedJson(it.value()));
    } else if (value.isArray()) {
        m_kind = Kind::Array;
        for (const QJsonValue& item : value.toArray())
            m_items.emplace_back(item);
    } else if (value.isUndefined()) {
        // Stored as null, an undefined value can be written as JSON and equals a
        // default-constructed node.
        m_scalar = QJsonValue(QJsonValue::Null);
    } else {
        m_scalar = value;
    }
}

// Duplicate keys are not merged: value() finds the first, write() emits each of them, and
// toJsonValue() ends with the last, because insert replaces.
OrderedJson OrderedJson::object(std::vector<Member> members)
{
    OrderedJson json;
    json.m_kind = Kind::Object;
    json.m_members = std::move(members);
    return json;
}

OrderedJson OrderedJson::array(std::vector<OrderedJson> items)
{
    OrderedJson json;
    json.m_kind = Kind::Array;
    json.m_items = std::move(items);
    return json;
}

QStringList OrderedJson::keys() const
{
    QStringList keys;
    for (const Member& member : m_members)
        keys.append(member.first);
    return keys;
}

OrderedJson OrderedJson::value(const QString& key) const
{
    for (const Member& member : m_members) {
        if (member.first == key)
            return member.second;
    }
    return {};
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::Object: {
        QJsonObject object;
        for (const Member& member : m_members)
            object.insert(member.first, member.second.toJsonValue());
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        for (const OrderedJson& item : m_items)
            array.append(item.toJsonValue());
        return array;
    }
    case Kind::Scalar:
        break;
    }
    return m_scalar;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray& out) const
{
    // Qt's writer does the escaping of texts and the formatting of numbers; it only needs a
    // container around a lone value, which is cut off again.
    const auto scalarText = [](const QJsonValue& value) {
        // For 22 the wrapped text is [22], four bytes; dropping the first and last leaves 22.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    };
    switch (m_kind) {
    case Kind::Object:
        out.append('{');
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0)
                out.append(',');
            out.append(scalarText(m_members[i].first));
            out.append(':');
            m_members[i].second.write(out);
        }
        out.append('}');
        return;
    case Kind::Array:
        out.append('[');
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (i > 0)
                out.append(',');
            m_items[i].write(out);
        }
        out.append(']');
        return;
    case Kind::Scalar:
        out.append(scalarText(m_scalar));
        return;
    }
}

bool OrderedJson::operator==(const OrderedJson& other) const
{
    // Member order counts: two objects with the same members in a different order are not equal.
    return m_kind == other.m_kind && m_scalar == other.m_scalar && m_members == other.m_members &&
           m_items == other.m_items;
}
