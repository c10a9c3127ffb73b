// The ~/.ssh/config import dialog with three aliases, one of them ticked (an empty catalogue, so
// none is imported yet). The dialog is a window of its own, so its picture is the dialog alone.
#include "TourScene.h"

#include "models/Conexiones.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "ui/dialogs/SshConfigImportModal.h"

#include <QCheckBox>
#include <QDir>

namespace {

QList<SshConfigHost> sampleHosts()
{
    const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
    return {
        {QStringLiteral("web"), QStringLiteral("web.example.org"), QStringLiteral("deploy"), 22,
         ssh + QStringLiteral("id_ed25519"), QString()},
        {QStringLiteral("db"), QStringLiteral("10.0.0.7"), QStringLiteral("postgres"), 2222,
         ssh + QStringLiteral("id_ed25519"), QStringLiteral("bastion")},
        {QStringLiteral("bastion"), QStringLiteral("bastion.example.org"), QStringLiteral("ana"), 22, QString(),
         QString()},
    };
}

TourSceneRegistrar importDialog({
    .name = QStringLiteral("hosts-sshconfig-import"),
    .build = [](QSize) -> QWidget* {
        static sshConexionProvider catalogue;
        static AuthProvider auth;
        return new SshConfigImportModal(catalogue, auth, sampleHosts(), nullptr);
    },
    .afterShow =
        [](QWidget* root) {
            const QList<QCheckBox*> boxes = root->findChildren<QCheckBox*>();
            if (!boxes.isEmpty())
                boxes.first()->setChecked(true);
        },
    .widths = {460},
    .height = 520,
});

} // namespace
