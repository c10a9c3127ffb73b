#pragma once

#include <QString>
#include <QStringList>

class BackendProcess;

// Every account password, session token and verification code a test process has handed to or
// received from the backend (ApiClient and TestAccount note them as they pass), and a search of a
// backend's files for any of them in a readable form. The outbox is left out: mailing the code is
// its purpose.
class SecretLedger {
public:
    // Texts shorter than six characters are not kept: they could turn up by chance.
    static void remember(const QString& secret);
    static QStringList secrets();

    // One line per file and secret found in clear, hex or base64 in the backend's database, its
    // write-ahead log and its log; empty when there is none.
    static QStringList foundIn(const BackendProcess& backend);
    // For QVERIFY2: the findings as one text, plus how many secrets were looked for.
    static QString report(const QStringList& findings);
};

// Fails the running test when a backend's files hold a remembered secret in a readable form.
#define SSHDESK_VERIFY_NO_SECRETS(backend)                                                                             \
    do {                                                                                                               \
        const QStringList secretFindings = SecretLedger::foundIn(backend);                                             \
        QVERIFY2(secretFindings.isEmpty(), qPrintable(SecretLedger::report(secretFindings)));                          \
    } while (false)
