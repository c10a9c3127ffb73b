#pragma once

#include <vterm.h>

#include <string>
#include <vector>

// The lines that scrolled off the top of the main screen, oldest first. Holds at most `capacity`
// lines; a push beyond that drops the oldest one. A dropped line's storage is reused by the next
// line of its kind (cells or text), so a flood of output does not allocate once the buffer is full.
//
// A line kept as cells (handed over by libvterm, or made the way libvterm would have made it) stays
// exactly so: a line pulled back down on a resize is exactly what left. A line of plain one-cell
// characters in one pen that never needed libvterm's screen is kept as its characters plus the
// two cells libvterm would have made of them (one with ink, one blank): a fraction of the
// memory, and no per-cell work while text floods past.
class ScrollbackBuffer {
public:
    struct Line {
        int columns = 0;
        std::vector<VTermScreenCell> cells; // libvterm's cells; empty for a text line
        std::u32string text;
        VTermScreenCell ink{};   // a text character's cell, chars[0] left to fill in
        VTermScreenCell blank{}; // the cells after the text

        VTermScreenCell cell(int column) const;
    };

    explicit ScrollbackBuffer(int capacity);

    int capacity() const { return m_capacity; }
    int size() const { return m_size; }
    const Line& line(int index) const { return m_ring[slot(index)]; }

    // Appends a line; returns how many old lines were dropped for it (0 or 1).
    int push(const VTermScreenCell* cells, int count);
    int pushText(const char32_t* text, int length, int columns, const VTermScreenCell& ink,
                 const VTermScreenCell& blank);
    // Removes the newest line into `cells` (padded with blanks `blank` to `count`); false when empty.
    bool popNewest(VTermScreenCell* cells, int count, const VTermScreenCell& blank);
    // Returns how many old lines were dropped to fit the new capacity.
    int setCapacity(int capacity);
    void clear();

private:
    size_t slot(int index) const { return (m_head + static_cast<size_t>(index)) % m_ring.size(); }
    // The slot for a new newest line: the oldest line's when the buffer is full (dropping it).
    Line& nextLine(int* dropped);

    // A ring of `capacity` slots; the oldest line is at m_head. Slots keep their storage when
    // their line goes, for the next line to reuse.
    std::vector<Line> m_ring;
    size_t m_head = 0;
    int m_size = 0;
    int m_capacity;
};
