#pragma once

#include <QByteArray>

// libvterm 0.1.4 stores the parameters of a CSI sequence in a fixed array without checking its
// end: a host that sends some twenty parameters ("ESC[1;1;1;...m") writes over the parser's own
// pointers and crashes the program, or worse. Parameters past the sixteenth are dropped before
// libvterm sees them, as they arrive, so a sequence split across chunks is covered too. Every
// other byte passes unchanged, without a copy when nothing had to go.
class CsiParameterLimit {
public:
    // Separators libvterm takes safely: sixteen parameters.
    static constexpr int MaxSeparators = 15;

    QByteArray filter(const QByteArray& chunk);
    void clear() { m_state = State::Ground; }

private:
    enum class State : quint8 { Ground, Escape, Csi, Dropping };

    State m_state = State::Ground;
    int m_separators = 0;
};
