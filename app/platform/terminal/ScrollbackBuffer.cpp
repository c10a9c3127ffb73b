#include "platform/terminal/ScrollbackBuffer.h"

#include <algorithm>

ScrollbackBuffer::ScrollbackBuffer(int capacity) : m_capacity(std::max(0, capacity)) {}

int ScrollbackBuffer::push(const VTermScreenCell* cells, int count)
{
    if (m_capacity == 0)
        return 1;
    int dropped = 0;
    Line line;
    if (size() >= m_capacity) {
        line = std::move(m_lines.front());
        m_lines.pop_front();
        dropped = 1;
    } else {
        line = std::move(m_spare);
        m_spare = {};
    }
    line.assign(cells, cells + count);
    m_lines.push_back(std::move(line));
    return dropped;
}

bool ScrollbackBuffer::popNewest(VTermScreenCell* cells, int count, const VTermScreenCell& blank)
{
    if (m_lines.empty())
        return false;
    Line& line = m_lines.back();
    const int stored = std::min(count, static_cast<int>(line.size()));
    std::copy(line.begin(), line.begin() + stored, cells);
    std::fill(cells + stored, cells + count, blank);
    // A wide character cut in half by a narrower screen must not leave its right half dangling.
    if (stored > 0 && stored == count && cells[count - 1].width == 2)
        cells[count - 1] = blank;
    m_spare = std::move(line);
    m_lines.pop_back();
    return true;
}

int ScrollbackBuffer::setCapacity(int capacity)
{
    m_capacity = std::max(0, capacity);
    int dropped = 0;
    while (size() > m_capacity) {
        m_lines.pop_front();
        ++dropped;
    }
    return dropped;
}

void ScrollbackBuffer::clear()
{
    m_lines.clear();
}
