#include "ui/dialogs/ModalBarrier.h"
#include "ui/theme/AppColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ModalBarrier::ModalBarrier(QWidget* window, const BoxShadow& shadow) : QWidget(window), m_shadow(shadow)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
}

void ModalBarrier::setPanel(QWidget* panel)
{
    m_panel = panel;
    parentWidget()->installEventFilter(this);
    followWindow();
}

void ModalBarrier::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    Q_EMIT dismissed();
    close();
}

void ModalBarrier::placePanel()
{
    m_panel->setGeometry(panelRect());
}

void ModalBarrier::followWindow()
{
    setGeometry(parentWidget()->rect());
    placePanel();
}

bool ModalBarrier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followWindow();
    return QWidget::eventFilter(watched, event);
}

void ModalBarrier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::scrim());
    if (m_panel)
        m_shadow.paint(painter, m_panel->geometry());
}

void ModalBarrier::mousePressEvent(QMouseEvent* event)
{
    // Presses inside the panel land on its widgets; what reaches us is a tap on the barrier.
    if (m_panel && !m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void ModalBarrier::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalBarrier::focusNextPrevChild(bool next)
{
    // The barrier keeps the mouse away from the window behind it; the keyboard must not get
    // there either, so the walk along the window's focus chain skips everything off the panel.
    if (!m_panel)
        return false;
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    for (QWidget* candidate = start;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == start)
            return false;
        if (takesTabFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool ModalBarrier::takesTabFocus(const QWidget* widget) const
{
    // A widget that hands its focus to another (an input field to its line edit) is passed by:
    // the one it hands to comes along the chain too.
    return m_panel->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !widget->focusProxy() && widget->isEnabled() && widget->isVisibleTo(m_panel);
}
