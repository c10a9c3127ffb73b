#include "platform/terminal/TerminalEmulator.h"

#include "platform/terminal/ColourQuery.h"
#include "platform/terminal/KeyEncoder.h"
#include "platform/terminal/ScrollbackBuffer.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// libvterm calls back into plain C functions; this friend turns them into member access.
struct TerminalEmulatorCallbacks {
    static TerminalEmulator* self(void* user) { return static_cast<TerminalEmulator*>(user); }

    static void output(const char* bytes, size_t length, void* user)
    {
        TerminalEmulator* t = self(user);
        (t->m_probing ? t->m_probeOutput : t->m_pendingOutput).append(bytes, static_cast<qsizetype>(length));
    }

    static int damage(VTermRect rect, void* user)
    {
        self(user)->markRows(rect.start_row, rect.end_row - 1);
        return 1;
    }

    static int moverect(VTermRect, VTermRect, void* user)
    {
        self(user)->markRows(0, std::numeric_limits<int>::max());
        return 0; // let libvterm express the move as damage
    }

    static int movecursor(VTermPos pos, VTermPos old, int, void* user)
    {
        TerminalEmulator* t = self(user);
        t->markRows(pos.row, pos.row);
        t->markRows(old.row, old.row);
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* value, void* user)
    {
        TerminalEmulator* t = self(user);
        if (prop == VTERM_PROP_CURSORVISIBLE)
            t->m_cursorVisible = value->boolean != 0;
        else if (prop == VTERM_PROP_ALTSCREEN)
            t->m_alternateScreen = value->boolean != 0;
        else if (prop == VTERM_PROP_MOUSE)
            t->m_mouse = static_cast<TerminalModes::Mouse>(std::clamp(value->number, 0, 3));
        else if (prop == VTERM_PROP_TITLE)
            t->setTitle(QString::fromUtf8(value->string ? value->string : ""));
        t->markRows(0, std::numeric_limits<int>::max());
        return 1;
    }

    // Strings libvterm itself has no use for: the colour queries and the scrollback erase the
    // rewriter put in the stream.
    static int osc(const char* command, size_t length, void* user)
    {
        return self(user)->hostString(QByteArray(command, static_cast<qsizetype>(length))) ? 1 : 0;
    }

    static int bell(void* user)
    {
        self(user)->m_bellPending = true;
        return 1;
    }

    static int pushline(int columns, const VTermScreenCell* cells, void* user)
    {
        TerminalEmulator* t = self(user);
        t->m_droppedLines += t->m_scrollback->push(cells, columns);
        ++t->m_pushedLines;
        t->markRows(0, std::numeric_limits<int>::max());
        return 1;
    }

    static int popline(int columns, VTermScreenCell* cells, void* user)
    {
        TerminalEmulator* t = self(user);
        VTermScreenCell blank{};
        blank.width = 1;
        vterm_state_get_default_colors(t->m_state, &blank.fg, &blank.bg);
        t->markRows(0, std::numeric_limits<int>::max());
        return t->m_scrollback->popNewest(cells, columns, blank) ? 1 : 0;
    }

    static const VTermScreenCallbacks screen;
    static const VTermParserCallbacks fallbacks;
};

const VTermParserCallbacks TerminalEmulatorCallbacks::fallbacks = {
    nullptr, nullptr, nullptr, nullptr, &TerminalEmulatorCallbacks::osc, nullptr, nullptr,
};

const VTermScreenCallbacks TerminalEmulatorCallbacks::screen = {
    &TerminalEmulatorCallbacks::damage,     &TerminalEmulatorCallbacks::moverect,
    &TerminalEmulatorCallbacks::movecursor, &TerminalEmulatorCallbacks::settermprop,
    &TerminalEmulatorCallbacks::bell,       nullptr,
    &TerminalEmulatorCallbacks::pushline,   &TerminalEmulatorCallbacks::popline,
};

void TerminalEmulator::VTermDeleter::operator()(VTerm* vt) const
{
    vterm_free(vt);
}

int TerminalEmulator::configuredMaxLines()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue(MaxLinesVariable, &ok);
    return ok ? std::clamp(asked, static_cast<int>(MaxLines), static_cast<int>(LargestMaxLines)) : MaxLines;
}

