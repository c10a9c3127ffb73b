/*
 * Turns host-key questions and warnings into a queue of dialogs shown one at a time. A request
 * joins a matching entry or is appended, showNext() opens the front entry, and finishFront()
 * removes it, answers its promises and opens the next. The object must be owned by a shared_ptr,
 * because the dialogs find their way back through weak_from_this().
 */
#include "ui/dialogs/HostKeyDialogPrompt.h"

#include "ui/dialogs/HostKeyChangedDialog.h"
#include "ui/dialogs/HostKeyDialog.h"

#include <QApplication>

namespace {

// The port counts too: the same host on 22 and on 2222 makes two separate questions.
bool sameKey(const HostKeyInfo& a, const HostKeyInfo& b)
{
    return a.host == b.host && a.port == b.port && a.keyType == b.keyType && a.fingerprint == b.fingerprint;
}

void answer(const std::shared_ptr<QPromise<bool>>& promise, bool accepted)
{
    // The result must go in before finish(), since a finished promise takes no more results.
    promise->addResult(accepted);
    promise->finish();
}

} // namespace

HostKeyDialogPrompt::~HostKeyDialogPrompt()
{
    // Whoever still waits gets a refusal rather than waiting for ever.
    for (Pending& pending : m_queue) {
        for (const auto& promise : pending.waiting)
            answer(promise, false);
    }
}

HostKeyDialogPrompt::Pending* HostKeyDialogPrompt::find(const HostKeyInfo& info, bool warning)
{
    for (Pending& pending : m_queue) {
        if (pending.warning == warning && sameKey(pending.info, info))
            return &pending;
    }
    return nullptr;
}

QFuture<bool> HostKeyDialogPrompt::confirmUnknownHostKey(const HostKeyInfo& info)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // If two panes ask about one key, the second adds its promise to the first entry, and one
    // click settles both futures.
    if (Pending* same = find(info, false)) {
        same->waiting.push_back(promise);
        return future;
    }
    m_queue.push_back(Pending{info, false, {promise}});
    showNext();
    return future;
}

void HostKeyDialogPrompt::warnChangedHostKey(const HostKeyInfo& info)
{
    if (find(info, true))
        return;
    m_queue.push_back(Pending{info, true, {}});
    showNext();
}

void HostKeyDialogPrompt::showNext()
{
    // An open dialog blocks the next one; finishFront() calls again once it is done.
    if (m_dialog || m_queue.empty())
        return;
    const Pending& front = m_queue.front();
    QWidget* owner = m_window ? m_window.data() : QApplication::activeWindow();
    QDialog* dialog = front.warning ? static_cast<QDialog*>(new HostKeyChangedDialog(front.info, owner))
                                    : static_cast<QDialog*>(new HostKeyDialog(front.info, owner));
    m_dialog = dialog;
    std::weak_ptr<HostKeyDialogPrompt> self = weak_from_this();
    QObject::connect(dialog, &QDialog::finished, dialog, [self, dialog](int result) {
        // The dialog is still emitting its own signal here, so it is deleted later rather than at
        // once.
        dialog->deleteLater();
        if (auto prompt = self.lock())
            prompt->finishFront(result == QDialog::Accepted);
    });
    // A dialog taken down with its window (the program ends) counts as a refusal. A widget says
    // it is destroyed before guarded pointers to it are cleared, so compare the address too.
    QObject::connect(dialog, &QObject::destroyed, [self, dialog] {
        auto prompt = self.lock();
        if (prompt && !prompt->m_queue.empty() && (prompt->m_dialog.isNull() || prompt->m_dialog.data() == dialog))
            prompt->finishFront(false);
    });
    dialog->open();
}

void HostKeyDialogPrompt::finishFront(bool accepted)
{
    if (m_queue.empty())
        return;
    // The entry leaves the queue and m_dialog is cleared before anyone is answered, because an
    // answer can lead straight to a new request. That request then finds a consistent queue and
    // may open the next dialog itself, in which case the showNext() below does nothing.
    Pending front = std::move(m_queue.front());
    m_queue.pop_front();
    m_dialog = nullptr;
    for (const auto& promise : front.waiting)
        answer(promise, accepted && !front.warning);
    showNext();
}
