/*
 * Filters this process's environment down to LANG and the LC_ names, in sorted order so the result
 * is stable, then appends COLORTERM as truecolor whatever the local value is.
 */
#include "platform/ssh/ShellEnvironment.h"

#include <QProcessEnvironment>

QList<QPair<QByteArray, QByteArray>> ShellEnvironment::requests()
{
    QList<QPair<QByteArray, QByteArray>> out;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList names = environment.keys();
    names.sort();
    for (const QString& name : names) {
        if (name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_")))
            out.append(qMakePair(name.toUtf8(), environment.value(name).toUtf8()));
    }
    out.append(qMakePair(QByteArray("COLORTERM"), QByteArray("truecolor")));
    return out;
}
