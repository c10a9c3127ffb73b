#pragma once

#include "platform/terminal/LibvtermGuard.h"

#include <QByteArray>

// Rewrites the few host sequences that libvterm 0.1.4 gets wrong, before it sees them:
// - a mode set or reset with several parameters ("ESC[?1;2004h", "ESC[4;20h") applies only its
//   first one in libvterm, so it becomes one sequence per parameter;
// - a full reset (RIS, "ESC c") forgets the alternate screen without switching back to the main
//   one, so the switch back is put in front of it;
// - more parameters than it can hold corrupt its memory (see LibvtermGuard);
// - dim (SGR 2) and concealed (SGR 8) are not kept per cell at all, so they travel in the cell's
//   font number, which libvterm does keep and nothing else uses: the host's own font choices
//   (SGR 10-19) give way to them;
// - the erase of the scrollback (ESC[3J) is ignored, so it becomes ClearScrollback, a string
//   sequence libvterm hands to the emulator at the very point of the stream where it stood.
// A candidate sequence cut by the end of a chunk is held back until it is complete; every other
// byte passes through unchanged, without a copy when nothing had to change.
class SequenceRewriter {
public:
    // Bits of libvterm's font number (0-9) that stand for dim and concealed.
    static constexpr unsigned DimFont = 1;
    static constexpr unsigned ConcealedFont = 2;
    // The OSC command ESC[3J turns into (a number no terminal gives a meaning).
    static constexpr const char* ClearScrollback = "7703";

    QByteArray filter(const QByteArray& chunk);
    // A complete sequence of the emulator's own, for libvterm to read at once, between pieces of
    // host output. With nothing held back the guard reads it too, as it reads all libvterm reads;
    // held-back bytes start with ESC, which leaves the guard's reading right without it.
    QByteArray insert(const QByteArray& sequence) { return m_pending.isEmpty() ? m_limit.filter(sequence) : sequence; }
    void clear()
    {
        m_pending.clear();
        m_limit.clear();
        m_dim = false;
        m_concealed = false;
    }

private:
    // The SGR sequence with these parameters as libvterm must get it; empty when it can go as sent.
    QByteArray rewriteSgr(QByteArrayView parameters);
    // False when the SGR carries no code that rewriteSgr() changes (and then applies its resets).
    bool sgrNeedsRewrite(QByteArrayView parameters);

    bool m_dim = false;
    bool m_concealed = false;
    QByteArray m_pending;
    LibvtermGuard m_limit;
};
