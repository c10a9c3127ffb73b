#pragma once

#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

// Finds the run of complete lines of plain text at a place in host output: lines made only of
// characters that take exactly one cell and combine with nothing (printable ASCII and the letters
// and symbols of singleCellRanges()), each ended by CR LF, with colours and attributes set by SGR
// sequences (ESC [ n;n... m) in between. It keeps each line's characters decoded, one per cell,
// and where its SGR sequences are. Anything else (a control, another sequence, a wide or
// combining character, a line longer than allowed, a bare LF) ends the run.
//
// A new row is cleared with the pen of the moment; for every row to be cleared alike, the pen
// must be the one the run started with at each line's end: a line with SGR sequences must end
// with the pen reset (ESC [ m or ESC [ 0 m) when that is the starting pen, and must not wrap.
class PlainLineScanner {
public:
    struct Line {
        qsizetype byteStart = 0; // in the scanned bytes
        qsizetype cellStart = 0; // in cells()
        int cellCount = 0;
        int sgrStart = 0; // in sgrs()
        int sgrCount = 0;
    };
    // An SGR sequence of a line: its bytes, and the cell of the line it comes before.
    struct Sgr {
        int cell = 0;
        qsizetype byteStart = 0;
        qsizetype byteLength = 0;
    };

    // Code points, by inclusive range, that libvterm 0.1.4 shows in one cell and never joins to
    // the character before: checked against libvterm itself by the emulator's tests.
    static const std::vector<std::pair<char32_t, char32_t>>& singleCellRanges();
    static bool isSingleCell(char32_t c);

    // Scans complete lines from `from` while they are plain and fit rows of `columns` cells (or,
    // when `wraps`, go on over further rows). `startPenIsDefault` says whether an SGR reset
    // brings back the starting pen. Returns where the last line ends (`from` when there is none).
    qsizetype scan(const char* bytes, qsizetype from, qsizetype length, int columns, bool wraps,
                   bool startPenIsDefault);
    const std::vector<Line>& lines() const { return m_lines; }
    // Gives back the memory of the last scan. A flood leaves its largest chunk's decoded text
    // behind (four bytes a character), which an idle terminal has no use for.
    void release();
    const char32_t* cells(const Line& line) const { return m_cells.data() + line.cellStart; }
    const Sgr* sgrs(const Line& line) const { return m_sgrs.data() + line.sgrStart; }
    const char* bytes(const Sgr& sgr) const { return m_bytes + sgr.byteStart; }

private:
    // Appends the decoded text of [begin, end) to m_cells and its SGR sequences to m_sgrs; false
    // at the first thing that is not plain. `resets` tells whether the line's last SGR sequence
    // was a reset (unchanged when it has none).
    bool decode(const char* bytes, qsizetype begin, qsizetype end, bool* resets);

    std::vector<Line> m_lines;
    std::u32string m_cells;
    std::vector<Sgr> m_sgrs;
    const char* m_bytes = nullptr; // of the last scan
};
