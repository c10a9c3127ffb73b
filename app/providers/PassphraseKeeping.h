#pragma once

#include "platform/interfaces/AuthPrompt.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

// Which key passphrases the program answers without asking. A passphrase the user asked to keep
// goes into the secret store once it has opened the key; a first question for that key is then
// answered from the store, and a kept passphrase that stopped working is forgotten. One the user
// did not ask to keep is remembered in memory for the rest of the signed-in session instead, as
// ssh-agent does, until it stops opening the key, the user signs out or the program ends.
class PassphraseKeeping {
public:
    // `secretService`: the secret store's service name for this program.
    explicit PassphraseKeeping(const QString& secretService);
    ~PassphraseKeeping();
    PassphraseKeeping(const PassphraseKeeping&) = delete;
    PassphraseKeeping& operator=(const PassphraseKeeping&) = delete;

    // The passphrase to answer `request` with, without asking, or nothing when the user has to be
    // asked. Ready at once unless the secret store is asked.
    QFuture<std::optional<QString>> known(const PassphraseRequest& request);
    void worked(const PassphraseRequest& request, const QString& passphrase, bool keep);
    void failed(const PassphraseRequest& request);

    // Whether the secret store can keep a passphrase now.
    bool storeAvailable() const;
    // Once per failure: the question after a kept passphrase failed says why it is asked.
    bool takeKeptFailed(const PassphraseRequest& request);
    // The user signed out: the next session asks again for what this one remembered.
    void forgetRemembered();

private:
    struct Kept;
    std::shared_ptr<Kept> m_kept;
};
