#pragma once

#include "models/Conexiones.h"
#include "models/SshConfigHost.h"

#include <QFuture>
#include <QList>

class sshConexionProvider;

// The rules of bringing hosts of the user's ~/.ssh/config into the catalogue.
//
// An alias counts as imported when the catalogue has a host with its name, or one that reaches
// the same account on the same machine (address, port and user). Either is enough: a user who
// renamed an imported host, or corrected its address, still has it, and a host typed in by hand
// for the same account is the same host. Importing only ever creates: a host already in the
// catalogue is left exactly as the user keeps it, and its settings on this machine too.
//
// An imported host signs in as a configured one does with ssh: keys (the agent's, then the
// IdentityFile) and then keyboard-interactive, which asks in a dialog for whatever the server
// wants (a password through PAM, a one-time code). Not "password": the record has none, and an
// empty password sent would only be one failed attempt more on the server's count.
namespace SshConfigImport {

inline const QString kDefaultIcon = QStringLiteral("assets/icons/server.svg");

// The hosts of the config file of the user running the program ($HOME/.ssh/config).
QList<SshConfigHost> userHosts();

// Whether the catalogue has the alias already (by the rule above).
bool isInCatalogue(const SshConfigHost& host, const QList<Conexiones>& catalogue);

// The catalogue record an alias becomes (password empty, the default icon).
Conexiones recordFor(const SshConfigHost& host, const QString& owner);

// Creates the chosen hosts one after the other through the catalogue, skipping those that are in
// it already (as it was when the import began), each with its IdentityFile as its key file on
// this machine. Yields how many were created; the first refused create stops the import and
// fails the future (the catalogue has shown why; those created before it stay).
QFuture<int> importHosts(sshConexionProvider& catalogue, const QList<SshConfigHost>& chosen, const QString& owner);

} // namespace SshConfigImport
