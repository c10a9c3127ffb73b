#pragma once

#include "providers/SftpBrowser.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <utility>

// One operation of a browser under way: counted in the browser's pendingWork() and finished
// exactly once, by end() or, should a continuation never run (the browser went away), when the
// last copy is dropped.
template <typename T = void> class SftpJob {
public:
    explicit SftpJob(SftpBrowser* browser) : m_browser(browser)
    {
        m_promise.start();
        ++browser->m_pending;
    }
    ~SftpJob() { end(); }
    SftpJob(const SftpJob&) = delete;
    SftpJob& operator=(const SftpJob&) = delete;

    QFuture<T> future() { return m_promise.future(); }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_promise.finish();
        if (m_browser) {
            --m_browser->m_pending;
            Q_EMIT m_browser->changed();
        }
    }
    template <typename U> void endWith(U value)
    {
        if (!m_ended)
            m_promise.addResult(std::move(value));
        end();
    }

private:
    QPointer<SftpBrowser> m_browser;
    QPromise<T> m_promise;
    bool m_ended = false;
};
