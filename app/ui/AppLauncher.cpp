#include "ui/AppLauncher.h"

#include "providers/AppState.h"
#include "router/AppRouter.h"
#include "services/Startup.h"
#include "ui/MyApp.h"
#include "ui/StartupErrorWindow.h"
#include "ui/router/RouteHandlerGroups.h"
#include "ui/theme/AppTheme.h"

#include <QApplication>

#include <exception>

AppLauncher::Steps AppLauncher::defaultSteps()
{
    Steps steps;
    steps.prepare = [] { Startup::prepare(); };
    steps.configureRoutes = [] { AppRouter::configureRoutes(RouteHandlerGroups::all()); };
    return steps;
}

int AppLauncher::run(const Steps& steps)
{
    AppTheme::apply();
    try {
        if (steps.prepare)
            steps.prepare();
    } catch (const StartupError& error) {
        return stop(error.text());
    } catch (const std::exception& error) {
        // Any other failure of the early steps ends the same way instead of crashing.
        return stop(QString::fromLocal8Bit(error.what()));
    }
    if (steps.configureRoutes)
        steps.configureRoutes();

    // The state outlives the window built on it (declaration order).
    AppState state;
    MyApp window(state);
    window.show();
    return QApplication::exec();
}

int AppLauncher::stop(const QString& reason)
{
    qCritical("Start-up stopped: %s", qPrintable(reason));
    StartupErrorWindow window(reason);
    window.exec();
    return earlyStopExitCode;
}
