/*
 * Plays a terminal with canned answers. Return in the field reaches submit(), which hands the text
 * to _processCommand(); that updates m_lines, the one record of the output, then redraw() refills
 * the list from it and scrollToEnd() glides to the last line. Separately, the output's height
 * follows the height of the top-level window, which is observed through an event filter that
 * showEvent() moves whenever the page turns up in another window.
 */
#include "ui/pages/BlankView.h"

#include "ui/theme/StyleSheets.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFont courier()
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(16);
    return font;
}

} // namespace

QString BlankView::lsAnswer()
{
    return QStringLiteral(
        "Descargas  Documentos  Escritorio  Imágenes  linux-6.5.7  Música  Plantillas  Público  Vídeos");
}

BlankView::BlankView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("BlankView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Terminal View"), page);
    CustomLabels::h1().applyTo(title);
    column->addWidget(title);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    m_output = new QListWidget(content);
    m_output->setObjectName(QStringLiteral("blankOutput"));
    m_output->setFont(courier());
    // Clicking the output must not take the keyboard away from the command field.
    m_output->setFocusPolicy(Qt::NoFocus);
    m_output->setSelectionMode(QAbstractItemView::NoSelection);
    m_output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_output->setWordWrap(true);
    m_output->setStyleSheet(StyleSheets::demoOutput());
    contentColumn->addWidget(m_output);

    auto* commandRow = new QWidget(content);
    commandRow->setObjectName(QStringLiteral("blankCommandRow"));
    commandRow->setAttribute(Qt::WA_StyledBackground);
    commandRow->setStyleSheet(StyleSheets::demoCommandRow());
    auto* row = new QHBoxLayout(commandRow);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(0);
    m_prompt = new QLabel(prompt(), commandRow);
    m_prompt->setFont(courier());
    m_prompt->setStyleSheet(StyleSheets::demoPrompt());
    row->addWidget(m_prompt);
    m_field = new QLineEdit(commandRow);
    m_field->setObjectName(QStringLiteral("blankCommand"));
    m_field->setFont(courier());
    m_field->setFrame(false);
    // The text cursor takes the text colour, so the whole row reads green.
    m_field->setStyleSheet(StyleSheets::demoCommandField());
    row->addWidget(m_field, 1);
    contentColumn->addWidget(commandRow);

    column->addWidget(new WhiteCard(content, QStringLiteral("Terminal de demostración"), QMargins(), page));
    column->addStretch();
    setWidget(page);

    // One animation is reused for every command; scrollToEnd() sets its start and end values just
    // before each run.
    m_scroll = new QPropertyAnimation(m_output->verticalScrollBar(), "value", this);
    m_scroll->setDuration(scrollMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);

    connect(m_field, &QLineEdit::returnPressed, this, &BlankView::submit);
    // Gives the output a height before the first show; showEvent() repeats this once the page is
    // in its window.
    followWindowHeight();
}

void BlankView::submit()
{
    // The text has to be read before the field is cleared. An empty field is submitted too and
    // echoes a bare prompt.
    _processCommand(m_field->text());
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
}

void BlankView::_processCommand(const QString& command)
{
    // The echo goes in before the command is looked at, so "clear" wipes its own echo as well and
    // leaves the list empty.
    m_lines << prompt() + command;
    if (command == QLatin1String("clear"))
        m_lines.clear();
    // The whole text must match, case and spaces included: "ls" adds two lines, the echo and the
    // answer, while "LS" or "ls " adds the echo alone.
    if (command == QLatin1String("ls"))
        m_lines << lsAnswer();
    if (command == QLatin1String("ls Escritorio"))
        m_lines << lsEscritorioAnswer();
    redraw();
    scrollToEnd();
}

void BlankView::redraw()
{
    m_output->clear();
    m_output->addItems(m_lines);
}

void BlankView::scrollToEnd()
{
    // The scroll range takes the new lines into account only once the list has laid them out.
    QTimer::singleShot(0, this, [this] {
        m_output->doItemsLayout();
        QScrollBar* bar = m_output->verticalScrollBar();
        // A command entered during a running scroll takes over from the bar's present position,
        // heading for the new maximum.
        m_scroll->stop();
        m_scroll->setStartValue(bar->value());
        m_scroll->setEndValue(bar->maximum());
        m_scroll->start();
    });
}

void BlankView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    QWidget* top = window();
    // The filter sits on one window at a time, so a page moved to another window stops listening
    // to the old one. A page that is itself the window installs none and relies on resizeEvent().
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top != this)
            top->installEventFilter(this);
    }
    followWindowHeight();
}

void BlankView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (window() == this)
        followWindowHeight();
}

bool BlankView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        followWindowHeight();
    // The event is passed on, not consumed: the scroll area's own filter tracks its content's size
    // through this same method.
    return QScrollArea::eventFilter(watched, event);
}

void BlankView::followWindowHeight()
{
    // The share is cut to whole pixels, so a window 1001 high gives 700; the lower bound keeps at
    // least 1 for a tiny window.
    m_output->setFixedHeight(qMax(1, int(window()->height() * outputHeightShare)));
}
