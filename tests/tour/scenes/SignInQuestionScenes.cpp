// The sign-in questions: a key's passphrase (first asked, offered to keep; asked again after a
// wrong one, with no secret store to keep it) and a keyboard-interactive round of two prompts.
#include "TourScene.h"

#include "ui/dialogs/KeyboardInteractiveDialog.h"
#include "ui/dialogs/PassphraseDialog.h"

namespace {

// Builds the dialogs that ask for secrets during sign-in from made-up requests, with no connection
// behind them. The two passphrase scenes share one key and differ in the attempt number and in
// whether keeping the passphrase is offered. The keyboard-interactive scene fills in its own
// request.
PassphraseRequest sampleKey(int attempt)
{
    PassphraseRequest request;
    request.host = QStringLiteral("192.0.2.10");
    request.port = 2222;
    request.hostId = QStringLiteral("64f1c0ffee");
    request.keyFile = QStringLiteral("/home/ana/.ssh/id_ed25519");
    request.attempt = attempt;
    return request;
}

TourSceneRegistrar passphraseFirst({
    .name = QStringLiteral("signin-passphrase"),
    .build = [](QSize) -> QWidget* {
        return new PassphraseDialog(sampleKey(0), PassphraseDialog::Keeping::offered, false, nullptr);
    },
    .widths = {600},
    .height = 400,
});

TourSceneRegistrar passphraseAgain({
    .name = QStringLiteral("signin-passphrase-wrong"),
    .build = [](QSize) -> QWidget* {
        // Attempt 1 marks a repeated question, where the first scene passes 0. Keeping is
        // unavailable here, so the two scenes differ in both respects at once.
        return new PassphraseDialog(sampleKey(1), PassphraseDialog::Keeping::unavailable, false, nullptr);
    },
    .widths = {600},
    .height = 440,
});

TourSceneRegistrar interactiveRound({
    .name = QStringLiteral("signin-keyboard-interactive"),
    .build = [](QSize) -> QWidget* {
        KeyboardInteractiveRequest round;
        round.host = QStringLiteral("192.0.2.10");
        round.port = 2222;
        round.user = QStringLiteral("ana");
        round.name = QStringLiteral("Acceso corporativo");
        round.instruction = QStringLiteral("Se necesitan la contraseña y el código de la aplicación.");
        // This SSH method lets one request carry several prompts that are answered together, so
        // two entries make the dialog lay out more than one field.
        round.prompts = {{QStringLiteral("Password: "), false}, {QStringLiteral("Verification code: "), false}};
        return new KeyboardInteractiveDialog(round, nullptr);
    },
    .widths = {600},
    .height = 520,
});

} // namespace
