#include "ui/AppLauncher.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return AppLauncher::run(AppLauncher::defaultSteps());
}
