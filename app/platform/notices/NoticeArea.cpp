/*
 * Shows queued notices one at a time over the host. Both show calls append to the queue and start
 * it when nothing is on screen; showNext builds a bar, places it and starts the timer. Timeout,
 * "OK" and the action button all lead to dismissCurrent, which takes the next notice or hides the
 * area.
 */
#include "platform/notices/NoticeArea.h"

#include "platform/notices/NoticeBar.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

NoticeArea::NoticeArea(QWidget* host, const NoticeLook& look) : QWidget(host), m_look(look)
{
    setObjectName(QStringLiteral("noticeArea"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // A floating bar casts a shadow on the page below it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(look.shadow);
    setGraphicsEffect(shadow);

    m_timer.setSingleShot(true);
    // Coarse timers may end a notice up to 5 % early; the display time is part of the behaviour.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NoticeArea::dismissCurrent);

    host->installEventFilter(this);
    hide();
}

void NoticeArea::showNotice(NoticeKind kind, const QString& text)
{
    m_queue.enqueue({kind, text, {}});
    if (!m_current)
        showNext();
}

void NoticeArea::showNoticeWithAction(NoticeKind kind, const QString& text, const NoticeAction& action)
{
    m_queue.enqueue({kind, text, action});
    if (!m_current)
        showNext();
}

void NoticeArea::setDuration(std::chrono::milliseconds duration)
{
    // Read when a notice goes on screen, so the one showing now keeps its time.
    m_duration = duration;
}

std::chrono::milliseconds NoticeArea::duration() const
{
    return m_duration;
}

void NoticeArea::dismissCurrent()
{
    m_timer.stop();
    if (m_current) {
        NoticeBar* gone = m_current;
        m_current = nullptr;
        // The layout skips hidden widgets, so the next bar gets the whole area even before this
        // one is deleted.
        gone->hide();
        // Later: this may run inside the "OK" button's own click.
        gone->deleteLater();
    }
    if (m_queue.isEmpty())
        hide();
    else
        showNext();
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize && m_current)
        place();
    return QWidget::eventFilter(watched, event);
}

void NoticeArea::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Pending next = m_queue.dequeue();
    m_current = new NoticeBar(next.kind, next.text, m_look, this);
    connect(m_current, &NoticeBar::dismissed, this, &NoticeArea::dismissCurrent);
    std::chrono::milliseconds shownFor = m_duration;
    if (next.action.run) {
        m_current->addAction(next.action.label);
        connect(m_current, &NoticeBar::actionPressed, this, [this, run = next.action.run] {
            // Dismissed first, so that a notice raised by the action itself can go on screen at
            // once when the queue is empty.
            dismissCurrent();
            run();
        });
        // With the default 4000 ms the notice stays 10000 ms; a duration set to 15000 ms is kept.
        shownFor = std::max(shownFor, actionDuration);
    }
    layout()->addWidget(m_current);
    place();
    show();
    raise();
    m_timer.start(shownFor);
    Q_EMIT noticeShown(next.kind, next.text);
}

void NoticeArea::place()
{
    auto* host = parentWidget();
    if (!host || !m_current)
        return;
    const int width = qMax(0, host->width() - 2 * sideMargin);
    const int height =
        qMin(m_current->heightForWidth(width) > 0 ? m_current->heightForWidth(width) : m_current->sizeHint().height(),
             qMax(0, host->height() - bottomMargin));
    // For an 800 x 600 host and a bar 52 high this gives x 15, y 538, width 770. The height is
    // capped above so that the bar does not rise past the host's top edge.
    setGeometry(sideMargin, host->height() - bottomMargin - height, width, height);
    raise();
}