TerminalEmulator::TerminalEmulator(QObject* parent, int maxLines)
    : QObject(parent), m_vt(vterm_new(InitialRows, InitialColumns)),
      m_maxLines(maxLines > 0 ? std::max(maxLines, InitialRows + 1) : configuredMaxLines()),
      m_scrollback(std::make_unique<ScrollbackBuffer>(m_maxLines - InitialRows))
{
    Q_CHECK_PTR(m_vt.get());
    installCallbacks();
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::installCallbacks()
{
    VTerm* vt = m_vt.get();
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &TerminalEmulatorCallbacks::output, this);
    m_state = vterm_obtain_state(vt);
    m_screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(m_screen, &TerminalEmulatorCallbacks::screen, this);
    vterm_screen_set_unrecognised_fallbacks(m_screen, &TerminalEmulatorCallbacks::fallbacks, this);
    vterm_screen_enable_altscreen(m_screen, 1);
    // Whole-screen damage with scrolls merged: the view repaints everything visible anyway, and
    // per-cell damage would cost a callback per character of a flood.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(m_screen, 1);
    m_dirty = false;
    m_changedFirst = m_changedLast = -1;
}

void TerminalEmulator::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const QByteArray clean = m_rewriter.filter(m_utf8.filter(bytes));
    if (clean.isEmpty())
        return; // all of it is the start of something still on its way
    writeHostOutput(clean);
    finishUpdate();
}

namespace {

bool penIsDefault(const VTermState* state)
{
    VTermValue value;
    for (const VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                                 VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE, VTERM_ATTR_FONT}) {
        vterm_state_get_penattr(state, attr, &value);
        if (value.number != 0) // booleans and numbers share the storage
            return false;
    }
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color))
        return false;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

// The cell libvterm would print a character into with its current pen, given the cell it clears
// rows with. Reverse also shows the screen's own reverse mode (DECSCNM), as a printed cell's does.
VTermScreenCell inkCell(const VTermState* state, const VTermScreenCell& blank, bool screenReversed)
{
    VTermScreenCell ink = blank;
    VTermValue value;
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    ink.attrs.bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
    ink.attrs.underline = static_cast<unsigned>(value.number) & 3;
    vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &value);
    ink.attrs.italic = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    ink.attrs.blink = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
    ink.attrs.reverse = (value.boolean != 0) != screenReversed;
    vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &value);
    ink.attrs.strike = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_FONT, &value);
    ink.attrs.font = static_cast<unsigned>(value.number) & 15;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    ink.fg = value.color;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    ink.bg = value.color;
    return ink;
}

// libvterm 0.1.4 drops a string sequence (OSC, DCS) that reaches it in two writes. A line feed
// inside one (controls act inside strings) must therefore not end a write: when the line feed at
// `at` lies in a string opened in [from, at) or before it, this is where that string ends (n when not in the
// chunk); otherwise -1.
qsizetype openStringEnd(const char* s, qsizetype from, qsizetype at, qsizetype n, const SequenceTracker& before)
{
    // Between an ESC and the bracket libvterm passes over bytes of U+0080 and up, NUL, DEL, the
    // controls that do not cancel it and intermediates: ESC, a replacement character, "]" still
    // opens a string.
    const auto passedOver = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || u == 0x7f || (u >= 0x20 && u <= 0x2f) || (u < 0x20 && u != 0x18 && u != 0x1a && u != 0x1b);
    };
    qsizetype body = -1; // where the last string opened in [from, at) starts
    const auto opensString = [&](qsizetype next) {
        while (next < at && passedOver(s[next]))
            ++next;
        if (next < at && (s[next] == ']' || s[next] == 'P'))
            body = next + 1;
    };
    // An earlier write may have left the string, or the ESC that opens it, with libvterm.
    if (before.inString())
        body = from;
    else if (before.escapePending())
        opensString(from);
    for (qsizetype i = from; i + 1 < at;) {
        const auto* esc = static_cast<const char*>(std::memchr(s + i, '\x1b', static_cast<size_t>(at - 1 - i)));
        if (!esc)
            break;
        i = esc - s;
        opensString(i + 1);
        ++i;
    }
    if (body < 0)
        return -1;
    const auto isEnd = [](char c) { return c == '\x07' || c == '\x18' || c == '\x1a' || c == '\x1b'; };
    for (qsizetype i = body; i < at; ++i) {
        if (isEnd(s[i]))
            return -1;
    }
    for (qsizetype i = at; i < n; ++i) {
        if (!isEnd(s[i]))
            continue;
        if (s[i] != '\x1b')
            return i + 1;
        return i + 1 < n && s[i + 1] == '\\' ? i + 2 : i;
    }
    return n;
}

} // namespace

