#pragma once

#include "platform/terminal/PlainLineScanner.h"
#include "platform/terminal/SequenceRewriter.h"
#include "platform/terminal/SequenceTracker.h"
#include "platform/terminal/TerminalCell.h"
#include "platform/terminal/TerminalModes.h"
#include "platform/terminal/TerminalPalette.h"
#include "platform/terminal/Utf8StreamFilter.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class ScrollbackBuffer;
struct VTerm;
struct VTermScreen;
struct VTermState;

// An xterm-compatible terminal over libvterm: host output goes in through feed(), the screen and
// its scrollback come out as cells, and everything the terminal must send to the host (encoded
// keys, pastes, answers to the host's queries) comes out of outputReady().
//
// The store is the scrollback followed by the visible rows and never holds more than maxLines()
// lines in all (MaxLines unless the user asked for a larger store, see configuredMaxLines());
// line 0 is the oldest line still kept. Host output is UTF-8, decoded as a stream:
// a character split across two feed() calls is joined, and each malformed sequence shows in its
// place as one U+FFFD per maximal invalid part (the Unicode practice) while the stream
// carries on after it.
class TerminalEmulator : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxLines = 1000;
    // The most a user may ask for: a full store of this many lines stays well under 100 MB.
    static constexpr int LargestMaxLines = 100000;
    // Environment variable with the number of lines a new terminal keeps (MaxLines when unset or
    // not a number; clamped to MaxLines..LargestMaxLines, so the store never shrinks below the
    // default).
    static constexpr const char* MaxLinesVariable = "SSHDESK_SCROLLBACK_LINES";
    static int configuredMaxLines();
    static constexpr int InitialColumns = 80;
    static constexpr int InitialRows = 24;

    // maxLines 0: configuredMaxLines().
    explicit TerminalEmulator(QObject* parent = nullptr, int maxLines = 0);
    ~TerminalEmulator() override;

    // Host output, in chunks of any size and split anywhere.
    void feed(const QByteArray& bytes);
    // A local line such as "Connecting...": shown exactly as if the host had sent it.
    void write(const QString& text);
    // Empties the screen and the scrollback, homes the cursor and clears every mode.
    void reset();

    void resize(int columns, int rows);
    // Frees the working buffers that a burst of output grew (they are made again when needed).
    // For the owner to call once output has gone quiet; what the terminal shows is untouched.
    void releaseIdleBuffers();
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    int maxLines() const { return m_maxLines; }
    int scrollbackLines() const;
    int lineCount() const { return scrollbackLines() + m_rows; }
    // How many lines have left the store at the top since creation (dropped from the full
    // scrollback, or erased by reset()). Line i of the store is line i + droppedLines() of all
    // time, which lets a selection stay on its text while the store moves under it.
    qint64 droppedLines() const { return m_droppedLines; }
    // How many rows of a flood went straight into the scrollback without libvterm drawing them
    // (see writeHostOutput()); for tests and benchmarks.
    qint64 rowsPassedStraightToScrollback() const { return m_rowsPassedStraight; }
    // Off: every byte goes through libvterm, no row skips it. The shortcut must never change what
    // the terminal shows; this is the reference that claim is checked against.
    void setFloodShortcut(bool enabled) { m_floodShortcut = enabled; }
    TerminalCell cell(int line, int column) const;
    // One line of the store, trailing blanks left out.
    QString lineText(int line) const;
    // The text from (fromLine, fromColumn) up to but not including (toLine, toColumn), lines
    // joined by '\n' and each line's trailing blanks left out.
    QString text(int fromLine, int fromColumn, int toLine, int toColumn) const;
    // Appends the characters of one store line to `text` (a blank cell as a space, the covered half
    // of a wide character as nothing) and, for each UTF-16 unit appended, its column to `columns`.
    // Colours are not looked at, which makes this far cheaper than cell() for reading text.
    // Returns whether the line's last column was written (a space included): the line may go on in
    // the next one (libvterm 0.1.4 does not record whether a row was wrapped).
    bool appendLineText(int line, QString* text, std::vector<int>* columns) const;

    // Cursor column (x) and row (y) within the visible rows.
    QPoint cursorPosition() const;
    // The visible rows (first, last) whose cells or cursor changed in the update contentChanged()
    // last announced; the whole screen when the screen moved.
    std::pair<int, int> lastChangedRows() const { return m_lastChanged; }
    // The window title the host set last (OSC 0 or 2); empty until then and after reset().
    QString title() const { return m_title; }
    bool cursorVisible() const { return m_cursorVisible; }
    TerminalModes modes() const;
    // modes().mouse without the cost of reading the other modes.
    TerminalModes::Mouse mouseMode() const { return m_mouse; }
    const TerminalPalette& palette() const { return m_palette; }

    // The key chain of the default table plus Ctrl/Alt+letter, for the current modes. Does not send.
    QByteArray encodeKey(int qtKey, Qt::KeyboardModifiers modifiers) const;
    // Encodes and sends a key; false when the key has no translation (nothing is sent then).
    bool sendKey(int qtKey, Qt::KeyboardModifiers modifiers);
    void sendText(const QString& text);
    void sendBytes(const QByteArray& bytes);
    // Text from the clipboard, sent as if typed: line breaks become CR, and the whole of it goes
    // between the bracketed-paste markers when the host asked for them.
    void paste(const QString& text);
    // A mouse button (1 left, 2 middle, 3 right, 4 and 5 the wheel) pressed or released, or the
    // pointer moved, on the cell (row, column) of the screen, reported to the host in the form it
    // asked for. False, sending nothing, while the host asked for no mouse reports.
    bool sendMouse(int row, int column, int button, bool pressed, Qt::KeyboardModifiers modifiers);
    bool sendMouseMove(int row, int column, Qt::KeyboardModifiers modifiers);

