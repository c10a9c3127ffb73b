#include "models/IsoDateTime.h"

#include <QRegularExpression>

#include <utility>

IsoDateTime::IsoDateTime(QDateTime value, bool withMilliseconds)
    : m_value(std::move(value)), m_withMilliseconds(withMilliseconds)
{
}

std::optional<IsoDateTime> IsoDateTime::parse(const QString& text)
{
    const QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    // A fraction of a second is a separator between two digits after the time of day. A fraction
    // of an hour or of a minute ("T08.543", "T08:07.5"), which Qt takes too, may leave
    // milliseconds: those are written as well, or the text written would read back as another time.
    static const QRegularExpression fraction(QStringLiteral("\\d:\\d\\d[.,]\\d"));
    return IsoDateTime(value, fraction.match(text).hasMatch() || value.time().msec() != 0);
}

QString IsoDateTime::toString() const
{
    if (!m_value.isValid())
        return {};
    return m_value.toString(m_withMilliseconds ? Qt::ISODateWithMs : Qt::ISODate);
}