// A flood of plain text (a log, `cat` of a big file) makes libvterm print every line at the
// bottom row and then move the whole screen up a row for it, which costs far more than the text
// itself. Of a long run of plain lines only the last screenful stays visible; the rows before it
// are bound for the scrollback anyway. When libvterm's state makes the outcome certain, those
// rows go straight into the scrollback with the cells libvterm would have given them, and only
// the last screenful is printed, from the top row down. Whenever that certainty is missing (a
// scroll region, the alternate screen, another character set, a sequence still open, a wide
// character) the bytes simply go through libvterm.
void TerminalEmulator::writeHostOutput(const QByteArray& clean)
{
    const char* s = clean.constData();
    const qsizetype n = clean.size();
    qsizetype pos = 0;
    while (pos < n) {
        const auto* lf = static_cast<const char*>(std::memchr(s + pos, '\n', static_cast<size_t>(n - pos)));
        const bool possible =
            m_floodShortcut && m_rows >= 2 && m_columns >= 3 && !m_alternateScreen && m_tracker.asciiIsPlain();
        if (!lf || !possible) {
            writeToLibvterm(s + pos, n - pos);
            return;
        }
        const qsizetype at = lf - s;
        if (const qsizetype stringEnd = openStringEnd(s, pos, at, n, m_tracker); stringEnd >= 0) {
            writeToLibvterm(s + pos, stringEnd - pos);
            pos = stringEnd;
            continue;
        }
        writeToLibvterm(s + pos, at - pos); // the line the line feed ends, and the pen it leaves
        pos = at;
        const qsizetype end =
            m_plainLines.scan(s, at + 1, n, m_columns, m_tracker.wrapsAtRightEdge(), penIsDefault(m_state));
        const auto& lines = m_plainLines.lines();
        // The lines from `tail` on fill at least the rows above the cursor and are printed; the
        // ones before them only scroll past.
        const int rowsAbove = m_rows - 1;
        const auto rowsOf = [this](const PlainLineScanner::Line& line) {
            return std::max(1, (line.cellCount + m_columns - 1) / m_columns);
        };
        int tailRows = 0;
        auto tail = lines.size();
        while (tail > 0 && tailRows < rowsAbove)
            tailRows += rowsOf(lines[--tail]);
        if (tail == 0) {
            writeToLibvterm(s + pos, end - pos);
            pos = end;
            continue;
        }
        VTermPos before;
        vterm_state_get_cursorpos(m_state, &before);
        m_pushedLines = 0;
        writeToLibvterm(s + at, 1);
        if (lineFeedScrolledWholeScreen()) {
            pushStraightToScrollback(static_cast<int>(tail));
            pos = lines[tail].byteStart;
        } else {
            VTermPos after;
            vterm_state_get_cursorpos(m_state, &after);
            // On a screen not yet full the line feed only moved down: print lines until the
            // one that ends on the bottom row, and try again with its line feed, which scrolls.
            if (after.row == before.row + 1) {
                size_t k = 0;
                for (int row = after.row; k < lines.size(); ++k) {
                    row += rowsOf(lines[k]);
                    if (row >= m_rows)
                        break;
                }
                if (k < lines.size()) {
                    writeToLibvterm(s + at + 1, lines[k].byteStart - at - 1);
                    pos = lines[k].byteStart;
                    continue;
                }
            }
            pos = at + 1;
        }
        writeToLibvterm(s + pos, end - pos);
        pos = end;
    }
}

void TerminalEmulator::writeToLibvterm(const char* bytes, qsizetype length)
{
    if (length <= 0)
        return;
    m_tracker.scan(bytes, length);
    vterm_input_write(m_vt.get(), bytes, static_cast<size_t>(length));
}