signals:
    void outputReady(const QByteArray& bytes);
    void sizeChanged(int columns, int rows);
    // At most once per feed(), write(), reset() or resize(), after the change is complete.
    void contentChanged();
    void bell();
    void titleChanged(const QString& title);

private:
    struct VTermDeleter {
        void operator()(VTerm* vt) const;
    };

    void installCallbacks();
    void writeHostOutput(const QByteArray& clean);
    void writeToLibvterm(const char* bytes, qsizetype length);
    bool lineFeedScrolledWholeScreen() const;
    void pushStraightToScrollback(int lines);
    void finishUpdate();
    void flushOutput();
    QByteArray probe(void (*action)(VTerm*)) const;
    TerminalCell convert(const void* vtermCell) const;
    void markRows(int first, int last);
    void setTitle(const QString& title);
    bool hostString(const QByteArray& command);
    void clearScrollback();
    QByteArray probeMouse(int row, int column, int button, bool pressed, bool moved, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<VTerm, VTermDeleter> m_vt;
    VTermScreen* m_screen = nullptr;
    VTermState* m_state = nullptr;
    int m_maxLines = MaxLines;
    std::unique_ptr<ScrollbackBuffer> m_scrollback;
    Utf8StreamFilter m_utf8;
    SequenceRewriter m_rewriter;
    SequenceTracker m_tracker;
    TerminalPalette m_palette;
    int m_columns = InitialColumns;
    int m_rows = InitialRows;
    qint64 m_droppedLines = 0;
    bool m_cursorVisible = true;
    bool m_alternateScreen = false;
    bool m_dirty = false;
    bool m_bellPending = false;
    int m_changedFirst = -1;
    int m_changedLast = -1;
    std::pair<int, int> m_lastChanged{0, InitialRows - 1};
    TerminalModes::Mouse m_mouse = TerminalModes::Mouse::None;
    QString m_title;
    bool m_titlePending = false;
    // libvterm writes to the host through one callback; these say where its bytes go right now.
    mutable bool m_probing = false;
    mutable QByteArray m_probeOutput;
    QByteArray m_pendingOutput;
    // Lines libvterm pushed into the scrollback during the last write.
    int m_pushedLines = 0;
    qint64 m_rowsPassedStraight = 0;
    bool m_floodShortcut = true;
    PlainLineScanner m_plainLines;

    friend struct TerminalEmulatorCallbacks;
};
