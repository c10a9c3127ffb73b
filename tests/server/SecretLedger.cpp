/*
 * Collects secrets in one process-wide set and searches a backend's stored data for them.
 * remember() fills the set and secrets() copies it, both under one lock, so threads may share it.
 * foundIn() takes such a copy and runs search() over the PostgreSQL rows, if that is the database,
 * and over the files in the backend's folder; report() turns the findings into one text.
 */
#include "SecretLedger.h"

#include "BackendProcess.h"
#include "ServerDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace {

// As function-local statics, the lock and the set are built on first use, so they are ready
// whatever the order of static initialization.
QMutex& ledgerLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString>& ledger()
{
    static QSet<QString> secrets;
    return secrets;
}

} // namespace

void SecretLedger::remember(const QString& secret)
{
    if (secret.size() < 6) {
        return;
    }
    QMutexLocker guard(&ledgerLock());
    ledger().insert(secret);
}

QStringList SecretLedger::secrets()
{
    QMutexLocker guard(&ledgerLock());
    return QStringList(ledger().begin(), ledger().end());
}

namespace {

bool isWordCharacter(const QByteArray& text, qsizetype i)
{
    // Positions before the start or past the end are no word characters, so a number at either
    // edge of the content can stand on its own.
    if (i < 0 || i >= text.size())
        return false;
    const char c = text[i];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `content` holds the number `digits` on its own: a verification code inside a longer
// number (an id, a time in milliseconds) or inside hex or base64 text (ids, sealed values,
// wrapped keys) is a coincidence, not the code.
bool holdsNumber(const QByteArray& content, const QByteArray& digits)
{
    // For 123456 in "id 91234567, code 123456." the first hit is rejected because a 9 precedes it,
    // and the second is accepted between a space and a full stop.
    for (qsizetype at = content.indexOf(digits); at >= 0; at = content.indexOf(digits, at + 1)) {
        if (!isWordCharacter(content, at - 1) && !isWordCharacter(content, at + digits.size()))
            return true;
    }
    return false;
}

void search(const QByteArray& content, const QString& where, const QStringList& all, QStringList& findings)
{
    for (const QString& secret : all) {
        const QByteArray plain = secret.toUtf8();
        const bool number = std::all_of(plain.begin(), plain.end(), [](char c) { return c >= '0' && c <= '9'; });
        // A number that is not found on its own still goes through the encoded forms below.
        if (number ? holdsNumber(content, plain) : content.contains(plain)) {
            findings << QStringLiteral("%1 holds %2").arg(where, secret);
            continue;
        }
        // For example, "abc123" is also looked for as 616263313233 and as YWJjMTIz. The first
        // match ends the loop, so a secret is reported once per place.
        for (const QByteArray& form : {plain.toHex(), plain.toHex().toUpper(), plain.toBase64()}) {
            if (content.contains(form)) {
                findings << QStringLiteral("%1 holds %2").arg(where, secret);
                break;
            }
        }
    }
}

} // namespace

QStringList SecretLedger::foundIn(const BackendProcess& backend)
{
    const QStringList all = secrets();
    QStringList findings;
    // A PostgreSQL database has no file here to read: its rows are searched instead.
    if (backend.databasePath().startsWith(QStringLiteral("postgresql://"))) {
        const ServerDatabase db(backend.databasePath());
        const QByteArray rows = db.allRowsAsText();
        // Unreadable rows become a finding, since an empty search would otherwise look like a
        // pass.
        if (rows.isEmpty()) {
            findings << backend.databasePath() + QStringLiteral(": cannot be read");
        }
        search(rows, backend.databasePath(), all, findings);
    }
    const QString outbox = backend.outboxPath();
    QDirIterator files(backend.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The added slash limits the exclusion to the outbox folder itself; a sibling whose name
        // merely begins the same is still searched.
        if (path.startsWith(outbox + QLatin1Char('/'))) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            findings << path + QStringLiteral(": cannot be read");
            continue;
        }
        search(file.readAll(), path, all, findings);
    }
    return findings;
}

QString SecretLedger::report(const QStringList& findings)
{
    // The count shows when few or no secrets were remembered. The findings are inserted last, so a
    // percent sign in a secret is not taken for a placeholder.
    return QStringLiteral("%1 secrets looked for; found: %2")
        .arg(secrets().size())
        .arg(findings.join(QStringLiteral("; ")));
}