// After a line feed: did it scroll the whole screen into the scrollback and leave the cursor at
// the start of an empty bottom row, with libvterm's parser back on plain text? A push into the
// scrollback happens only for a full-width scroll from the top row of the main screen, and with
// the cursor still on the last row that region ends at the bottom: no scroll region is in the way.
bool TerminalEmulator::lineFeedScrolledWholeScreen() const
{
    if (m_pushedLines == 0 || !m_tracker.betweenSequences() || !m_tracker.asciiIsPlain())
        return false;
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    return cursor.row == m_rows - 1 && cursor.col == 0;
}

// The first `lines` scanned lines go to the scrollback, one entry per row they would fill, after
// the rows above the cursor (which leave first, through libvterm, as the line feeds would have
// pushed them). The cursor then starts the remaining lines from the top row.
void TerminalEmulator::pushStraightToScrollback(int lines)
{
    // The bottom row was just cleared with the current pen: libvterm's own blank cell, which every
    // row of the run gets (see PlainLineScanner). Its reverse flag is the pen's combined with the
    // screen's reverse mode, which is how the mode is read back here.
    VTermScreenCell blank{};
    vterm_screen_get_cell(m_screen, VTermPos{m_rows - 1, 0}, &blank);
    VTermValue reverse;
    vterm_state_get_penattr(m_state, VTERM_ATTR_REVERSE, &reverse);
    const bool screenReversed = (blank.attrs.reverse != 0) != (reverse.boolean != 0);
    VTermScreenCell ink = inkCell(m_state, blank, screenReversed);

    const QByteArray scrollUp = "\x1b[" + QByteArray::number(m_rows - 1) + 'S';
    writeToLibvterm(scrollUp.constData(), scrollUp.size());
    std::vector<VTermScreenCell> row;
    const auto& scanned = m_plainLines.lines();
    for (int i = 0; i < lines; ++i) {
        const PlainLineScanner::Line& line = scanned[static_cast<size_t>(i)];
        const char32_t* cells = m_plainLines.cells(line);
        if (line.sgrCount == 0) {
            int from = 0;
            do { // a line wider than the screen wraps onto further rows
                const int count = std::min(m_columns, line.cellCount - from);
                m_droppedLines += m_scrollback->pushText(cells + from, count, m_columns, ink, blank);
                ++m_rowsPassedStraight;
                from += count;
            } while (from < line.cellCount);
            continue;
        }
        // Colours change along the line: libvterm reads each SGR sequence itself (its pen must
        // end up where the host left it anyway) and says what the following cells look like.
        row.assign(static_cast<size_t>(m_columns), blank);
        const PlainLineScanner::Sgr* sgrs = m_plainLines.sgrs(line);
        int next = 0;
        const auto applyUpTo = [&](int cell) {
            for (; next < line.sgrCount && sgrs[next].cell <= cell; ++next) {
                writeToLibvterm(m_plainLines.bytes(sgrs[next]), sgrs[next].byteLength);
                ink = inkCell(m_state, blank, screenReversed);
            }
        };
        for (int c = 0; c < line.cellCount; ++c) {
            applyUpTo(c);
            row[static_cast<size_t>(c)] = ink;
            row[static_cast<size_t>(c)].chars[0] = cells[c];
        }
        applyUpTo(std::numeric_limits<int>::max());
        m_droppedLines += m_scrollback->push(row.data(), m_columns);
        ++m_rowsPassedStraight;
    }
    markRows(0, std::numeric_limits<int>::max());
    writeToLibvterm("\x1b[H", 3);
}

void TerminalEmulator::write(const QString& text)
{
    feed(text.toUtf8());
}

void TerminalEmulator::reset()
{
    m_droppedLines += lineCount();
    m_scrollback->clear();
    m_utf8.clear();
    m_rewriter.clear();
    m_tracker.reset();
    // libvterm's reset forgets the alternate screen without leaving it.
    vterm_input_write(m_vt.get(), "\x1b[?1049l", 8);
    vterm_screen_reset(m_screen, 1);
    m_pendingOutput.clear();
    m_mouse = TerminalModes::Mouse::None;
    setTitle({});
    markRows(0, std::numeric_limits<int>::max());
    finishUpdate();
}

