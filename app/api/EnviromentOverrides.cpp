/*
 * Turns the command line and the configuration files into overrides held by Enviroment, or into a
 * reason to end the program. The arguments are judged first, so a wrong option, help or version
 * returns before a file is opened or an override is set. After that the files are applied from
 * weakest to strongest and the command-line address last, since each override replaces the one
 * before it. It has to run before restApi::configureDio, which copies the address when it is
 * called.
 */
#include "api/EnviromentOverrides.h"

#include "api/Enviroment.h"
#include "models/AppError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The toolkit words its parse errors in English; the one option that takes a value is the address.
QString parseFailure(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return QStringLiteral("Falta la dirección después de --%1")
            .arg(QString::fromLatin1(EnviromentOverrides::kApiUrlOption));
    const QString name = unknown.constFirst();
    // A one-letter name gets one dash and a longer one two: `x` is shown as `-x`, `foo` as
    // `--foo`.
    return QStringLiteral("Opción desconocida: %1%2")
        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
}

} // namespace

QStringList EnviromentOverrides::files()
{
    // locateAll lists the user's folder first, then the machine's: reversed, the user's file is
    // applied last and wins.
    QStringList found =
        QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QString::fromLatin1(kFileName));
    std::reverse(found.begin(), found.end());
    return found;
}

EnviromentOverrides::Outcome EnviromentOverrides::apply(const QStringList& arguments)
{
    Outcome outcome;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cliente SSH de escritorio."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión."));
    const QCommandLineOption apiUrl(QString::fromLatin1(kApiUrlOption),
                                    QStringLiteral("Dirección del servicio (en lugar de API_URL de la configuración)."),
                                    QStringLiteral("url"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(apiUrl);

    // parse() only reports a failure, where process() would print and exit by itself; the caller
    // decides what to do with the outcome.
    if (!parser.parse(arguments)) {
        outcome.exitCode = 2;
        outcome.output = parseFailure(parser) + QLatin1Char('\n') + parser.helpText();
        return outcome;
    }
    if (!parser.positionalArguments().isEmpty()) {
        outcome.exitCode = 2;
        outcome.output = QStringLiteral("Argumento inesperado: %1\n").arg(parser.positionalArguments().constFirst()) +
                         parser.helpText();
        return outcome;
    }
    // Help is tested before version, so a command line with both shows only the help.
    if (parser.isSet(help)) {
        outcome.exitCode = 0;
        outcome.output = parser.helpText();
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.exitCode = 0;
        outcome.output = QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return outcome;
    }

    // Trimmed before the test, so an address of spaces alone is refused below instead of passing
    // as if the option had been left out.
    const QString commandLineUrl = parser.isSet(apiUrl) ? parser.value(apiUrl).trimmed() : QString();
    if (parser.isSet(apiUrl) && commandLineUrl.isEmpty()) {
        outcome.exitCode = 2;
        outcome.output = QStringLiteral("--%1 necesita una dirección\n").arg(QString::fromLatin1(kApiUrlOption));
        return outcome;
    }

    const QStringList found = files();
    for (const QString& file : found) {
        try {
            const QHash<QString, QString> values = Enviroment::readFile(file);
            // Each key of the file becomes an override, not just the address, so the same file can
            // also name the certificate file that configureDio looks up.
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                Enviroment::setOverride(it.key(), it.value());
        } catch (const AppError& error) {
            // Going on with the packaged address would quietly talk to another server than the
            // one this file names.
            outcome.stopReason = error.text();
            return outcome;
        }
    }

    // Comes after the loop so that it replaces an address set by a file.
    if (!commandLineUrl.isEmpty())
        Enviroment::setOverride(QStringLiteral("API_URL"), commandLineUrl);
    return outcome;
}
