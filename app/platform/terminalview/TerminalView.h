#pragma once

#include "platform/terminal/KeyboardMode.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminal/TerminalSearch.h"
#include "platform/terminalview/TerminalPainter.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Shows a TerminalEmulator and types into it. The emulator's columns and rows follow the view's
// size; older lines are reached with the scroll bar or the wheel. The view owns the user's
// shortcuts, which never reach the key translation: in the keyboard mode "standard"
// Ctrl+Shift+C copy; Ctrl+V, Ctrl+Shift+V and Shift+Insert paste; Ctrl+A select all; in the mode
// "terminal" Ctrl+Shift+C, Ctrl+Shift+V (and Shift+Insert) and Ctrl+Shift+A, so that Ctrl+A and
// Ctrl+V reach the host; in both Ctrl+Shift+F search and Shift+Page Up/Down scroll a page. Every
// other key goes through the key translator (by default the emulator's own key table for the
// mode), and when that has nothing for it, the key's typed text is sent.
//
// While the host asks for mouse reports (and the newest lines are in view) clicks, drags and the
// wheel go to it; with Shift held the mouse selects as usual. On the alternate screen without
// mouse reports the wheel sends cursor keys, as xterm's alternateScroll does, since that screen has
// no scrollback of its own to show.
//
// Host output can arrive much faster than a screen can be drawn, so repaints are batched: the
// first change after a quiet spell is drawn at once, later ones at most every RepaintIntervalMs.
//
// A finished selection also goes to the primary selection where the system has one, and the middle
// button pastes it. A paste of several lines, which the shell would run line by line, is sent only
// after the user confirms it, unless the host asked for bracketed paste (then it arrives as one
// piece the shell does not run by itself).
class TerminalSearchBar;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Gets the key and the modifiers held; returns the bytes to send, or nothing to let the typed
    // text through. A page with on-screen modifiers installs its own to merge them in first.
    struct KeyPress {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text; // what the key types, as the keyboard layout gives it
        KeyboardMode mode = KeyboardMode::Standard;
    };
    using KeyTranslator = std::function<QByteArray(const KeyPress& press)>;
    // Wheel notches a step of the alternate screen's cursor keys moves, as xterm does.
    static constexpr int WheelLines = 3;
    // Half a period of blinking text (SGR 5), as xterm's default blink rate.
    static constexpr int BlinkIntervalMs = 600;
    static constexpr int RepaintIntervalMs = 10;

    explicit TerminalView(TerminalEmulator* emulator, QWidget* parent = nullptr);
    ~TerminalView() override;

    TerminalEmulator* emulator() const { return m_emulator; }
    void setKeyTranslator(KeyTranslator translator);
    void setKeyboardMode(KeyboardMode mode) { m_keyboardMode = mode; }
    KeyboardMode keyboardMode() const { return m_keyboardMode; }
    void setTerminalFont(const QFont& font);
    QFont terminalFont() const { return m_painter.font(); }
    QSize cellSize() const { return m_painter.cellSize(); }
    // The store line shown in the view's first row.
    int topLine() const;

    bool hasSelection() const;
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    void copySelection();
    void pasteClipboard();
    // The primary selection (X11), where the system has one; what the middle button does.
    void pasteSelection();
    // Sends `text` as a paste, asking first when it holds several lines and the host did not ask
    // for bracketed paste.
    void pasteText(const QString& text);
    // The open "Pegar varias líneas" question, if any.
    QMessageBox* pasteQuestion() const { return m_pasteQuestion; }
    void scrollToBottom();

    TerminalSearch* search() { return &m_search; }
    TerminalSearchBar* searchBar() const { return m_searchBar; }
    bool isSearchOpen() const;
    // Shows the search bar and puts the focus in it (Ctrl+Shift+F); a one-line selection becomes
    // the text to find.
    void openSearch();
    // Hides it, drops the highlights and gives the focus back to the terminal (Esc in the bar).
    void closeSearch();

signals:
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A place in the text: the line counted over all time (store line + dropped lines), so it
    // stays on its text while old lines leave the store, and a column boundary 0..columns.
    struct Mark {
        qint64 line = 0;
        int column = 0;
        auto operator<=>(const Mark&) const = default;
    };

    void onContentChanged();
    void scheduleRefresh();
    void refresh();
    void syncScrollBar();
    void fitEmulator();
    void sendTyped(const QByteArray& bytes);
    bool handleShortcut(int key, Qt::KeyboardModifiers held);
    // Whether this mouse event goes to the host rather than to the selection.
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    QPoint cellAt(const QPointF& point) const;
    Mark markAt(const QPoint& point) const;
    std::pair<Mark, Mark> orderedSelection() const;
    void publishSelection();
    void placeSearchBar();
    void revealCurrentMatch();

    QPointer<TerminalEmulator> m_emulator;
    TerminalPainter m_painter;
    KeyTranslator m_translator;
    KeyboardMode m_keyboardMode = KeyboardMode::Standard;
    int m_wheelRemainder = 0;
    // Rows of the screen changed since the last frame (-1: none), and the store as it was then:
    // a frame in which nothing moved repaints those rows only.
    int m_changedFirst = -1;
    int m_changedLast = -1;
    int m_scrollbackSeen = -1;
    QTimer m_repaintTimer;
    // Runs only while blinking text is on screen.
    QTimer m_blinkTimer;
    bool m_blinkOff = false;
    QElapsedTimer m_sinceRefresh;
    qint64 m_droppedSeen = 0;
    bool m_followOutput = true;
    bool m_syncing = false;
    Mark m_anchor;
    Mark m_extent;
    bool m_selecting = false;
    TerminalSearch m_search;
    TerminalSearchBar* m_searchBar = nullptr;
    QPointer<QMessageBox> m_pasteQuestion;
};
