#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class TerminalEmulator;

// Finds a text in a terminal's store (scrollback and screen) and keeps the matches up to date
// while output arrives and old lines leave the store. Places are counted over all time (store line
// + the emulator's droppedLines()), so a match keeps its place while the store moves under it.
//
// Rows are searched as the lines the host wrote: a row whose last column was written (a space
// included) is joined with the next one, so a text that wrapped is found across the break.
// libvterm 0.1.4 keeps no record of wrapping, so a line that exactly fills its row is joined with
// the next line too; that can only add a match across such a break, never lose one.
class TerminalSearch : public QObject {
    Q_OBJECT

public:
    // From (line, column) up to (endLine, endColumn), the end column not included; lines over all time.
    struct Match {
        qint64 line = 0;
        int column = 0;
        qint64 endLine = 0;
        int endColumn = 0;
        bool operator==(const Match&) const = default;
    };
    // Output that keeps coming is searched again at most this often; a store so large that one
    // search takes longer than a fifth of that waits four times its search's length instead.
    static constexpr int RefreshIntervalMs = 50;

    explicit TerminalSearch(TerminalEmulator* emulator, QObject* parent = nullptr);

    // While inactive nothing is searched and there are no matches; the pattern is kept.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setPattern(const QString& pattern);
    QString pattern() const { return m_pattern; }
    void setCaseSensitive(bool sensitive);
    bool caseSensitive() const { return m_caseSensitive; }

    const std::vector<Match>& matches() const { return m_matches; }
    int count() const { return static_cast<int>(m_matches.size()); }
    // Index of the current match in matches(); -1 when there is none.
    int currentIndex() const { return m_current; }
    std::optional<Match> current() const;
    // The matches that touch lines first..last (over all time), in order.
    std::vector<Match> matchesBetween(qint64 first, qint64 last) const;

    // Move the current match down (towards newer output) or up, round the ends.
    void next();
    void previous();
    // Searches again now instead of at the next interval.
    void refresh();

signals:
    // The matches or the current one changed.
    void changed();
    // The user moved to another match (or a new search picked one): the view brings it into sight.
    void currentMoved();

private:
    void onContentChanged();
    void search();
    void searchLogicalLine(const QString& text, const std::vector<int>& columns, const std::vector<int>& rowStarts,
                           int firstLine, qint64 dropped);
    void step(int delta);

    QPointer<TerminalEmulator> m_emulator;
    QTimer m_refreshTimer;
    QString m_pattern;
    bool m_caseSensitive = false;
    bool m_active = false;
    int m_refreshInterval = RefreshIntervalMs;
    std::vector<Match> m_matches;
    int m_current = -1;
};
