#include "ui/dialogs/AuthDialogPrompt.h"

#include "ui/dialogs/KeyboardInteractiveDialog.h"
#include "ui/dialogs/PassphraseDialog.h"

#include <QApplication>

#include <utility>

namespace {

bool sameQuestion(const PassphraseRequest& a, const PassphraseRequest& b)
{
    return a.host == b.host && a.port == b.port && a.hostId == b.hostId && a.keyFile == b.keyFile &&
           a.attempt == b.attempt;
}

template <typename T> std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T> void settle(const std::shared_ptr<QPromise<T>>& promise, T value)
{
    promise->addResult(std::move(value));
    promise->finish();
}

} // namespace

AuthDialogPrompt::AuthDialogPrompt(const QString& secretService) : m_keeping(secretService) {}

AuthDialogPrompt::~AuthDialogPrompt()
{
    // Whoever still waits gives up rather than waiting for ever.
    for (Pending& pending : m_queue)
        answer(pending, Reply{});
}

QFuture<PassphraseAnswer> AuthDialogPrompt::askPassphrase(const PassphraseRequest& request)
{
    auto promise = startedPromise<PassphraseAnswer>();
    QFuture<PassphraseAnswer> future = promise->future();
    // Only a key with nothing kept or remembered is asked; a known answer may take the secret
    // store's time.
    std::weak_ptr<AuthDialogPrompt> self = weak_from_this();
    m_keeping.known(request).then(QtFuture::Launch::Sync,
                                  [self, request, promise](const std::optional<QString>& known) {
                                      if (known) {
                                          settle(promise, PassphraseAnswer{true, *known, false});
                                      } else if (auto prompt = self.lock()) {
                                          prompt->queuePassphrase(request, promise);
                                      } else {
                                          settle(promise, PassphraseAnswer{});
                                      }
                                  });
    return future;
}

void AuthDialogPrompt::passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep)
{
    m_keeping.worked(request, passphrase, keep);
}

void AuthDialogPrompt::passphraseFailed(const PassphraseRequest& request)
{
    m_keeping.failed(request);
}

QFuture<KeyboardInteractiveAnswer> AuthDialogPrompt::askKeyboardInteractive(const KeyboardInteractiveRequest& request)
{
    auto promise = startedPromise<KeyboardInteractiveAnswer>();
    QFuture<KeyboardInteractiveAnswer> future = promise->future();
    // PAM ends its conversation with a round that asks and says nothing; it needs no dialog.
    if (request.prompts.isEmpty() && request.name.trimmed().isEmpty() && request.instruction.trimmed().isEmpty()) {
        settle(promise, KeyboardInteractiveAnswer{true, {}});
        return future;
    }
    Pending pending;
    pending.interactive = true;
    pending.round = request;
    pending.roundWaiting = std::move(promise);
    m_queue.push_back(std::move(pending));
    showNext();
    return future;
}

void AuthDialogPrompt::queuePassphrase(const PassphraseRequest& request,
                                       std::shared_ptr<QPromise<PassphraseAnswer>> promise)
{
    for (Pending& pending : m_queue) {
        if (!pending.interactive && sameQuestion(pending.passphrase, request)) {
            pending.passphraseWaiting.push_back(std::move(promise));
            return;
        }
    }
    Pending pending;
    pending.passphrase = request;
    pending.passphraseWaiting.push_back(std::move(promise));
    m_queue.push_back(std::move(pending));
    showNext();
}

void AuthDialogPrompt::showNext()
{
    if (m_dialog || m_queue.empty())
        return;
    const Pending& front = m_queue.front();
    QWidget* owner = m_window ? m_window.data() : QApplication::activeWindow();
    std::weak_ptr<AuthDialogPrompt> self = weak_from_this();
    QDialog* dialog = nullptr;
    if (front.interactive) {
        auto* question = new KeyboardInteractiveDialog(front.round, owner);
        QObject::connect(question, &QDialog::finished, question, [self, question](int result) {
            const Reply reply{result == QDialog::Accepted, {}, false, question->answers()};
            question->deleteLater();
            if (auto prompt = self.lock())
                prompt->finishFront(reply);
        });
        dialog = question;
    } else {
        PassphraseDialog::Keeping keeping = PassphraseDialog::Keeping::offered;
        if (front.passphrase.hostId.isEmpty())
            keeping = PassphraseDialog::Keeping::none;
        else if (!m_keeping.storeAvailable())
            keeping = PassphraseDialog::Keeping::unavailable;
        const bool keptOneFailed = m_keeping.takeKeptFailed(front.passphrase);
        auto* question = new PassphraseDialog(front.passphrase, keeping, keptOneFailed, owner);
        QObject::connect(question, &QDialog::finished, question, [self, question](int result) {
            const Reply reply{result == QDialog::Accepted, question->passphrase(), question->keep(), {}};
            question->deleteLater();
            if (auto prompt = self.lock())
                prompt->finishFront(reply);
        });
        dialog = question;
    }
    m_dialog = dialog;
    // A dialog taken down with its window (the program ends) counts as giving up. A widget says
    // it is destroyed before guarded pointers to it are cleared, so compare the address too.
    QObject::connect(dialog, &QObject::destroyed, [self, dialog] {
        auto prompt = self.lock();
        if (prompt && !prompt->m_queue.empty() && (prompt->m_dialog.isNull() || prompt->m_dialog.data() == dialog))
            prompt->finishFront(Reply{});
    });
    dialog->open();
}

void AuthDialogPrompt::finishFront(const Reply& reply)
{
    if (m_queue.empty())
        return;
    Pending front = std::move(m_queue.front());
    m_queue.pop_front();
    m_dialog = nullptr;
    answer(front, reply);
    showNext();
}

void AuthDialogPrompt::answer(Pending& pending, const Reply& reply)
{
    for (const auto& promise : pending.passphraseWaiting) {
        settle(promise, reply.given ? PassphraseAnswer{true, reply.passphrase, reply.keep} : PassphraseAnswer{});
    }
    if (pending.roundWaiting) {
        settle(pending.roundWaiting,
               reply.given ? KeyboardInteractiveAnswer{true, reply.answers} : KeyboardInteractiveAnswer{});
    }
}
