#pragma once

#include <QtGlobal>

// Follows the host stream just far enough to answer four questions libvterm keeps to itself:
// whether its parser sits between sequences (so the bytes written next are text, not part of a
// sequence or of a title string), whether plain ASCII prints as itself, one character a cell (no
// line-drawing or national character set is in use, no single shift pending, no row was made of
// double size), whether text reaching the right edge wraps onto the next row (DECAWM), and
// whether the host may have narrowed the scroll region (DECSTBM or DECSLRM with margins). It
// mirrors how libvterm 0.1.4 reads the stream: C0 controls act inside sequences without ending
// them, only ESC ] and ESC P open a string and ESC [ a CSI sequence (intermediates before the
// bracket or letter change nothing), BEL or ST ends a string, CAN and SUB cancel anything. Where
// it cannot be sure it answers no, which only ever costs speed.
class SequenceTracker {
public:
    void scan(const char* bytes, qsizetype length);
    bool betweenSequences() const { return m_state == State::Ground; }
    // libvterm has an ESC and waits for the byte that says what it starts.
    bool escapePending() const { return m_state == State::Escape || m_state == State::EscapeIntermediate; }
    bool inString() const { return m_state == State::String; }
    bool asciiIsPlain() const;
    bool wrapsAtRightEdge() const { return m_autowrap == Autowrap::On; }
    bool marginsMayBeSet() const { return m_margins != 0; }
    void reset() { *this = SequenceTracker(); }

private:
    enum class State : quint8 { Ground, Escape, EscapeIntermediate, Csi, String };
    enum class Autowrap : quint8 { On, Off, Unknown };

    void control(unsigned char c);
    void escapeFinal(unsigned char c);
    void csiByte(unsigned char c);
    void csiFinal(unsigned char c);

    State m_state = State::Ground;
    unsigned char m_intermediate = 0; // the first intermediate byte of an ESC sequence
    bool m_severalIntermediates = false;
    bool m_g0Ascii = true;
    bool m_g1Ascii = true;
    int m_glSet = 0;                 // which set ASCII bytes print from (SO and SI switch it)
    bool m_shiftedElsewhere = false; // G2/G3 reached by a locking or single shift: not followed
    bool m_doubleSizeRow = false;    // ESC # 3, 4 or 6 seen since the last full reset
    Autowrap m_autowrap = Autowrap::On;
    quint8 m_margins = 0; // TopBottom and LeftRight: set with parameters, not reset since
    // The CSI sequence being read: "?", one number (-1: none yet, -2: not a single number) and
    // its intermediate byte.
    bool m_csiPrivate = false;
    int m_csiParameter = -1;
    unsigned char m_csiIntermediate = 0;
};
