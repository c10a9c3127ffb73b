#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A date-time read from ISO 8601 text that writes itself back the way it came: a time that ended
// in "Z" is UTC and is written with "Z" again, an offset stays an offset, and milliseconds are
// written only when the text had a fraction of a second. So a record read from the backend and
// written again gives the backend's own text.
class IsoDateTime {
public:
    IsoDateTime() = default; // not valid
    explicit IsoDateTime(QDateTime value, bool withMilliseconds = true);

    // std::nullopt when `text` is not an ISO 8601 date-time.
    static std::optional<IsoDateTime> parse(const QString& text);

    bool isValid() const { return m_value.isValid(); }
    const QDateTime& dateTime() const { return m_value; }
    QString toString() const;

    bool operator==(const IsoDateTime& other) const = default;

private:
    QDateTime m_value;
    bool m_withMilliseconds = true;
};
