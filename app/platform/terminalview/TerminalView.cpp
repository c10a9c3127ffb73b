#include "platform/terminalview/TerminalView.h"

#include "platform/terminal/KeyEncoder.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalSearchBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

TerminalView::TerminalView(TerminalEmulator* emulator, QWidget* parent)
    : QAbstractScrollArea(parent), m_emulator(emulator), m_search(emulator)
{
    Q_ASSERT(emulator);
    // A scroll bar that comes and goes would change the width, hence the columns, hence maybe
    // the scroll bar again; keeping it always there keeps the size stable.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    m_translator = [this](const KeyPress& press) {
        return m_emulator ? KeyEncoder::encode(press.mode, press.key, press.modifiers, press.text, m_emulator->modes())
                          : QByteArray();
    };
    // Moves without a button pressed matter to a host that asked for every move (1003).
    viewport()->setMouseTracking(true);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_repaintTimer, &QTimer::timeout, this, &TerminalView::refresh);
    m_blinkTimer.setInterval(BlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkOff = !m_blinkOff;
        viewport()->update();
    });
    connect(emulator, &TerminalEmulator::contentChanged, this, &TerminalView::onContentChanged);
    m_droppedSeen = emulator->droppedLines();
    syncScrollBar();

    m_searchBar = new TerminalSearchBar(&m_search, this);
    m_searchBar->hide();
    connect(m_searchBar, &TerminalSearchBar::closeRequested, this, &TerminalView::closeSearch);
    connect(&m_search, &TerminalSearch::changed, viewport(), qOverload<>(&QWidget::update));
    connect(&m_search, &TerminalSearch::currentMoved, this, &TerminalView::revealCurrentMatch);
}

TerminalView::~TerminalView() = default;

void TerminalView::setKeyTranslator(KeyTranslator translator)
{
    m_translator = std::move(translator);
}

void TerminalView::setTerminalFont(const QFont& font)
{
    m_painter.setFont(font);
    fitEmulator();
    viewport()->update();
}

int TerminalView::topLine() const
{
    if (!m_emulator)
        return 0;
    if (m_followOutput)
        return m_emulator->scrollbackLines();
    return std::clamp(verticalScrollBar()->value(), 0, m_emulator->scrollbackLines());
}

// --- output --------------------------------------------------------------------------------

void TerminalView::onContentChanged()
{
    const auto [first, last] = m_emulator->lastChangedRows();
    m_changedFirst = m_changedFirst < 0 ? first : std::min(m_changedFirst, first);
    m_changedLast = std::max(m_changedLast, last);
    scheduleRefresh();
}

// Host output and the user's typing both land here, so however the two interleave the view is
// drawn at most once per interval: typing during a flood must not add paints of its own (the
// typed bytes leave at once; only their echo waits for the next frame).
void TerminalView::scheduleRefresh()
{
    if (m_repaintTimer.isActive())
        return;
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : RepaintIntervalMs;
    if (since >= RepaintIntervalMs)
        refresh();
    else
        m_repaintTimer.start(static_cast<int>(RepaintIntervalMs - since));
}

void TerminalView::refresh()
{
    m_sinceRefresh.start();
    syncScrollBar();
    // Slow output (a clock, a log line now and then) changes a row or two: only those are drawn
    // again. Anything that moved the lines on screen redraws the whole view.
    const int scrollback = m_emulator ? m_emulator->scrollbackLines() : 0;
    const bool still = m_emulator && m_followOutput && scrollback == m_scrollbackSeen && m_changedFirst >= 0 &&
                       m_droppedSeen == m_emulator->droppedLines();
    m_scrollbackSeen = scrollback;
    if (still) {
        const int height = m_painter.cellSize().height();
        viewport()->update(0, m_changedFirst * height, viewport()->width(),
                           (m_changedLast - m_changedFirst + 1) * height);
    } else {
        viewport()->update();
    }
    m_changedFirst = m_changedLast = -1;
}

void TerminalView::syncScrollBar()
{
    if (!m_emulator)
        return;
    const qint64 dropped = m_emulator->droppedLines();
    const qint64 shift = dropped - m_droppedSeen;
    m_droppedSeen = dropped;

    // The part of a selection whose lines left the store goes with them.
    if (hasSelection() && std::min(m_anchor, m_extent).line < dropped) {
        for (Mark* mark : {&m_anchor, &m_extent}) {
            if (mark->line < dropped)
                *mark = Mark{dropped, 0};
        }
        emit selectionChanged();
    }

    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    m_syncing = true;
    bar->setRange(0, m_emulator->scrollbackLines());
    bar->setPageStep(m_emulator->rows());
    bar->setSingleStep(1);
    // Someone reading older lines keeps them in view while new ones arrive below.
    bar->setValue(m_followOutput ? bar->maximum() : static_cast<int>(std::max<qint64>(0, value - shift)));
    m_syncing = false;
}

