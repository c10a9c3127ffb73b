/*
 * Cuts a byte stream into chunks of valid UTF-8, putting U+FFFD where bytes cannot form a
 * character. The lead byte fixes how many continuation bytes follow and the range of the first;
 * the scan checks them in turn. A character cut off by the chunk's end waits in m_pending and is
 * prepended to the next call's chunk, so chunks must arrive in stream order.
 */
#include "platform/terminal/Utf8StreamFilter.h"

#include <cstring>

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";

struct Lead {
    int continuations = -1;   // -1: the byte can never start a character
    unsigned char low = 0x80; // allowed range of the first continuation byte
    unsigned char high = 0xBF;
};

Lead lead(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1};
    if (b == 0xE0)
        return {2, 0xA0}; // no overlong forms
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return {2};
    if (b == 0xED)
        return {2, 0x80, 0x9F}; // no surrogates
    if (b == 0xF0)
        return {3, 0x90};
    if (b >= 0xF1 && b <= 0xF3)
        return {3};
    if (b == 0xF4)
        return {3, 0x80, 0x8F}; // nothing past U+10FFFF
    return {};
}

} // namespace

QByteArray Utf8StreamFilter::filter(const QByteArray& chunk)
{
    const QByteArray data = m_pending.isEmpty() ? chunk : m_pending + chunk;
    m_pending.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();

    QByteArray out;
    bool rebuilt = false;
    // Input before this index is already in `out`, copied or replaced; valid runs are appended
    // only when a replacement or the end needs them.
    qsizetype copied = 0;
    qsizetype end = n;
    const auto replace = [&](qsizetype at, qsizetype length) {
        if (!rebuilt)
            out.reserve(n + 16);
        out.append(data.constData() + copied, at - copied);
        out.append(Replacement, 3);
        copied = at + length;
        rebuilt = true;
    };

    qsizetype i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            // ASCII is most of any host output: skip it eight bytes at a time.
            while (i + 8 <= n) {
                quint64 word;
                std::memcpy(&word, s + i, 8);
                // A set top bit means a non-ASCII byte somewhere in the word; i stays put and the
                // outer loop finds it.
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            continue;
        }
        const Lead l = lead(s[i]);
        if (l.continuations < 0) {
            replace(i, 1);
            ++i;
            continue;
        }
        qsizetype k = 1;
        bool incomplete = false;
        for (; k <= l.continuations; ++k) {
            if (i + k >= n) {
                incomplete = true;
                break;
            }
            const unsigned char c = s[i + k];
            const unsigned char low = k == 1 ? l.low : 0x80;
            const unsigned char high = k == 1 ? l.high : 0xBF;
            if (c < low || c > high)
                break;
        }
        if (incomplete) {
            // Every byte held back has passed its range check, so at most three are kept.
            end = i; // the rest of this character is still on its way
            break;
        }
        if (k > l.continuations) {
            i += k;
            continue;
        }
        // The byte that failed is not consumed, as it may start a character: F0 9F 41 gives k = 2,
        // one U+FFFD, then 'A'.
        replace(i, k);
        i += k;
    }

    if (end < n)
        m_pending = data.mid(end);
    // Untouched input is returned without building a second buffer.
    if (!rebuilt && end == n)
        return data;
    out.append(data.constData() + copied, end - copied);
    return out;
}
