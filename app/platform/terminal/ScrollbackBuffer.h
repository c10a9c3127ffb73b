#pragma once

#include <vterm.h>

#include <deque>
#include <vector>

// The lines that scrolled off the top of the main screen, oldest first, as libvterm handed them
// over (so a line pulled back down on a resize is exactly what left). Holds at most `capacity`
// lines; a push beyond that drops the oldest one. Dropped lines' storage is reused, so a flood of
// output does not allocate once the buffer is full.
class ScrollbackBuffer {
public:
    using Line = std::vector<VTermScreenCell>;

    explicit ScrollbackBuffer(int capacity);

    int capacity() const { return m_capacity; }
    int size() const { return static_cast<int>(m_lines.size()); }
    const Line& line(int index) const { return m_lines[static_cast<size_t>(index)]; }

    // Appends a line; returns how many old lines were dropped for it (0 or 1).
    int push(const VTermScreenCell* cells, int count);
    // Removes the newest line into `cells` (padded with blanks `blank` to `count`); false when empty.
    bool popNewest(VTermScreenCell* cells, int count, const VTermScreenCell& blank);
    // Returns how many old lines were dropped to fit the new capacity.
    int setCapacity(int capacity);
    void clear();

private:
    std::deque<Line> m_lines;
    Line m_spare;
    int m_capacity;
};
