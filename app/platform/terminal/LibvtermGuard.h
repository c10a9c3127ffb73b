#pragma once

#include <QByteArray>

// Keeps host sequences that crash or hang libvterm 0.1.4 away from it, as they arrive (a sequence
// split across chunks included). It reads the stream the way libvterm's parser does (C0 controls
// act inside sequences without ending them, ESC [ opens a CSI sequence and ESC ] or ESC P a string
// even after intermediates, a CSI sequence ends at its final byte or at the first byte it cannot
// hold, BEL or ST ends a string, CAN and SUB cancel anything) so that it judges each sequence as
// libvterm will:
// - it stores the parameters of a CSI sequence in a fixed array without checking its end, so some
//   twenty parameters ("ESC[1;1;1;...m") write over the parser's own pointers: parameters past
//   the sixteenth are dropped;
// - a line size change (ESC # 3, 4, 5 or 6: double height, single or double width) after the
//   screen shrank writes through a stale row table: its final byte becomes '0', which libvterm
//   ignores. Rows are always drawn at single size;
// - REP (CSI n b, print the previous character n more times) steps the cursor by the width libvterm
//   remembers for the last character it printed, which is zero before any text and zero or less
//   for combining characters and a few others: the loop never ends. REP is let through only right after a printable
//   ASCII character (how curses sends it: the character, then REP for the rest of the run);
//   anywhere else its final byte becomes CAN, which cancels the sequence.
// Every other byte passes unchanged, without a copy when nothing had to change.
class LibvtermGuard {
public:
    // Separators libvterm takes safely: sixteen parameters.
    static constexpr int MaxSeparators = 15;

    QByteArray filter(const QByteArray& chunk);
    void clear()
    {
        m_state = State::Ground;
        m_afterAscii = false;
    }

private:
    enum class State : quint8 { Ground, Escape, CsiLeader, CsiParameters, CsiIntermediates, String };

    State m_state = State::Ground;
    int m_separators = 0;
    bool m_dropping = false; // the CSI sequence being read went past MaxSeparators
    int m_intermediates = 0; // of the escape sequence being read
    bool m_lineSize = false; // its only intermediate is '#'
    // The last text byte was printable ASCII and no control came after it (sequences may have):
    // libvterm remembers a character one cell wide, so REP moves on.
    bool m_afterAscii = false;
};
