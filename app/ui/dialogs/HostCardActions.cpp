/*
 * Connects a card's three request signals to the dialogs that serve them, each opened over the
 * window that holds the card at that time.
 */
#include "ui/dialogs/HostCardActions.h"

#include "ui/dialogs/ConexionModal.h"
#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/dialogs/KeySetupDialog.h"
#include "ui/widgets/cards/HostCard.h"

// The handlers capture the catalogue and `auth` by reference, so both must outlive the card.
// card->host() is read when the signal fires, not here, so a dialog gets the host the card holds
// then.
void HostCardActions::attach(HostCard* card, sshConexionProvider& catalogue, const AuthProvider& auth)
{
    QObject::connect(card, &HostCard::editRequested, card,
                     [card, &catalogue, &auth] { ConexionModal::open(card->window(), catalogue, auth, card->host()); });
    QObject::connect(card, &HostCard::deleteRequested, card, [card, &catalogue] {
        DeleteHostDialog::confirm(card->window(), catalogue, card->host()._id, card->host().owner);
    });
    QObject::connect(card, &HostCard::keySetupRequested, card,
                     [card, &catalogue] { KeySetupDialog::open(card->window(), catalogue, card->host()); });
}
