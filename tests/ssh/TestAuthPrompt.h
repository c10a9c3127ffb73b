#pragma once

#include "platform/interfaces/AuthPrompt.h"

#include <QList>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

// Answers sign-in questions from a script, as a user at the dialogs would, and keeps what it
// was asked and told so tests can look at requests, attempts and outcomes.
class TestAuthPrompt : public AuthPrompt {
public:
    // One entry per passphrase question, in order; nullopt (or running out) cancels.
    QList<std::optional<QString>> passphrases;
    bool keep = false;
    // Leaves every passphrase question unanswered, as a dialog nobody attends to.
    bool neverAnswer = false;
    // One list of answers per keyboard-interactive round with prompts; running out cancels.
    QList<QStringList> rounds;

    QList<PassphraseRequest> passphraseRequests;
    QList<PassphraseRequest> worked;
    QList<bool> workedKeep;
    QList<PassphraseRequest> failed;
    QList<KeyboardInteractiveRequest> keyboardRequests;

    QFuture<PassphraseAnswer> askPassphrase(const PassphraseRequest& request) override
    {
        const qsizetype i = passphraseRequests.size();
        passphraseRequests.append(request);
        if (neverAnswer) {
            m_unanswered.append(std::make_shared<QPromise<PassphraseAnswer>>());
            m_unanswered.last()->start();
            return m_unanswered.last()->future();
        }
        PassphraseAnswer answer;
        if (i < passphrases.size() && passphrases.at(i)) {
            answer = PassphraseAnswer{true, *passphrases.at(i), keep};
        }
        return QtFuture::makeReadyFuture(answer);
    }
    void passphraseWorked(const PassphraseRequest& request, const QString&, bool keepIt) override
    {
        worked.append(request);
        workedKeep.append(keepIt);
    }
    void passphraseFailed(const PassphraseRequest& request) override { failed.append(request); }
    QFuture<KeyboardInteractiveAnswer> askKeyboardInteractive(const KeyboardInteractiveRequest& request) override
    {
        const qsizetype i = keyboardRequests.size();
        keyboardRequests.append(request);
        KeyboardInteractiveAnswer answer;
        if (i < rounds.size()) {
            answer = KeyboardInteractiveAnswer{true, rounds.at(i)};
        }
        return QtFuture::makeReadyFuture(answer);
    }

private:
    QList<std::shared_ptr<QPromise<PassphraseAnswer>>> m_unanswered;
};