void TerminalView::scrollContentsBy(int, int)
{
    // A move made while following the output is repainted by whoever made it, in its batch.
    if (m_syncing)
        return;
    m_followOutput = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

void TerminalView::scrollToBottom()
{
    m_followOutput = true;
    syncScrollBar();
    scheduleRefresh();
}

// --- size ----------------------------------------------------------------------------------

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitEmulator();
    placeSearchBar();
}

void TerminalView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    fitEmulator();
}

void TerminalView::fitEmulator()
{
    // A view that is not on screen has no size of its own yet (a new widget's default geometry,
    // a hidden tab): the emulator keeps the size it has until the view shows.
    if (!m_emulator || !isVisible())
        return;
    const QSize cell = m_painter.cellSize();
    const int columns = viewport()->width() / cell.width();
    const int rows = viewport()->height() / cell.height();
    // A view squeezed below one cell (a layout passing through, a collapsed splitter) is not a
    // size worth telling the host about.
    if (columns < 1 || rows < 1)
        return;
    m_emulator->resize(columns, rows);
    syncScrollBar();
}

// --- painting ------------------------------------------------------------------------------

void TerminalView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    if (!m_emulator) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    TerminalPainter::Frame frame;
    frame.topLine = topLine();
    frame.cursorFocused = hasFocus();
    if (m_anchor != m_extent) {
        const auto [from, to] = orderedSelection();
        const qint64 dropped = m_emulator->droppedLines();
        frame.selectionStart = QPoint(from.column, static_cast<int>(from.line - dropped));
        frame.selectionEnd = QPoint(to.column, static_cast<int>(to.line - dropped));
    }
    if (m_search.isActive()) {
        const qint64 dropped = m_emulator->droppedLines();
        const std::optional<TerminalSearch::Match> current = m_search.current();
        for (const TerminalSearch::Match& m :
             m_search.matchesBetween(dropped + frame.topLine, dropped + frame.topLine + m_emulator->rows() - 1)) {
            frame.hits.push_back({QPoint(m.column, static_cast<int>(m.line - dropped)),
                                  QPoint(m.endColumn, static_cast<int>(m.endLine - dropped)), current == m});
        }
    }
    frame.blinkOff = m_blinkOff;
    const bool blinking = m_painter.paint(painter, *m_emulator, frame, event->rect());
    if (blinking && !m_blinkTimer.isActive()) {
        m_blinkTimer.start();
    } else if (!blinking && m_blinkTimer.isActive() && event->rect().contains(viewport()->rect())) {
        // Only a paint of the whole view knows that no blinking text is left on it.
        m_blinkTimer.stop();
        m_blinkOff = false;
    }
}

// --- search --------------------------------------------------------------------------------

bool TerminalView::isSearchOpen() const
{
    return m_searchBar->isVisible();
}

void TerminalView::openSearch()
{
    if (hasSelection()) {
        const QString selected = selectedText();
        if (!selected.contains(QLatin1Char('\n')) && !selected.trimmed().isEmpty())
            m_searchBar->field()->setText(selected);
    }
    m_search.setActive(true);
    placeSearchBar();
    m_searchBar->show();
    m_searchBar->raise();
    m_searchBar->focusField();
}

void TerminalView::closeSearch()
{
    m_searchBar->hide();
    m_search.setActive(false);
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TerminalView::placeSearchBar()
{
    // Top right over the text, clear of the scroll bar, as wide as it likes up to the view's width.
    const QRect area = viewport()->geometry();
    const int width = std::min(area.width(), std::max(m_searchBar->sizeHint().width(), 380));
    const int height = m_searchBar->sizeHint().height();
    m_searchBar->setGeometry(std::max(area.left(), area.right() + 1 - width - 8), area.top() + 4, width, height);
}

void TerminalView::revealCurrentMatch()
{
    const std::optional<TerminalSearch::Match> current = m_search.current();
    if (!m_emulator || !current)
        return;
    syncScrollBar(); // output may have arrived since the last frame: scroll within today's store
    const qint64 dropped = m_emulator->droppedLines();
    const int first = static_cast<int>(current->line - dropped);
    const int last = static_cast<int>(current->endLine - dropped);
    const int rows = m_emulator->rows();
    const int top = topLine();
    // Below the bar's row when the view has room for it, so the bar does not hide the match.
    const int reserved = rows > 4 ? 1 : 0;
    if (first >= top + reserved && last < top + rows)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(first - rows / 3, 0, bar->maximum()));
    m_followOutput = bar->value() >= bar->maximum();
    viewport()->update();
}

