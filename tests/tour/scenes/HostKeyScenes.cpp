// The two host-key dialogs: the question about a server met for the first time, and the warning
// about a server whose key changed.
#include "TourScene.h"

#include "ui/dialogs/HostKeyChangedDialog.h"
#include "ui/dialogs/HostKeyDialog.h"

namespace {

HostKeyInfo sampleKey()
{
    HostKeyInfo info;
    info.host = QStringLiteral("192.0.2.10");
    info.port = 2222;
    info.keyType = QStringLiteral("ssh-ed25519");
    info.fingerprint = QStringLiteral("SHA256:Jx0V6aSPRvLgBhaxqr3eNBUUd1pNQ0dMSDWdKgyBwMs");
    return info;
}

TourSceneRegistrar unknownKey({
    .name = QStringLiteral("hostkey-dialog-unknown"),
    .build = [](QSize) -> QWidget* { return new HostKeyDialog(sampleKey(), nullptr); },
    .widths = {600},
    .height = 360,
});

TourSceneRegistrar changedKey({
    .name = QStringLiteral("hostkey-dialog-changed"),
    .build = [](QSize) -> QWidget* {
        HostKeyInfo info = sampleKey();
        info.previousKeyType = QStringLiteral("ssh-ed25519");
        info.previousFingerprint = QStringLiteral("SHA256:4pQ1rOaW5mYcHcG2m1Qe0Q2Y3lW2mW8d6Y0tZ9p3xYk");
        info.knownHostsPath = QStringLiteral("/home/ana/.local/share/sshdesk/known_hosts");
        info.knownHostsLine = 3;
        return new HostKeyChangedDialog(info, nullptr);
    },
    .widths = {640},
    .height = 480,
});

} // namespace
