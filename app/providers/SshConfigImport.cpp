/*
 * Turns aliases of the user's SSH config into catalogue records and creates them one at a time.
 * importHosts drops the aliases already present and queues the rest in a shared run, which
 * createNext works through, starting a create after the previous one has succeeded.
 */
#include "providers/SshConfigImport.h"

#include "platform/ssh/SshConfigHosts.h"
#include "providers/HostSignIn.h"
#include "providers/sshConexionProvider.h"
#include "services/HostLocalSettings.h"

#include <QFuture>

#include <algorithm>

#include <memory>
#include <optional>

namespace {

struct ImportRun {
    // Held by reference, so the catalogue must outlive the import.
    sshConexionProvider& catalogue;
    QList<SshConfigHost> left;
    QString owner;
    int created = 0;
};

// Takes one host, posts it, and on success calls itself for the rest; unwrap() flattens the nested
// futures into one count. After a failed create the continuation is skipped, so the error passes
// through and the remaining hosts are not tried.
QFuture<int> createNext(const std::shared_ptr<ImportRun>& run)
{
    if (run->left.isEmpty())
        return QtFuture::makeReadyFuture(run->created);
    const SshConfigHost host = run->left.takeFirst();
    const Conexiones record = SshConfigImport::recordFor(host, run->owner);
    // The key path belongs to this machine: it stays here, under the id the new host gets.
    const std::optional<HostLocalSettings> local =
        host.identityFile.isEmpty() ? std::nullopt : std::optional(HostLocalSettings{host.identityFile, {}});
    return run->catalogue
        .postConexion(record.nombre, record.usuario, record.owner, record.direccionip, record.port, record.password,
                      record.img, record.metodosAuth, local)
        .then(&run->catalogue,
              [run] {
                  ++run->created;
                  return createNext(run);
              })
        .unwrap();
}

} // namespace

namespace SshConfigImport {

QList<SshConfigHost> userHosts()
{
    return SshConfigHosts::read(SshConfigPaths::ofUser());
}

bool isInCatalogue(const SshConfigHost& host, const QList<Conexiones>& catalogue)
{
    return std::any_of(catalogue.cbegin(), catalogue.cend(), [&host](const Conexiones& saved) {
        const bool sameName = saved.nombre == host.alias;
        // Host names do not care about case; user names do.
        const bool sameAccount = saved.direccionip.compare(host.hostName, Qt::CaseInsensitive) == 0 &&
                                 saved.port == host.port && saved.usuario == host.user;
        // With "web" saved for another machine, the alias "web" still counts as present.
        return sameName || sameAccount;
    });
}

Conexiones recordFor(const SshConfigHost& host, const QString& owner)
{
    Conexiones record;
    record.nombre = host.alias;
    record.owner = owner;
    record.usuario = host.user;
    record.direccionip = host.hostName;
    record.port = host.port;
    record.img = kDefaultIcon;
    record.metodosAuth = {HostSignIn::kPublicKey, HostSignIn::kKeyboardInteractive};
    return record;
}

QFuture<int> importHosts(sshConexionProvider& catalogue, const QList<SshConfigHost>& chosen, const QString& owner)
{
    auto run = std::make_shared<ImportRun>(ImportRun{catalogue, {}, owner});
    // Taken once, so hosts created during this import do not affect the filter.
    const QList<Conexiones> before = catalogue.conexiones();
    for (const SshConfigHost& host : chosen) {
        if (!isInCatalogue(host, before))
            run->left.append(host);
    }
    return createNext(run);
}

} // namespace SshConfigImport
