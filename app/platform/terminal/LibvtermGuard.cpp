#include "platform/terminal/LibvtermGuard.h"

#include <cstring>

namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char Del = 0x7f;

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7f;
}

} // namespace

QByteArray LibvtermGuard::filter(const QByteArray& chunk)
{
    const char* s = chunk.constData();
    const qsizetype n = chunk.size();
    QByteArray out;
    bool rebuilt = false;
    qsizetype copied = 0;
    // Byte i leaves the output, or gives its place to `by` when that is not zero.
    const auto replace = [&](qsizetype i, char by) {
        if (!rebuilt)
            out.reserve(n);
        out.append(s + copied, i - copied);
        if (by != 0)
            out.append(by);
        copied = i + 1;
        rebuilt = true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (m_state == State::Ground) {
            // Text is the common case: jump to the next escape. Of the bytes before it, controls
            // and text alike, only the last one tells what REP would repeat.
            const void* esc = std::memchr(s + i, Esc, static_cast<size_t>(n - i));
            const qsizetype end = esc ? static_cast<const char*>(esc) - s : n;
            if (end > i)
                m_afterAscii = isPrintableAscii(s[end - 1]);
            if (!esc)
                break;
            i = end;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == Esc) {
            m_state = State::Escape;
            m_intermediates = 0;
            m_lineSize = false;
            continue;
        }
        if (c < 0x20 || c == Del) {
            m_afterAscii = false;
            if (c == Can || c == Sub || (c == Bel && m_state == State::String))
                m_state = State::Ground;
            // Other controls act inside a sequence without ending it; DEL is ignored.
            continue;
        }
        switch (m_state) {
        case State::Ground:
        case State::String:
            break;
        case State::Escape:
            if (c == '[') {
                m_state = State::CsiLeader;
                m_separators = 0;
                m_dropping = false;
            } else if (c == ']' || c == 'P') {
                m_state = State::String;
            } else if (c >= 0x20 && c <= 0x2f) {
                m_lineSize = ++m_intermediates == 1 && c == '#';
            } else if (c >= 0x30 && c <= 0x7e) {
                m_state = State::Ground;
                if (m_lineSize && c >= '3' && c <= '6')
                    replace(i, '0');
            } // anything else leaves libvterm inside the escape
            break;
        case State::CsiLeader:
            if (c >= 0x3c && c <= 0x3f)
                break;
            m_state = State::CsiParameters;
            [[fallthrough]];
        case State::CsiParameters:
            if (c >= '0' && c <= '9') {
                if (m_dropping)
                    replace(i, 0);
                break;
            }
            if (c == ';' || c == ':') {
                if (m_separators < MaxSeparators) {
                    ++m_separators;
                } else {
                    m_dropping = true;
                    replace(i, 0);
                }
                break;
            }
            m_state = State::CsiIntermediates;
            [[fallthrough]];
        case State::CsiIntermediates:
            if (c >= 0x20 && c <= 0x2f)
                break;
            // The final byte, or one that makes libvterm give the sequence up.
            m_state = State::Ground;
            if (c == 'b' && !m_afterAscii)
                replace(i, static_cast<char>(Can));
            break;
        }
    }
    if (!rebuilt)
        return chunk;
    out.append(s + copied, n - copied);
    return out;
}
