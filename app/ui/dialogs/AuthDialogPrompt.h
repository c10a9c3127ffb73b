#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "providers/PassphraseKeeping.h"

#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

// The window's answer to the sign-in questions of the SSH layer: key passphrases and
// keyboard-interactive rounds, one dialog at a time over the main window, in the order asked.
// Connections that ask for the passphrase of the same key for the same host while that question
// is on screen or waiting (the file page opens several connections) share one dialog and one
// answer; keyboard-interactive rounds are never shared, as a one-time code serves one sign-in.
//
// What is answered without a dialog (a passphrase kept in the secret store, or remembered for the
// signed-in session) is PassphraseKeeping's: the file page opens a connection for every operation
// and each terminal tab one of its own, and none of them asks again.
//
// Connections keep a reference to their prompt on their own threads, so this is no QObject and
// the dialogs and secret-store answers hold only a weak reference back.
class AuthDialogPrompt : public AuthPrompt, public std::enable_shared_from_this<AuthDialogPrompt> {
public:
    // `secretService`: the secret store's service name for kept passphrases.
    explicit AuthDialogPrompt(const QString& secretService);
    ~AuthDialogPrompt() override;

    // The window the dialogs stand over; without one, the active window.
    void setWindow(QWidget* window) { m_window = window; }

    QFuture<PassphraseAnswer> askPassphrase(const PassphraseRequest& request) override;
    void passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep) override;
    void passphraseFailed(const PassphraseRequest& request) override;
    QFuture<KeyboardInteractiveAnswer> askKeyboardInteractive(const KeyboardInteractiveRequest& request) override;

    // The user signed out: the next session asks again for what this one remembered.
    void forgetRemembered() { m_keeping.forgetRemembered(); }

private:
    struct Reply {
        bool given = false;
        QString passphrase;
        bool keep = false;
        QList<QString> answers;
    };
    struct Pending {
        bool interactive = false;
        PassphraseRequest passphrase;
        KeyboardInteractiveRequest round;
        std::vector<std::shared_ptr<QPromise<PassphraseAnswer>>> passphraseWaiting;
        std::shared_ptr<QPromise<KeyboardInteractiveAnswer>> roundWaiting;
    };

    void queuePassphrase(const PassphraseRequest& request, std::shared_ptr<QPromise<PassphraseAnswer>> promise);
    void showNext();
    void finishFront(const Reply& reply);
    static void answer(Pending& pending, const Reply& reply);

    PassphraseKeeping m_keeping;
    std::deque<Pending> m_queue; // the front is on screen while m_dialog is set
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_window;
};
