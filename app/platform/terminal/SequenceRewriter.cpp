/*
 * Scans guarded host output for ESC and builds a new array only once a sequence has to change.
 * Bytes before `copied` are already in `out` or replaced there, and bytes from `end` on wait in
 * m_pending to be put before the next chunk.
 */
#include "platform/terminal/SequenceRewriter.h"

#include <QList>

#include <cstring>

namespace {

constexpr char Esc = '\x1b';
// Real mode sequences are short; a longer run of parameters is passed on as it is.
constexpr qsizetype MaxHeld = 64;

bool isParameterByte(char c)
{
    return (c >= '0' && c <= '9') || c == ';';
}

} // namespace

QByteArray SequenceRewriter::filter(const QByteArray& input)
{
    // Held-back bytes passed the guard when they arrived, so only the new input goes through it.
    const QByteArray chunk = m_limit.filter(input);
    const QByteArray data = m_pending.isEmpty() ? chunk : m_pending + chunk;
    m_pending.clear();
    const char* s = data.constData();
    const qsizetype n = data.size();

    QByteArray out;
    bool rebuilt = false;
    qsizetype copied = 0;
    qsizetype end = n;
    qsizetype i = 0;
    while (i < n) {
        const void* found = std::memchr(s + i, Esc, static_cast<size_t>(n - i));
        if (!found)
            break;
        const qsizetype start = static_cast<const char*>(found) - s;
        if (start + 1 >= n) {
            end = start;
            break;
        }
        if (s[start + 1] == 'c') {
            out.append(s + copied, start - copied);
            out.append("\x1b[?1049l");
            // ESC c itself stays uncopied, so it follows the inserted switch with the next
            // stretch.
            copied = start;
            rebuilt = true;
            i = start + 2;
            continue;
        }
        if (s[start + 1] != '[') {
            // Steps over the ESC only, since the byte after it may be another ESC.
            i = start + 1;
            continue;
        }
        qsizetype k = start + 2;
        const bool dec = k < n && s[k] == '?';
        if (dec)
            ++k;
        const qsizetype parameters = k;
        while (k < n && isParameterByte(s[k]))
            ++k;
        if (k >= n) {
            if (n - start <= MaxHeld)
                end = start; // wait for the rest of the sequence
            break;
        }
        const char final = s[k];
        const bool several = std::memchr(s + parameters, ';', static_cast<size_t>(k - parameters)) != nullptr;
        if ((final == 'h' || final == 'l') && several) {
            out.append(s + copied, start - copied);
            // Empty parameters vanish: ESC[4;;20h becomes ESC[4h and ESC[20h.
            for (const QByteArray& parameter : data.mid(parameters, k - parameters).split(';')) {
                if (parameter.isEmpty())
                    continue;
                out += QByteArray("\x1b[") + (dec ? "?" : "") + parameter + final;
            }
            copied = k + 1;
            rebuilt = true;
        }
        // An ESC that interrupts the parameters starts a sequence of its own, so the search
        // resumes on it.
        i = final == Esc ? k : k + 1;
    }

    if (end < n)
        m_pending = data.mid(end);
    if (!rebuilt && end == n)
        return data;
    out.append(s + copied, end - copied);
    return out;
}