// --- selection -----------------------------------------------------------------------------

TerminalView::Mark TerminalView::markAt(const QPoint& point) const
{
    const QSize cell = m_painter.cellSize();
    const int lineCount = m_emulator->lineCount();
    const int row = point.y() < 0 ? -1 : point.y() / cell.height();
    const int line = std::clamp(topLine() + row, 0, lineCount - 1);
    // Column boundaries, not cells: a press on the right half of a cell starts after it.
    const int column = std::clamp((point.x() + cell.width() / 2) / cell.width(), 0, m_emulator->columns());
    return {m_emulator->droppedLines() + line, column};
}

std::pair<TerminalView::Mark, TerminalView::Mark> TerminalView::orderedSelection() const
{
    return m_anchor < m_extent ? std::pair{m_anchor, m_extent} : std::pair{m_extent, m_anchor};
}

bool TerminalView::hasSelection() const
{
    return m_anchor != m_extent;
}

QString TerminalView::selectedText() const
{
    if (!m_emulator || !hasSelection())
        return {};
    const auto [from, to] = orderedSelection();
    const qint64 dropped = m_emulator->droppedLines();
    return m_emulator->text(static_cast<int>(from.line - dropped), from.column, static_cast<int>(to.line - dropped),
                            to.column);
}

void TerminalView::selectAll()
{
    if (!m_emulator)
        return;
    const qint64 dropped = m_emulator->droppedLines();
    m_anchor = Mark{dropped, 0};
    m_extent = Mark{dropped + m_emulator->lineCount() - 1, m_emulator->columns()};
    emit selectionChanged();
    publishSelection();
    viewport()->update();
}

void TerminalView::publishSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::clearSelection()
{
    if (!hasSelection())
        return;
    m_anchor = m_extent = Mark{};
    emit selectionChanged();
    viewport()->update();
}

void TerminalView::copySelection()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TerminalView::pasteClipboard()
{
    pasteText(QGuiApplication::clipboard()->text());
}

void TerminalView::pasteSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        pasteText(clipboard->text(QClipboard::Selection));
}

void TerminalView::pasteText(const QString& text)
{
    if (!m_emulator)
        return;
    clearSelection();
    if (text.isEmpty() || m_pasteQuestion)
        return;
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line break at the very end only ends the last line.
    const qsizetype count = lines.count(QLatin1Char('\n')) + (lines.endsWith(QLatin1Char('\n')) ? 0 : 1);
    if (count < 2 || m_emulator->modes().bracketedPaste) {
        m_emulator->paste(text);
        scrollToBottom();
        return;
    }
    // Without bracketed paste the shell runs each line as it arrives, so the user confirms first.
    // The question does not block: the session may end or the tab close while it is open.
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Pegar varias líneas"),
                                     QStringLiteral("Va a pegar %1 líneas en el terminal. ¿Continuar?").arg(count),
                                     QMessageBox::NoButton, this);
    QPushButton* paste = question->addButton(QStringLiteral("Pegar"), QMessageBox::AcceptRole);
    QPushButton* cancel = question->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    question->setDefaultButton(paste);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, paste, text] {
        if (question->clickedButton() != paste || !m_emulator)
            return;
        m_emulator->paste(text);
        scrollToBottom();
    });
    m_pasteQuestion = question;
    question->open();
}

namespace {

int reportedButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

} // namespace

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Reports name screen cells: with older lines in view they would point at the wrong text.
    return m_emulator && m_emulator->mouseMode() != TerminalModes::Mouse::None && !(modifiers & Qt::ShiftModifier) &&
           topLine() == m_emulator->scrollbackLines();
}

