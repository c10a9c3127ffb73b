#pragma once

#include "models/Conexiones.h"
#include "providers/AccountVault.h"

#include <QByteArray>
#include <QString>

// How a host's password is sealed with the account's vault key before it leaves this machine,
// and opened when the catalogue comes back.
//
// A sealed password is bound to its owner and to where it signs in (address, port, user name):
// all known before the backend gives the record its id, so a new host is sealed once, in the
// request that creates it. A sealed value moved to a record that reaches another server or
// account does not open, so the backend cannot send a password anywhere but where it was saved
// for; a host's change seals again with its new values.
class HostVault {
public:
    static QByteArray boundTo(const QString& owner, const QString& direccionip, qint64 port, const QString& usuario);
    // An empty password stays empty: there is nothing to hide, and it keeps a key-only host as it
    // was.
    static QString seal(const VaultKey& key, const QString& owner, const QString& direccionip, qint64 port,
                        const QString& usuario, const QString& password);
    // Opens the record's password in place. False when it was sealed and does not open (damaged,
    // moved, another key): the password is then empty and `passwordUnreadable` set, so that no
    // wrong password is ever sent. A password the backend still sealed itself (written before)
    // comes opened by the backend and stays as it came.
    static bool open(const VaultKey& key, Conexiones& host);
    // Before open(): the record still holds a password the backend sealed, to be sealed here.
    static bool sealedByBackend(const Conexiones& host);
};
