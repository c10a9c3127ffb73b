/*
 * Works on authorized_keys content in memory: one function looks for a key, the other builds the
 * bytes that add it. appendix() does not check for duplicates, so a caller wanting each key once
 * asks containsKey() first.
 */
#include "platform/ssh/AuthorizedKeysText.h"

#include <QByteArrayList>

namespace {

QByteArrayList words(const QByteArray& line)
{
    QByteArrayList result;
    for (const QByteArray& word : line.simplified().split(' '))
        if (!word.isEmpty())
            result.append(word);
    return result;
}

} // namespace

bool AuthorizedKeysText::containsKey(const QByteArray& content, const QString& publicKeyLine)
{
    const QByteArrayList wanted = words(publicKeyLine.toUtf8());
    // Without both a type and a blob there is no pair to compare.
    if (wanted.size() < 2)
        return false;
    for (const QByteArray& line : content.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // Options ("from=...", "command=...") may come before the key, so look for the pair anywhere.
        const QByteArrayList present = words(trimmed);
        // In "no-pty ssh-ed25519 AAAA me" the pair is found at i = 1; testing i + 1 keeps the
        // second word inside the list.
        for (qsizetype i = 0; i + 1 < present.size(); ++i)
            if (present[i] == wanted[0] && present[i + 1] == wanted[1])
                return true;
    }
    return false;
}

QByteArray AuthorizedKeysText::appendix(const QByteArray& content, const QString& publicKeyLine)
{
    QByteArray bytes;
    if (!content.isEmpty() && !content.endsWith('\n'))
        bytes.append('\n');
    bytes.append(publicKeyLine.trimmed().toUtf8());
    bytes.append('\n');
    return bytes;
}
