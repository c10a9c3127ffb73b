#pragma once

#include <QByteArray>

// Keeps host sequences that crash libvterm 0.1.4 away from it, as they arrive (a sequence split
// across chunks included):
// - it stores the parameters of a CSI sequence in a fixed array without checking its end, so some
//   twenty parameters ("ESC[1;1;1;...m") write over the parser's own pointers: parameters past
//   the sixteenth are dropped;
// - a line size change (ESC # 3, 4, 5 or 6: double height, single or double width) after the
//   screen shrank writes through a stale row table: its final byte becomes '0', which libvterm
//   ignores. Rows are always drawn at single size.
// Every other byte passes unchanged, without a copy when nothing had to change.
class LibvtermGuard {
public:
    // Separators libvterm takes safely: sixteen parameters.
    static constexpr int MaxSeparators = 15;

    QByteArray filter(const QByteArray& chunk);
    void clear() { m_state = State::Ground; }

private:
    enum class State : quint8 { Ground, Escape, Csi, Dropping };

    State m_state = State::Ground;
    int m_separators = 0;
    int m_intermediates = 0; // of the escape sequence being read
    bool m_lineSize = false; // its only intermediate is '#'
};
