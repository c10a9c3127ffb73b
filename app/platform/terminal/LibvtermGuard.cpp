#include "platform/terminal/LibvtermGuard.h"

#include <cstring>

QByteArray LibvtermGuard::filter(const QByteArray& chunk)
{
    const char* s = chunk.constData();
    const qsizetype n = chunk.size();
    QByteArray out;
    bool rebuilt = false;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (m_state == State::Ground) {
            // Text is the common case: jump to the next escape.
            const void* esc = std::memchr(s + i, 0x1b, static_cast<size_t>(n - i));
            if (!esc)
                break;
            i = static_cast<const char*>(esc) - s;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1b) {
            m_state = State::Escape;
            m_intermediates = 0;
            m_lineSize = false;
            continue;
        }
        if (c == 0x18 || c == 0x1a) { // CAN, SUB
            m_state = State::Ground;
            continue;
        }
        if (c < 0x20 || c == 0x7f)
            continue; // other controls act inside a sequence without ending it, DEL is ignored
        switch (m_state) {
        case State::Ground:
            break;
        case State::Escape:
            if (c == '[') {
                m_state = State::Csi;
                m_separators = 0;
            } else if (c >= 0x20 && c <= 0x2f) {
                m_lineSize = ++m_intermediates == 1 && c == '#';
            } else if (c >= 0x30 && c <= 0x7e) {
                m_state = State::Ground;
                if (m_lineSize && c >= '3' && c <= '6') {
                    if (!rebuilt)
                        out.reserve(n);
                    out.append(s + copied, i - copied);
                    out.append('0');
                    copied = i + 1;
                    rebuilt = true;
                }
            } // anything else leaves libvterm inside the escape
            break;
        case State::Csi:
        case State::Dropping: {
            const bool separator = c == ';' || c == ':';
            if (separator && m_state == State::Csi && m_separators < MaxSeparators) {
                ++m_separators;
            } else if (separator || (m_state == State::Dropping && c >= '0' && c <= '9')) {
                m_state = State::Dropping;
                if (!rebuilt)
                    out.reserve(n);
                out.append(s + copied, i - copied);
                copied = i + 1;
                rebuilt = true;
            } else if (c >= 0x40) {
                m_state = State::Ground; // the final byte, or something that ends the sequence
            }
            break;
        }
        }
    }
    if (!rebuilt)
        return chunk;
    out.append(s + copied, n - copied);
    return out;
}
