/*
 * scan() walks the bytes line by line: it finds the LF, has decode() append the line's cells and
 * SGR positions to shared arrays, then accepts the line or rolls those arrays back and stops. Line
 * records hold offsets into the arrays, and SGR records hold offsets into the caller's bytes. The
 * results therefore last until the next scan() or release(), and reading SGR bytes also needs the
 * caller's buffer to be alive still.
 */
#include "platform/terminal/PlainLineScanner.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether all eight bytes are printable ASCII (0x20..0x7e).
bool eightPrintable(const char* bytes)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    quint64 w;
    // Copied because the pointer may be unaligned. Byte order does not matter, as the verdict
    // covers all eight bytes together.
    std::memcpy(&w, bytes, 8);
    // Subtracting 0x20 sets the top bit of a smaller byte. The borrow can spoil the flags of
    // higher bytes, but only once a byte below 0x20 has already decided the answer.
    const quint64 below = (w - ones * 0x20) & ~w & highs; // some byte < 0x20
    // 0x7f + 1 sets the top bit, 0x7e + 1 does not; bytes from 0x80 up are caught by the OR with
    // w.
    const quint64 above = ((w + ones) | w) & highs;       // some byte > 0x7e
    return (below | above) == 0;
}

} // namespace

// Keep the ranges ascending and apart: isSingleCell() stops at the first one that starts beyond
// its character.
const std::vector<std::pair<char32_t, char32_t>>& PlainLineScanner::singleCellRanges()
{
    // Latin letters with their accents, Greek, Cyrillic, punctuation, currency signs, arrows, box
    // drawing and a few check marks: what logs, listings and progress bars are made of.
    static const std::vector<std::pair<char32_t, char32_t>> ranges = {
        {0x00A1, 0x00AC}, {0x00AE, 0x024F}, {0x0386, 0x03CE}, {0x0400, 0x0482}, {0x2010, 0x2027},
        {0x20A0, 0x20BF}, {0x2190, 0x2199}, {0x2500, 0x259F}, {0x2713, 0x2718},
    };
    return ranges;
}

bool PlainLineScanner::isSingleCell(char32_t c)
{
    if (c >= 0x20 && c <= 0x7e)
        return true;
    for (const auto& [first, last] : singleCellRanges()) {
        // U+00AD, for example, lies past the first range and before the second, so the search ends
        // here.
        if (c < first)
            return false;
        if (c <= last)
            return true;
    }
    return false;
}

bool PlainLineScanner::decode(const char* bytes, qsizetype begin, qsizetype end, bool* resets)
{
    // At most one cell per byte: size the buffer once, write through a pointer, trim at the end.
    const size_t start = m_cells.size();
    m_cells.resize(start + static_cast<size_t>(end - begin));
    // Taken after the resize, which may move the buffer; m_cells must not grow again while the
    // loop writes through it.
    char32_t* const first = m_cells.data() + start;
    char32_t* out = first;
    const char* p = bytes + begin;
    const char* const stop = bytes + end;
    bool plain = true;
    while (p < stop) {
        if (stop - p >= 8 && eightPrintable(p)) {
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<char32_t>(p[i]);
            out += 8;
            p += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(*p);
        if (b == 0x1b) {
            // Only SGR: ESC [ digits and semicolons m.
            const char* q = p + 1;
            if (q >= stop || *q != '[') {
                plain = false;
                break;
            }
            // Stays true while the parameters hold nothing but zeros and semicolons. ESC [1;0m
            // therefore does not count as a reset, although it ends in one; such a line is merely
            // left out of the run.
            bool reset = true;
            for (++q; q < stop && ((*q >= '0' && *q <= '9') || *q == ';'); ++q)
                reset = reset && (*q == '0' || *q == ';');
            if (q >= stop || *q != 'm') {
                plain = false;
                break;
            }
            ++q;
            // The cell is relative to the line: in "ab", ESC [1m, "c" it is 2, with a byte length
            // of 4. The flag is overwritten each time, so the last sequence decides.
            m_sgrs.push_back(Sgr{static_cast<int>(out - first), p - bytes, q - p});
            *resets = reset;
            p = q;
            continue;
        }
        char32_t c = 0;
        int length = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else {
            plain = false; // four-byte characters are never in the table
            break;
        }
        // A character cut off by the end of the line must not be read on into the CR LF.
        if (stop - p < length) {
            plain = false;
            break;
        }
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        for (int i = 1; i < length; ++i) {
            const auto k = static_cast<unsigned char>(p[i]);
            if ((k & 0xC0) != 0x80)
                plain = false;
            c = (c << 6) | (k & 0x3F);
        }
        // Controls such as a tab, and DEL, decode as one byte and are turned away here.
        if (!plain || !isSingleCell(c)) {
            plain = false;
            break;
        }
        *out++ = c;
        p += length;
    }
    // Runs after a failure too, so a refused line leaves its first cells behind for scan() to
    // remove.
    m_cells.resize(static_cast<size_t>(out - m_cells.data()));
    return plain;
}

void PlainLineScanner::release()
{
    // Swapping with an empty container frees the memory; clear() would keep the capacity.
    std::vector<Line>().swap(m_lines);
    std::u32string().swap(m_cells);
    std::vector<Sgr>().swap(m_sgrs);
    m_bytes = nullptr;
}

qsizetype PlainLineScanner::scan(const char* bytes, qsizetype from, qsizetype length, int columns, bool wraps,
                                 bool startPenIsDefault)
{
    m_lines.clear();
    m_cells.clear();
    m_sgrs.clear();
    m_bytes = bytes;
    qsizetype end = from;
    while (end < length) {
        const auto* lf = static_cast<const char*>(std::memchr(bytes + end, '\n', static_cast<size_t>(length - end)));
        // The middle test keeps lf[-1] from looking at a byte before this line. An unfinished last
        // line is left for the caller.
        if (!lf || lf == bytes + end || lf[-1] != '\r')
            break;
        const auto cellStart = static_cast<qsizetype>(m_cells.size());
        const auto sgrStart = static_cast<int>(m_sgrs.size());
        bool resets = true;
        const bool plain = decode(bytes, end, lf - 1 - bytes, &resets);
        const int cellCount = static_cast<int>(static_cast<qsizetype>(m_cells.size()) - cellStart);
        const int sgrCount = static_cast<int>(m_sgrs.size()) - sgrStart;
        // Each accepted line gives back the starting pen, so the next one can be judged by itself.
        const bool penBack = sgrCount == 0 || (resets && startPenIsDefault);
        // A row begun by wrapping would be cleared with the pen of that moment: no colours there.
        const bool fits = cellCount <= columns || (wraps && sgrCount == 0);
        if (!plain || !penBack || !fits) {
            // Drops what decode() appended for the refused line; end still points at its first
            // byte, which becomes the return value.
            m_cells.resize(static_cast<size_t>(cellStart));
            m_sgrs.resize(static_cast<size_t>(sgrStart));
            break;
        }
        m_lines.push_back(Line{end, cellStart, cellCount, sgrStart, sgrCount});
        end = lf - bytes + 1;
    }
    return end;
}
