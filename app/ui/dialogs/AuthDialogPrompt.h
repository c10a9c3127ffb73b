#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "platform/securestore/RememberedPassphrases.h"
#include "platform/securestore/SecretPassphraseStore.h"

#include <QPointer>
#include <QPromise>
#include <QSet>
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
// A passphrase the user asked to keep goes into the secret store once it has opened the key; a
// first question for that key is then answered from the store without showing anything, and a
// kept passphrase that stopped working is forgotten. One the user did not ask to keep is
// remembered in memory for the rest of the signed-in session instead, as ssh-agent does: the file
// page opens a connection for every operation and each terminal tab one of its own, and none of
// them asks again. It is forgotten when it stops opening the key, at sign-out and with the program.
//
// Connections keep a reference to their prompt on their own threads, so this is no QObject and
// the dialogs and secret-store answers hold only a weak reference back.
class AuthDialogPrompt : public AuthPrompt, public std::enable_shared_from_this<AuthDialogPrompt> {
public:
    explicit AuthDialogPrompt(SecretPassphraseStore store);
    ~AuthDialogPrompt() override;

    // The window the dialogs stand over; without one, the active window.
    void setWindow(QWidget* window) { m_window = window; }

    QFuture<PassphraseAnswer> askPassphrase(const PassphraseRequest& request) override;
    void passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep) override;
    void passphraseFailed(const PassphraseRequest& request) override;
    QFuture<KeyboardInteractiveAnswer> askKeyboardInteractive(const KeyboardInteractiveRequest& request) override;

    // The user signed out: the next session asks again for what this one remembered.
    void forgetRemembered() { m_remembered.forgetAll(); }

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

    SecretPassphraseStore m_store;
    RememberedPassphrases m_remembered;
    // Entries (SecretPassphraseStore::keyOf) whose last answer came from the store, and those whose
    // kept passphrase then failed: the next question says why it is asked.
    QSet<QString> m_answeredFromStore;
    QSet<QString> m_keptFailed;
    std::deque<Pending> m_queue; // the front is on screen while m_dialog is set
    QPointer<QWidget> m_dialog;
    QPointer<QWidget> m_window;
};
