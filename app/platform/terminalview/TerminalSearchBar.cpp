/*
 * Builds the search strip and wires it straight to a TerminalSearch, which holds the pattern, the
 * case flag and the matches. Edits and button clicks go to the search's slots, and its changed
 * signal comes back to refresh the count and enable the arrows. Enter and Esc are taken by an
 * event filter before the field sees them, while other keys that the field leaves unhandled end in
 * the bar's own key handler. Closing is only announced by a signal; the owner hides the bar.
 */
#include "platform/terminalview/TerminalSearchBar.h"

#include "platform/terminal/TerminalSearch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton* makeButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    // The button's text is just a symbol or "Aa", so a screen reader needs the tip as its name.
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::NoFocus); // the field keeps the focus, so Enter keeps searching
    button->setAutoRaise(true);
    return button;
}

} // namespace

TerminalSearchBar::TerminalSearchBar(TerminalSearch* search, QWidget* parent) : QFrame(parent), m_search(search)
{
    Q_ASSERT(search);
    setObjectName(QStringLiteral("terminalSearchBar"));
    // The view lays the bar over its text, which would show through an unfilled frame.
    setAutoFillBackground(true);
    // Its colours come from the window's theme, which styles the bar by this name.
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Buscar"));
    m_field->setAccessibleName(QStringLiteral("Buscar"));
    m_field->setClearButtonEnabled(false);
    m_field->setMinimumWidth(180);
    m_field->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setMinimumWidth(90);
    m_count->setAlignment(Qt::AlignCenter);
    m_previous = makeButton(this, QStringLiteral("\u2191"), QStringLiteral("Anterior"));
    m_next = makeButton(this, QStringLiteral("\u2193"), QStringLiteral("Siguiente"));
    m_case = makeButton(this, QStringLiteral("Aa"), QStringLiteral("Distinguir mayúsculas"));
    m_case->setCheckable(true);
    m_close = makeButton(this, QStringLiteral("\u00D7"), QStringLiteral("Cerrar"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(2);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(m_case);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);

    connect(m_field, &QLineEdit::textChanged, search, &TerminalSearch::setPattern);
    connect(m_case, &QToolButton::toggled, search, &TerminalSearch::setCaseSensitive);
    connect(m_previous, &QToolButton::clicked, search, &TerminalSearch::previous);
    connect(m_next, &QToolButton::clicked, search, &TerminalSearch::next);
    connect(m_close, &QToolButton::clicked, this, &TerminalSearchBar::closeRequested);
    connect(search, &TerminalSearch::changed, this, &TerminalSearchBar::updateCount);
    m_field->setText(search->pattern());
    m_case->setChecked(search->caseSensitive());
    // Setting an empty pattern on an empty field emits no textChanged, so the label and arrows get
    // their first state here.
    updateCount();
}

void TerminalSearchBar::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void TerminalSearchBar::updateCount()
{
    // The search can go before the bar: in TerminalView it is a member, destroyed before the child
    // widgets. The QPointer is then null, which reads as no pattern. Otherwise the index is shown
    // from one, so index 2 of 12 gives "3 de 12".
    if (!m_search || m_search->pattern().isEmpty())
        m_count->clear();
    else if (m_search->count() == 0)
        m_count->setText(QStringLiteral("Sin resultados"));
    else
        m_count->setText(QStringLiteral("%1 de %2").arg(m_search->currentIndex() + 1).arg(m_search->count()));
    const bool any = m_search && m_search->count() > 0;
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
}

bool TerminalSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    // The field would let Enter and Esc go on to its parents (for a dialog's default button);
    // here they belong to the search.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_search)
                (key->modifiers() & Qt::ShiftModifier) ? m_search->previous() : m_search->next();
            // Consumed even when the search is gone, so Enter does not travel on to the parents.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TerminalSearchBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        emit closeRequested();
    // An ignored key event would pass on to the parent widget, which is the terminal view.
    event->accept(); // nothing typed here may reach the terminal behind the bar
}
