#pragma once

#include "platform/interfaces/NoticeSink.h"
#include "platform/notices/NoticeBar.h"

#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>

#include <chrono>

// The window's notice area: floats one notice at a time over the bottom of its host widget.
// A notice asked for while another is visible waits in a queue until the first one is gone,
// either after its display time (4 s) or when the user presses "OK".
class NoticeArea : public QWidget, public NoticeSink {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    // Space between the notice and the host's edges.
    static constexpr int sideMargin = 15;
    static constexpr int bottomMargin = 10;

    // Covers the bottom of `host` and follows its size.
    NoticeArea(QWidget* host, const NoticeLook& look);

    void showNotice(NoticeKind kind, const QString& text) override;
    // Stays at least actionDuration, so there is time to press the button.
    void showNoticeWithAction(NoticeKind kind, const QString& text, const NoticeAction& action) override;
    static constexpr std::chrono::milliseconds actionDuration{10000};

    // How long each notice stays; tests shorten it.
    void setDuration(std::chrono::milliseconds duration);
    std::chrono::milliseconds duration() const;

    // The notice on screen, or nullptr.
    NoticeBar* currentNotice() const { return m_current; }
    int pendingCount() const { return int(m_queue.size()); }
    // Hides the notice on screen at once (as "OK" does); the next one in line follows.
    void dismissCurrent();

Q_SIGNALS:
    // A notice went on screen (the queue advanced).
    void noticeShown(NoticeKind kind, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        NoticeKind kind;
        QString text;
        NoticeAction action;
    };

    void showNext();
    void place();

    QQueue<Pending> m_queue;
    QPointer<NoticeBar> m_current;
    QTimer m_timer;
    NoticeLook m_look;
    std::chrono::milliseconds m_duration = defaultDuration;
};
