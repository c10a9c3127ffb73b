#include "platform/terminal/ScrollbackBuffer.h"

#include <algorithm>

VTermScreenCell ScrollbackBuffer::Line::cell(int column) const
{
    // An empty text line has neither text nor cells and falls through to blank. The column is
    // unchecked for cells, so callers keep it below `columns`.
    if (text.empty() && !cells.empty())
        return cells[static_cast<size_t>(column)];
    if (column >= static_cast<int>(text.size()))
        return blank;
    VTermScreenCell c = ink;
    c.chars[0] = text[static_cast<size_t>(column)];
    return c;
}

ScrollbackBuffer::ScrollbackBuffer(int capacity) : m_capacity(std::max(0, capacity))
{
    m_ring.resize(static_cast<size_t>(m_capacity));
}

ScrollbackBuffer::Line& ScrollbackBuffer::nextLine(int* dropped)
{
    // Full ring of 3 with m_head 2: slot 2 is handed out, m_head becomes 0, and slot 2 now counts
    // as the newest.
    if (m_size == m_capacity) {
        Line& oldest = m_ring[m_head];
        m_head = (m_head + 1) % m_ring.size();
        *dropped = 1;
        return oldest;
    }
    *dropped = 0;
    return m_ring[slot(m_size++)];
}

int ScrollbackBuffer::push(const VTermScreenCell* cells, int count)
{
    // Without slots, nextLine() would take a modulo by zero; the line counts as dropped at once.
    if (m_capacity == 0)
        return 1;
    int dropped = 0;
    Line& line = nextLine(&dropped);
    line.columns = count;
    line.cells.assign(cells, cells + count);
    // Empty text is also what makes Line::cell() read the cells.
    std::u32string().swap(line.text);
    return dropped;
}

int ScrollbackBuffer::pushText(const char32_t* text, int length, int columns, const VTermScreenCell& ink,
                               const VTermScreenCell& blank)
{
    if (m_capacity == 0)
        return 1;
    int dropped = 0;
    Line& line = nextLine(&dropped);
    line.columns = columns;
    // A slot keeps its storage for the next line of the same kind only: a slot that held cells
    // and now holds text would otherwise keep ten times the memory its line needs.
    std::vector<VTermScreenCell>().swap(line.cells);
    line.text.assign(text, static_cast<size_t>(length));
    line.ink = ink;
    line.blank = blank;
    return dropped;
}

bool ScrollbackBuffer::popNewest(VTermScreenCell* cells, int count, const VTermScreenCell& blank)
{
    if (m_size == 0)
        return false;
    const Line& line = m_ring[slot(m_size - 1)];
    const int stored = std::min(count, line.columns);
    for (int column = 0; column < stored; ++column)
        cells[column] = line.cell(column);
    std::fill(cells + stored, cells + count, blank);
    // A wide character cut in half by a narrower screen must not leave its right half dangling.
    if (stored > 0 && stored == count && cells[count - 1].width == 2)
        cells[count - 1] = blank;
    --m_size;
    return true;
}

int ScrollbackBuffer::setCapacity(int capacity)
{
    capacity = std::max(0, capacity);
    if (capacity == m_capacity)
        return 0;
    const int kept = std::min(m_size, capacity);
    const int dropped = m_size - kept;
    std::vector<Line> ring(static_cast<size_t>(capacity));
    for (int i = 0; i < kept; ++i)
        ring[static_cast<size_t>(i)] = std::move(m_ring[slot(dropped + i)]);
    m_ring = std::move(ring);
    m_head = 0;
    m_size = kept;
    m_capacity = capacity;
    return dropped;
}

void ScrollbackBuffer::clear()
{
    m_head = 0;
    m_size = 0;
}
