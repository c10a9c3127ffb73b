#pragma once

#include "platform/terminal/LibvtermGuard.h"

#include <QByteArray>

// Rewrites the few host sequences that libvterm 0.1.4 gets wrong, before it sees them:
// - a mode set or reset with several parameters ("ESC[?1;2004h", "ESC[4;20h") applies only its
//   first one in libvterm, so it becomes one sequence per parameter;
// - a full reset (RIS, "ESC c") forgets the alternate screen without switching back to the main
//   one, so the switch back is put in front of it;
// - more parameters than it can hold corrupt its memory (see LibvtermGuard).
// A candidate sequence cut by the end of a chunk is held back until it is complete; every other
// byte passes through unchanged, without a copy when nothing had to change.
class SequenceRewriter {
public:
    QByteArray filter(const QByteArray& chunk);
    // A complete sequence of the emulator's own, for libvterm to read at once, between pieces of
    // host output. With nothing held back the guard reads it too, as it reads all libvterm reads;
    // held-back bytes start with ESC, which leaves the guard's reading right without it.
    QByteArray insert(const QByteArray& sequence) { return m_pending.isEmpty() ? m_limit.filter(sequence) : sequence; }
    void clear()
    {
        m_pending.clear();
        m_limit.clear();
    }

private:
    QByteArray m_pending;
    LibvtermGuard m_limit;
};
