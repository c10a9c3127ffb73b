#include "platform/terminal/TerminalEmulator.h"

#include "platform/terminal/KeyEncoder.h"
#include "platform/terminal/ScrollbackBuffer.h"

#include <vterm.h>

#include <algorithm>
#include <utility>

// libvterm calls back into plain C functions; this friend turns them into member access.
struct TerminalEmulatorCallbacks {
    static TerminalEmulator* self(void* user) { return static_cast<TerminalEmulator*>(user); }

    static void output(const char* bytes, size_t length, void* user)
    {
        TerminalEmulator* t = self(user);
        (t->m_probing ? t->m_probeOutput : t->m_pendingOutput).append(bytes, static_cast<qsizetype>(length));
    }

    static int damage(VTermRect, void* user)
    {
        self(user)->m_dirty = true;
        return 1;
    }

    static int moverect(VTermRect, VTermRect, void* user)
    {
        self(user)->m_dirty = true;
        return 0; // let libvterm express the move as damage
    }

    static int movecursor(VTermPos, VTermPos, int, void* user)
    {
        self(user)->m_dirty = true;
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* value, void* user)
    {
        TerminalEmulator* t = self(user);
        if (prop == VTERM_PROP_CURSORVISIBLE)
            t->m_cursorVisible = value->boolean != 0;
        else if (prop == VTERM_PROP_ALTSCREEN)
            t->m_alternateScreen = value->boolean != 0;
        t->m_dirty = true;
        return 1;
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
        t->m_dirty = true;
        return 1;
    }

    static int popline(int columns, VTermScreenCell* cells, void* user)
    {
        TerminalEmulator* t = self(user);
        VTermScreenCell blank{};
        blank.width = 1;
        vterm_state_get_default_colors(t->m_state, &blank.fg, &blank.bg);
        t->m_dirty = true;
        return t->m_scrollback->popNewest(cells, columns, blank) ? 1 : 0;
    }

    static const VTermScreenCallbacks screen;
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

TerminalEmulator::TerminalEmulator(QObject* parent)
    : QObject(parent), m_vt(vterm_new(InitialRows, InitialColumns)),
      m_scrollback(std::make_unique<ScrollbackBuffer>(MaxLines - InitialRows))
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
    vterm_screen_enable_altscreen(m_screen, 1);
    // Whole-screen damage with scrolls merged: the view repaints everything visible anyway, and
    // per-cell damage would cost a callback per character of a flood.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(m_screen, 1);
    m_dirty = false;
}

void TerminalEmulator::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const QByteArray clean = m_rewriter.filter(m_utf8.filter(bytes));
    if (clean.isEmpty())
        return; // all of it is the start of something still on its way
    vterm_input_write(m_vt.get(), clean.constData(), static_cast<size_t>(clean.size()));
    finishUpdate();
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
    // libvterm's reset forgets the alternate screen without leaving it.
    vterm_input_write(m_vt.get(), "\x1b[?1049l", 8);
    vterm_screen_reset(m_screen, 1);
    m_pendingOutput.clear();
    m_dirty = true;
    finishUpdate();
}

void TerminalEmulator::resize(int columns, int rows)
{
    columns = std::max(1, columns);
    rows = std::clamp(rows, 1, MaxLines);
    if (columns == m_columns && rows == m_rows)
        return;
    // Fewer rows push lines into the scrollback and more rows pull them back, so widen the
    // scrollback first and trim it afterwards: nothing is dropped that still fits.
    const int capacity = MaxLines - rows;
    m_droppedLines += m_scrollback->setCapacity(std::max(capacity, m_scrollback->capacity()));
    m_columns = columns;
    m_rows = rows;
    vterm_set_size(m_vt.get(), rows, columns);
    m_droppedLines += m_scrollback->setCapacity(capacity);
    m_dirty = true;
    finishUpdate();
    emit sizeChanged(columns, rows);
}

void TerminalEmulator::finishUpdate()
{
    vterm_screen_flush_damage(m_screen);
    flushOutput();
    if (m_bellPending) {
        m_bellPending = false;
        emit bell();
    }
    if (m_dirty) {
        m_dirty = false;
        emit contentChanged();
    }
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
        if (column >= static_cast<int>(stored.size()))
            return blank;
        return convert(&stored[static_cast<size_t>(column)]);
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