void TerminalEmulator::resize(int columns, int rows)
{
    columns = std::max(1, columns);
    rows = std::clamp(rows, 1, m_maxLines);
    if (columns == m_columns && rows == m_rows)
        return;
    // Fewer rows push lines into the scrollback and more rows pull them back, so widen the
    // scrollback first and trim it afterwards: nothing is dropped that still fits.
    const int capacity = m_maxLines - rows;
    m_droppedLines += m_scrollback->setCapacity(std::max(capacity, m_scrollback->capacity()));
    const bool shrinks = columns < m_columns || rows < m_rows;
    m_columns = columns;
    m_rows = rows;
    vterm_set_size(m_vt.get(), rows, columns);
    // libvterm 0.1.4 leaves two things wrong when the screen shrinks. It keeps a scroll region's
    // top and left margins past the new edges, and its next scroll moves rows by a negative count:
    // as xterm does on a resize, the margins become the whole screen. And the rows it pushes into
    // the scrollback to keep the lowest text in view may take the cursor's row along, which leaves
    // the cursor above the top row, where the next insertion writes outside the screen: the
    // cursor goes to the top row. Otherwise the cursor stays where it is.
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    const bool margins = shrinks && m_tracker.marginsMayBeSet();
    if (margins || cursor.row < 0) {
        const QByteArray repair = m_rewriter.insert((margins ? QByteArray("\x1b[r\x1b[s\x1b[") : QByteArray("\x1b[")) +
                                                    QByteArray::number(std::max(cursor.row, 0) + 1) + ';' +
                                                    QByteArray::number(cursor.col + 1) + 'H');
        writeToLibvterm(repair.constData(), repair.size());
    }
    m_droppedLines += m_scrollback->setCapacity(capacity);
    markRows(0, std::numeric_limits<int>::max());
    finishUpdate();
    emit sizeChanged(columns, rows);
}

void TerminalEmulator::releaseIdleBuffers()
{
    m_plainLines.release();
    m_pendingOutput.squeeze();
    m_probeOutput = QByteArray();
}

void TerminalEmulator::finishUpdate()
{
    vterm_screen_flush_damage(m_screen);
    flushOutput();
    if (m_bellPending) {
        m_bellPending = false;
        emit bell();
    }
    if (m_titlePending) {
        m_titlePending = false;
        emit titleChanged(m_title);
    }
    if (m_dirty) {
        m_dirty = false;
        m_lastChanged = {std::max(0, m_changedFirst), std::min(m_rows - 1, m_changedLast)};
        m_changedFirst = m_changedLast = -1;
        emit contentChanged();
    }
}

void TerminalEmulator::markRows(int first, int last)
{
    m_dirty = true;
    m_changedFirst = m_changedFirst < 0 ? first : std::min(m_changedFirst, first);
    m_changedLast = std::max(m_changedLast, last);
}

void TerminalEmulator::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    m_titlePending = true;
}

bool TerminalEmulator::hostString(const QByteArray& command)
{
    if (command == SequenceRewriter::ClearScrollback) {
        clearScrollback();
        return true;
    }
    const std::optional<QByteArray> answer = ColourQuery::answer(command, m_palette);
    if (answer)
        m_pendingOutput += *answer;
    return answer.has_value();
}

void TerminalEmulator::clearScrollback()
{
    if (m_scrollback->size() == 0)
        return;
    m_droppedLines += m_scrollback->size();
    m_scrollback->clear();
    markRows(0, std::numeric_limits<int>::max());
}

