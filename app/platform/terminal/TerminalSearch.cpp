#include "platform/terminal/TerminalSearch.h"

#include "platform/terminal/TerminalEmulator.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>

namespace {

bool startsBefore(const TerminalSearch::Match& a, const TerminalSearch::Match& b)
{
    return std::pair(a.line, a.column) < std::pair(b.line, b.column);
}

} // namespace

TerminalSearch::TerminalSearch(TerminalEmulator* emulator, QObject* parent) : QObject(parent), m_emulator(emulator)
{
    Q_ASSERT(emulator);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TerminalSearch::search);
    connect(emulator, &TerminalEmulator::contentChanged, this, &TerminalSearch::onContentChanged);
}

void TerminalSearch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_current = -1;
    search();
    if (active)
        emit currentMoved();
}

void TerminalSearch::setPattern(const QString& pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    search();
    emit currentMoved();
}

void TerminalSearch::setCaseSensitive(bool sensitive)
{
    if (sensitive == m_caseSensitive)
        return;
    m_caseSensitive = sensitive;
    search();
    emit currentMoved();
}

std::optional<TerminalSearch::Match> TerminalSearch::current() const
{
    if (m_current < 0 || m_current >= count())
        return std::nullopt;
    return m_matches[static_cast<size_t>(m_current)];
}

std::vector<TerminalSearch::Match> TerminalSearch::matchesBetween(qint64 first, qint64 last) const
{
    // Matches do not overlap, so their ends are in order as well as their starts.
    auto it = std::lower_bound(m_matches.begin(), m_matches.end(), first,
                               [](const Match& m, qint64 line) { return m.endLine < line; });
    std::vector<Match> touching;
    for (; it != m_matches.end() && it->line <= last; ++it)
        touching.push_back(*it);
    return touching;
}

void TerminalSearch::next()
{
    step(1);
}

void TerminalSearch::previous()
{
    step(-1);
}

void TerminalSearch::step(int delta)
{
    if (m_refreshTimer.isActive())
        search(); // move from what is on screen now, not from a count about to change
    if (m_matches.empty())
        return;
    const int n = count();
    m_current = m_current < 0 ? (delta > 0 ? 0 : n - 1) : ((m_current + delta) % n + n) % n;
    emit changed();
    emit currentMoved();
}

void TerminalSearch::refresh()
{
    search();
}

void TerminalSearch::onContentChanged()
{
    // A flood changes the content hundreds of times a second; the count only needs to keep up
    // with what a person can read.
    if (m_active && !m_pattern.isEmpty() && !m_refreshTimer.isActive())
        m_refreshTimer.start(m_refreshInterval);
}

void TerminalSearch::search()
{
    m_refreshTimer.stop();
    const std::optional<Match> before = current();
    m_matches.clear();
    m_current = -1;
    if (m_active && m_emulator && !m_pattern.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        const qint64 dropped = m_emulator->droppedLines();
        const int lines = m_emulator->lineCount();
        QString text;
        std::vector<int> columns;
        std::vector<int> rowStarts;
        for (int line = 0; line < lines;) {
            text.clear();
            columns.clear();
            rowStarts.clear();
            const int first = line;
            bool goesOn = true;
            while (goesOn && line < lines) {
                rowStarts.push_back(static_cast<int>(text.size()));
                goesOn = m_emulator->appendLineText(line, &text, &columns);
                ++line;
            }
            searchLogicalLine(text, columns, rowStarts, first, dropped);
        }
        if (!m_matches.empty()) {
            // The current match stays on its text while that is still there; when it went, the
            // next one after its place takes over. A new search starts at the newest output.
            m_current = count() - 1;
            if (before) {
                const auto at = std::lower_bound(m_matches.begin(), m_matches.end(), *before, startsBefore);
                if (at != m_matches.end())
                    m_current = static_cast<int>(at - m_matches.begin());
            }
        }
        // Searching while a flood runs must leave the flood most of the time.
        m_refreshInterval = std::max(RefreshIntervalMs, static_cast<int>(4 * timer.elapsed()));
    }
    emit changed();
}

void TerminalSearch::searchLogicalLine(const QString& text, const std::vector<int>& columns,
                                       const std::vector<int>& rowStarts, int firstLine, qint64 dropped)
{
    const Qt::CaseSensitivity cs = m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto rowOf = [&](qsizetype index) {
        return static_cast<int>(std::upper_bound(rowStarts.begin(), rowStarts.end(), index) - rowStarts.begin()) - 1;
    };
    const auto rowEnd = [&](int row) {
        return row + 1 < static_cast<int>(rowStarts.size()) ? rowStarts[static_cast<size_t>(row) + 1]
                                                            : static_cast<int>(text.size());
    };
    for (qsizetype at = text.indexOf(m_pattern, 0, cs); at >= 0; at = text.indexOf(m_pattern, at, cs)) {
        const qsizetype last = at + m_pattern.size() - 1;
        if (last >= text.size())
            break;
        const int startRow = rowOf(at);
        const int endRow = rowOf(last);
        // The match ends where the next character of its row starts (past any combining marks);
        // at the end of the row, after the last character's one or two cells.
        const int lastColumn = columns[static_cast<size_t>(last)];
        qsizetype k = last + 1;
        while (k < rowEnd(endRow) && columns[static_cast<size_t>(k)] == lastColumn)
            ++k;
        int endColumn = lastColumn + 1;
        if (k < rowEnd(endRow))
            endColumn = columns[static_cast<size_t>(k)];
        else if (m_emulator->cell(firstLine + endRow, lastColumn).width == 2)
            endColumn = lastColumn + 2;
        m_matches.push_back(Match{dropped + firstLine + startRow, columns[static_cast<size_t>(at)],
                                  dropped + firstLine + endRow, endColumn});
        at = last + 1;
    }
}
