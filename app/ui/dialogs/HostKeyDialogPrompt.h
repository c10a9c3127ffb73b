#pragma once

#include "platform/interfaces/HostKeyPrompt.h"

#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

// The window's answer to the SSH layer's host-key questions: one dialog at a time over the main
// window, in the order asked. Connections that ask about the same key of the same server while it
// is on screen or waiting (two panes opening one host) share one dialog and one answer; the same
// warning is not shown twice in a row either.
//
// Connections keep a reference to their prompt on their own threads, so this is no QObject and the
// dialogs hold only a weak reference back: whichever goes first, nothing is used after it is gone.
class HostKeyDialogPrompt : public HostKeyPrompt, public std::enable_shared_from_this<HostKeyDialogPrompt> {
public:
    HostKeyDialogPrompt() = default;
    ~HostKeyDialogPrompt() override;

    // The window the dialogs stand over; without one, the active window.
    void setWindow(QWidget* window) { m_window = window; }

    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo& info) override;
    void warnChangedHostKey(const HostKeyInfo& info) override;

private:
    struct Pending {
        HostKeyInfo info;
        bool warning = false;
        std::vector<std::shared_ptr<QPromise<bool>>> waiting;
    };

    Pending* find(const HostKeyInfo& info, bool warning);
    void showNext();
    void finishFront(bool accepted);

    std::deque<Pending> m_queue; // the front is on screen while m_dialog is set
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_window;
};
