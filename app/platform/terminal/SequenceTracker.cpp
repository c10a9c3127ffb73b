#include "platform/terminal/SequenceTracker.h"

#include <algorithm>

namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Bel = 0x07;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;
constexpr unsigned char ShiftOut = 0x0e;
constexpr unsigned char ShiftIn = 0x0f;
constexpr quint8 TopBottom = 1;
constexpr quint8 LeftRight = 2;

} // namespace

bool SequenceTracker::asciiIsPlain() const
{
    if (m_shiftedElsewhere || m_doubleSizeRow)
        return false;
    return m_glSet == 0 ? m_g0Ascii : m_glSet == 1 && m_g1Ascii;
}

void SequenceTracker::control(unsigned char c)
{
    if (c == ShiftOut)
        m_glSet = 1;
    else if (c == ShiftIn)
        m_glSet = 0;
}

void SequenceTracker::escapeFinal(unsigned char c)
{
    m_state = State::Ground;
    if (m_intermediate == '(' || m_intermediate == ')') {
        const bool ascii = c == 'B' && !m_severalIntermediates;
        (m_intermediate == '(' ? m_g0Ascii : m_g1Ascii) = ascii;
        return;
    }
    if (m_intermediate == '#' && !m_severalIntermediates && (c == '3' || c == '4' || c == '6')) {
        // A row of double width or height holds half as many characters, and libvterm keeps
        // that mark on a screen row whatever scrolls through it later.
        m_doubleSizeRow = true;
        return;
    }
    if (m_intermediate != 0)
        return;
    if (c == 'c') { // full reset: every set back to ASCII
        reset();
        return;
    }
    if (c == 'n' || c == 'o' || c == 'N' || c == 'O') // LS2, LS3, SS2, SS3
        m_shiftedElsewhere = true;
}

void SequenceTracker::csiByte(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        if (m_csiParameter == -1)
            m_csiParameter = 0;
        if (m_csiParameter >= 0)
            m_csiParameter = std::min(m_csiParameter * 10 + (c - '0'), 100000);
    } else if (c == '?' && m_csiParameter == -1 && !m_csiPrivate) {
        m_csiPrivate = true;
    } else if (c >= 0x30 && c <= 0x3f) {
        m_csiParameter = -2;
    } else if (c >= 0x20 && c <= 0x2f) {
        m_csiIntermediate = c;
    }
}

void SequenceTracker::csiFinal(unsigned char c)
{
    m_state = State::Ground;
    if (m_csiIntermediate == '!' && c == 'p') {
        m_autowrap = Autowrap::Unknown; // a soft reset: whatever libvterm makes of it
        return;
    }
    if (m_csiPrivate && m_csiIntermediate == 0 && m_csiParameter == 7 && (c == 'h' || c == 'l'))
        m_autowrap = c == 'h' ? Autowrap::On : Autowrap::Off;
    if (!m_csiPrivate && m_csiIntermediate == 0 && (c == 'r' || c == 's')) {
        const quint8 margins = c == 'r' ? TopBottom : LeftRight;
        // Without parameters the margins are the whole screen again.
        m_margins = m_csiParameter == -1 ? m_margins & ~margins : m_margins | margins;
    }
}

void SequenceTracker::scan(const char* bytes, qsizetype length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char c = s[i];
        if (m_state == State::Ground) {
            // Text is the common case: only ESC and the two shifts matter here.
            if (c >= 0x20 || (c != Esc && c != ShiftOut && c != ShiftIn))
                continue;
        }
        if (c == Can || c == Sub) {
            m_state = State::Ground;
            continue;
        }
        if (c == Esc) {
            m_state = State::Escape;
            m_intermediate = 0;
            m_severalIntermediates = false;
            continue;
        }
        if (c == Bel && m_state == State::String) {
            m_state = State::Ground;
            continue;
        }
        if (c < 0x20) {
            control(c); // acts at once, even in the middle of a sequence
            continue;
        }
        switch (m_state) {
        case State::Ground:
            break;
        case State::EscapeIntermediate:
            // libvterm 0.1.4 opens a CSI sequence or a string on these even after intermediates.
            if (c != '[' && c != ']' && c != 'P') {
                if (c >= 0x20 && c <= 0x2f)
                    m_severalIntermediates = true;
                else if (c >= 0x30 && c <= 0x7e)
                    escapeFinal(c);
                break;
            }
            [[fallthrough]];
        case State::Escape:
            if (c == '[') {
                m_state = State::Csi;
                m_csiPrivate = false;
                m_csiParameter = -1;
                m_csiIntermediate = 0;
            } else if (c == ']' || c == 'P')
                m_state = State::String;
            else if (c >= 0x20 && c <= 0x2f) {
                m_state = State::EscapeIntermediate;
                m_intermediate = c;
            } else if (c >= 0x30 && c <= 0x7e)
                escapeFinal(c);
            break;
        case State::Csi:
            if (c >= 0x40 && c <= 0x7e)
                csiFinal(c);
            else if (c >= 0x80)
                m_state = State::Ground; // libvterm drops the sequence here; what follows is text
            else
                csiByte(c);
            break;
        case State::String:
            break;
        }
    }
}