QPoint TerminalView::cellAt(const QPointF& point) const
{
    const QSize cell = m_painter.cellSize();
    return {std::clamp(static_cast<int>(point.x()) / cell.width(), 0, m_emulator->columns() - 1),
            std::clamp(static_cast<int>(point.y()) / cell.height(), 0, m_emulator->rows() - 1)};
}

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    if (reportsMouse(event->modifiers()) && reportedButton(event->button()) != 0) {
        const QPoint at = cellAt(event->position());
        m_emulator->sendMouse(at.y(), at.x(), reportedButton(event->button()), true, event->modifiers());
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton && m_emulator) {
        pasteSelection();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_emulator) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const bool had = hasSelection();
    m_anchor = m_extent = markAt(event->position().toPoint());
    m_selecting = true;
    if (had)
        emit selectionChanged();
    viewport()->update();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting && reportsMouse(event->modifiers())) {
        const QPoint at = cellAt(event->position());
        m_emulator->sendMouseMove(at.y(), at.x(), event->modifiers());
        return;
    }
    if (!m_selecting || !m_emulator)
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls, so a selection can reach beyond the screen.
    QScrollBar* bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    const Mark extent = markAt(point);
    if (extent == m_extent)
        return;
    m_extent = extent;
    emit selectionChanged();
    viewport()->update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting && reportsMouse(event->modifiers()) && reportedButton(event->button()) != 0) {
        const QPoint at = cellAt(event->position());
        m_emulator->sendMouse(at.y(), at.x(), reportedButton(event->button()), false, event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    publishSelection();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    if (!m_emulator) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const bool report = reportsMouse(event->modifiers());
    const bool alternate = m_emulator->modes().alternateScreen && !(event->modifiers() & Qt::ShiftModifier);
    if (!report && !alternate) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // Touchpads send small steps; a notch is 120 of them.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    const bool up = notches > 0;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (report) {
            const QPoint at = cellAt(event->position());
            m_emulator->sendMouse(at.y(), at.x(), up ? 4 : 5, true, event->modifiers());
            continue;
        }
        const QByteArray key = KeyEncoder::tableEntry(up ? Qt::Key_Up : Qt::Key_Down, {}, m_emulator->modes());
        m_emulator->sendBytes(key.repeated(WheelLines));
    }
}

void TerminalView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the cursor fills again
}

void TerminalView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(); // the cursor becomes hollow
}

// --- keys ----------------------------------------------------------------------------------

bool TerminalView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // While the terminal has the focus its keys belong to the shell, not to window shortcuts.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key); // not a focus move: the shell completes with it
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_emulator)
        return;
    const int key = event->key();
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);

    if (handleShortcut(key, held))
        return;
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return; // a modifier on its own is not a key press the shell hears of
    default:
        break;
    }

    const QByteArray translated =
        m_translator ? m_translator(KeyPress{key, event->modifiers(), event->text(), m_keyboardMode}) : QByteArray();
    if (!translated.isEmpty())
        sendTyped(translated);
    else if (!event->text().isEmpty())
        sendTyped(event->text().toUtf8());
}

bool TerminalView::handleShortcut(int key, Qt::KeyboardModifiers held)
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const bool terminal = m_keyboardMode == KeyboardMode::Terminal;
    if (held == ctrlShift && key == Qt::Key_C) {
        copySelection();
        return true;
    }
    // Ctrl+Shift+V and Shift+Insert, the paste keys every other Linux terminal knows, in both
    // modes; Ctrl+V only where Ctrl does not belong to the host.
    if ((key == Qt::Key_V && (held == ctrlShift || (!terminal && held == Qt::ControlModifier))) ||
        (key == Qt::Key_Insert && held == Qt::ShiftModifier)) {
        pasteClipboard();
        return true;
    }
    if (key == Qt::Key_A && held == (terminal ? ctrlShift : Qt::ControlModifier)) {
        selectAll();
        return true;
    }
    if (held == ctrlShift && key == Qt::Key_F) {
        openSearch();
        return true;
    }
    if (held == Qt::ShiftModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (key == Qt::Key_PageUp ? -bar->pageStep() : bar->pageStep()));
        return true;
    }
    return false;
}

void TerminalView::sendTyped(const QByteArray& bytes)
{
    m_emulator->sendBytes(bytes);
    scrollToBottom();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_emulator && !event->commitString().isEmpty())
        sendTyped(event->commitString().toUtf8());
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle && m_emulator) {
        const QSize cell = m_painter.cellSize();
        const QPoint cursor = m_emulator->cursorPosition();
        const int row = m_emulator->scrollbackLines() + cursor.y() - topLine();
        return QRect(viewport()->pos() + QPoint(cursor.x() * cell.width(), row * cell.height()), cell);
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}
