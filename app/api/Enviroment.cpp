/*
 * Keeps two process-wide maps of configuration values, one filled from a file and one set by
 * callers, and looks in the second before the first. Loading a file and merely reading one share
 * the same parser, so both accept the same lines and clean values the same way. A file has to be
 * loaded before its values can be looked up; until then only overrides answer.
 */
#include "api/Enviroment.h"

#include "models/AppError.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

namespace {

QHash<QString, QString>& loaded()
{
    // Built on the first call and returned by reference, so callers change the one map in place.
    static QHash<QString, QString> values;
    return values;
}

QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> values;
    return values;
}

// Strips one pair of matching quotes; an unquoted value loses a trailing " # comment".
QString cleanValue(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    // The '#' needs a space before it to start a comment: `a#b` stays whole, while `a #b` becomes
    // `a`.
    const qsizetype comment = value.indexOf(QStringLiteral(" #"));
    return comment >= 0 ? value.left(comment).trimmed() : value;
}

QHash<QString, QString> parse(const QString& content, const QString& path)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    QHash<QString, QString> values;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        // Only the first '=' splits the line, so `A=b=c` gives key `A` and value `b=c`. Without an
        // '=', or with one in front, the key stays empty and the pattern below rejects it.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals > 0 ? line.left(equals).trimmed() : QString();
        if (!keyPattern.match(key).hasMatch()) {
            qWarning().noquote() << QStringLiteral("%1:%2: ignoring a line that is not KEY=VALUE").arg(path).arg(i + 1);
            continue;
        }
        // A key that appears twice keeps its last value.
        values.insert(key, cleanValue(line.mid(equals + 1)));
    }
    return values;
}

} // namespace

void Enviroment::initEnviroment(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("No se encontró la configuración \"%1\"").arg(path));
    }
    const QString content = QString::fromUtf8(file.readAll());
    if (content.trimmed().isEmpty())
        throw AppError(QStringLiteral("La configuración \"%1\" está vacía").arg(path));
    // Assigned only after the checks above, so a call that throws leaves the earlier values in
    // place.
    loaded() = parse(content, path);
}

QHash<QString, QString> Enviroment::readFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("No se encontró la configuración \"%1\"").arg(path));
    }
    return parse(QString::fromUtf8(file.readAll()), path);
}

void Enviroment::setOverride(const QString& key, const QString& value)
{
    overrides().insert(key, value);
}

void Enviroment::clearOverrides()
{
    overrides().clear();
}

QString Enviroment::apiUrl()
{
    const QString key = QStringLiteral("API_URL");
    if (overrides().contains(key))
        return overrides().value(key);
    const auto it = loaded().constFind(key);
    // Tests for the key and not for its text: a line `API_URL=` answers an empty address, not the
    // missing-url text.
    return it == loaded().constEnd() ? QString::fromLatin1(kMissingUrl) : it.value();
}

QString Enviroment::value(const QString& key)
{
    return overrides().contains(key) ? overrides().value(key) : loaded().value(key);
}