QByteArray TerminalEmulator::probeMouse(int row, int column, int button, bool pressed, bool moved,
                                        Qt::KeyboardModifiers modifiers)
{
    int mod = VTERM_MOD_NONE;
    if (modifiers & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (modifiers & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (modifiers & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    const auto vmod = static_cast<VTermModifier>(mod);
    m_probing = true;
    m_probeOutput.clear();
    vterm_mouse_move(m_vt.get(), std::clamp(row, 0, m_rows - 1), std::clamp(column, 0, m_columns - 1), vmod);
    if (!moved)
        vterm_mouse_button(m_vt.get(), button, pressed, vmod);
    m_probing = false;
    QByteArray out = std::exchange(m_probeOutput, {});
    // libvterm 0.1.4 writes the button of a 1015 report without xterm's 32 on top ("CSI 0;x;yM"
    // for a press of the first button); the other encodings are right.
    if (out.startsWith("\x1b[") && out.size() > 2 && out[2] >= '0' && out[2] <= '9' && out.endsWith('M')) {
        const qsizetype semicolon = out.indexOf(';');
        bool ok = false;
        const int code = out.mid(2, semicolon - 2).toInt(&ok);
        if (ok && semicolon > 2)
            out = "\x1b[" + QByteArray::number(code + 32) + out.mid(semicolon);
    }
    return out;
}

bool TerminalEmulator::sendMouse(int row, int column, int button, bool pressed, Qt::KeyboardModifiers modifiers)
{
    if (m_mouse == TerminalModes::Mouse::None)
        return false;
    sendBytes(probeMouse(row, column, button, pressed, false, modifiers));
    return true;
}

bool TerminalEmulator::sendMouseMove(int row, int column, Qt::KeyboardModifiers modifiers)
{
    if (m_mouse == TerminalModes::Mouse::None)
        return false;
    sendBytes(probeMouse(row, column, 0, false, true, modifiers));
    return true;
}

void TerminalEmulator::flushOutput()
{
    if (m_pendingOutput.isEmpty())
        return;
    const QByteArray out = std::exchange(m_pendingOutput, {});
    emit outputReady(out);
}

int TerminalEmulator::scrollbackLines() const
{
    return m_scrollback->size();
}

TerminalCell TerminalEmulator::convert(const void* vtermCell) const
{
    const auto& in = *static_cast<const VTermScreenCell*>(vtermCell);
    TerminalCell out;
    if (in.chars[0] == static_cast<uint32_t>(-1)) {
        out.width = 0; // libvterm marks the cell a wide character spills into this way
    } else {
        for (int i = 0; i < TerminalCell::MaxChars && in.chars[i] != 0; ++i)
            out.chars[static_cast<size_t>(i)] = in.chars[i];
        out.width = static_cast<quint8>(in.width == 2 ? 2 : 1);
    }
    const auto resolve = [this](const VTermColor& colour, QRgb fallback, bool isDefault) {
        if (isDefault)
            return fallback;
        if (VTERM_COLOR_IS_INDEXED(&colour))
            return m_palette.indexed(colour.indexed.idx);
        return qRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    };
    out.foreground = resolve(in.fg, m_palette.foreground, VTERM_COLOR_IS_DEFAULT_FG(&in.fg));
    out.background = resolve(in.bg, m_palette.background, VTERM_COLOR_IS_DEFAULT_BG(&in.bg));
    out.bold = in.attrs.bold;
    out.italic = in.attrs.italic;
    out.underline = in.attrs.underline != VTERM_UNDERLINE_OFF;
    out.reverse = in.attrs.reverse;
    out.strike = in.attrs.strike;
    out.blink = in.attrs.blink;
    out.dim = (in.attrs.font & SequenceRewriter::DimFont) != 0;
    out.concealed = (in.attrs.font & SequenceRewriter::ConcealedFont) != 0;
    return out;
}

TerminalCell TerminalEmulator::cell(int line, int column) const
{
    TerminalCell blank;
    blank.foreground = m_palette.foreground;
    blank.background = m_palette.background;
    if (line < 0 || line >= lineCount() || column < 0 || column >= m_columns)
        return blank;
    const int scrollback = scrollbackLines();
    if (line < scrollback) {
        const ScrollbackBuffer::Line& stored = m_scrollback->line(line);
        if (column >= stored.columns)
            return blank;
        const VTermScreenCell in = stored.cell(column);
        return convert(&in);
    }
    VTermScreenCell in;
    if (!vterm_screen_get_cell(m_screen, VTermPos{line - scrollback, column}, &in))
        return blank;
    return convert(&in);
}

QString TerminalEmulator::lineText(int line) const
{
    return text(line, 0, line, m_columns);
}

QString TerminalEmulator::text(int fromLine, int fromColumn, int toLine, int toColumn) const
{
    QString result;
    fromLine = std::max(0, fromLine);
    toLine = std::min(toLine, lineCount() - 1);
    for (int line = fromLine; line <= toLine; ++line) {
        const int first = line == fromLine ? std::max(0, fromColumn) : 0;
        const int last = line == toLine ? std::min(toColumn, m_columns) : m_columns;
        QString piece;
        for (int column = first; column < last; ++column) {
            const TerminalCell c = cell(line, column);
            if (c.width == 0)
                continue;
            if (c.isBlank())
                piece += QLatin1Char(' ');
            else
                piece += c.text();
        }
        while (piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        if (line != fromLine)
            result += QLatin1Char('\n');
        result += piece;
    }
    return result;
}

bool TerminalEmulator::appendLineText(int line, QString* text, std::vector<int>* columns) const
{
    if (line < 0 || line >= lineCount())
        return false;
    const int scrollback = scrollbackLines();
    const ScrollbackBuffer::Line* stored = line < scrollback ? &m_scrollback->line(line) : nullptr;
    const qsizetype start = text->size();
    bool lastFilled = false;
    for (int column = 0; column < m_columns; ++column) {
        VTermScreenCell in{};
        if (stored) {
            if (column >= stored->columns)
                break;
            if (stored->cells.empty() && column >= static_cast<int>(stored->text.size()))
                break; // a text line is blank after its characters
            in = stored->cell(column);
        } else if (!vterm_screen_get_cell(m_screen, VTermPos{line - scrollback, column}, &in)) {
            break;
        }
        const bool spill = in.chars[0] == static_cast<uint32_t>(-1); // the half a wide character covers
        // A printed space counts (a wrapped text may break at one); a cell never written does not.
        if (column == m_columns - 1)
            lastFilled = spill || in.chars[0] != 0;
        if (spill)
            continue;
        if (in.chars[0] == 0) {
            text->append(QLatin1Char(' '));
            columns->push_back(column);
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && in.chars[i] != 0; ++i) {
            const char32_t ch = in.chars[i];
            if (QChar::requiresSurrogates(ch)) {
                text->append(QChar(QChar::highSurrogate(ch)));
                text->append(QChar(QChar::lowSurrogate(ch)));
                columns->push_back(column);
            } else {
                text->append(QChar(static_cast<char16_t>(ch)));
            }
            columns->push_back(column);
        }
    }
    while (!lastFilled && text->size() > start && text->back() == QLatin1Char(' ')) {
        text->chop(1);
        columns->pop_back();
    }
    return lastFilled;
}

QPoint TerminalEmulator::cursorPosition() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return {pos.col, pos.row};
}

QByteArray TerminalEmulator::probe(void (*action)(VTerm*)) const
{
    m_probing = true;
    m_probeOutput.clear();
    action(m_vt.get());
    m_probing = false;
    return std::exchange(m_probeOutput, {});
}

TerminalModes TerminalEmulator::modes() const
{
    // libvterm keeps these modes private. Letting it encode a probe key and looking at what it
    // would send reads them from its own parser state, so they can never drift from it.
    TerminalModes modes;
    const QByteArray up = probe([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE); });
    modes.applicationCursorKeys = up == "\x1bOA" || up == QByteArray("\x8f") + 'A'; // SS3, 7- or 8-bit
    const QByteArray enter = probe([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_ENTER, VTERM_MOD_NONE); });
    modes.newLineMode = enter == "\r\n";
    modes.bracketedPaste = !probe([](VTerm* vt) { vterm_keyboard_start_paste(vt); }).isEmpty();
    modes.alternateScreen = m_alternateScreen;
    modes.mouse = m_mouse;
    return modes;
}

QByteArray TerminalEmulator::encodeKey(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    return KeyEncoder::encode(qtKey, modifiers, modes());
}

bool TerminalEmulator::sendKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const QByteArray bytes = encodeKey(qtKey, modifiers);
    sendBytes(bytes);
    return !bytes.isEmpty();
}

void TerminalEmulator::sendText(const QString& text)
{
    sendBytes(text.toUtf8());
}

void TerminalEmulator::sendBytes(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        emit outputReady(bytes);
}

void TerminalEmulator::paste(const QString& text)
{
    if (text.isEmpty())
        return;
    QString typed = text;
    typed.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    typed.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QByteArray body = typed.toUtf8();
    if (!modes().bracketedPaste) {
        sendBytes(body);
        return;
    }
    // An end marker inside the pasted text would let the rest of it run as typed commands.
    static const QByteArray endMarker("\x1b[201~");
    while (body.contains(endMarker))
        body.replace(endMarker, QByteArray());
    sendBytes(QByteArray("\x1b[200~") + body + endMarker);
}
