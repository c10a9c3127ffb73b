#include "ui/AppLauncher.h"

#include <QApplication>

#include <cstring>
#include <memory>

namespace {

// --help and --version only print: they must work without a display (over SSH, in a script).
bool onlyPrints(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* flag : {"-h", "--help", "-v", "--version"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("sshdesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SSHDESK_VERSION));
    const std::unique_ptr<QCoreApplication> app = onlyPrints(argc, argv)
                                                      ? std::make_unique<QCoreApplication>(argc, argv)
                                                      : std::make_unique<QApplication>(argc, argv);
    // The desktop entry's name: lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.sshdesk.SshDesk"));
    return AppLauncher::runProgram(QCoreApplication::arguments());
}
