#pragma once

#include <QByteArray>

// Makes host output safe for libvterm's UTF-8 decoder, which loses a character split across two
// writes and shows a broken sequence after the control characters that follow it. The filter
// holds back an incomplete character at the end of a chunk until the rest arrives, and replaces
// every malformed sequence (stray continuation bytes, C1 bytes, overlong forms, surrogates, bytes
// that can never occur) in place by U+FFFD, one per maximal invalid subpart (the Unicode practice;
// QString::fromUtf8 gives one per byte of a cut-short sequence instead).
// Valid input comes back unchanged and, when nothing is held back, without a copy.
class Utf8StreamFilter {
public:
    QByteArray filter(const QByteArray& chunk);
    bool hasPending() const { return !m_pending.isEmpty(); }
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};
