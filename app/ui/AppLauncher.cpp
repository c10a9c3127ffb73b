/*
 * Takes the program from its command line to the event loop. runProgram() applies the arguments
 * and passes the default steps to run(), which has start() build and show the window before the
 * loop begins. A stop reason from the arguments, or an exception out of start(), goes to stop(),
 * whose result becomes the exit code.
 */
#include "ui/AppLauncher.h"

#include "api/EnviromentOverrides.h"
#include "platform/terminal/ProcessHeap.h"
#include "router/AppRouter.h"
#include "services/Startup.h"
#include "ui/AppComposition.h"
#include "ui/FirstFrameQuit.h"
#include "ui/MyApp.h"
#include "ui/router/RouteHandlerGroups.h"
#include "ui/StartupErrorWindow.h"
#include "ui/theme/AppTheme.h"

#include <QApplication>

#include <cstdio>
#include <exception>

AppLauncher::Steps AppLauncher::defaultSteps()
{
    Steps steps;
    steps.prepare = [] { Startup::prepare(); };
    steps.configureRoutes = [] { AppRouter::configureRoutes(RouteHandlerGroups::all()); };
    return steps;
}

std::unique_ptr<AppComposition> AppLauncher::start(const Steps& steps)
{
    // Before the first SSH worker thread exists: how the heap places the buffers they pass on.
    ProcessHeap::configure();
    AppTheme::apply();
    // Either step may be left empty; calling an empty std::function would throw.
    if (steps.prepare)
        steps.prepare();
    if (steps.configureRoutes)
        steps.configureRoutes();
    // Comes after both steps because the window's constructor already reads its saved geometry
    // through the store and opens the initial route.
    auto app = std::make_unique<AppComposition>();
    app->window().show();
    return app;
}

int AppLauncher::run(const Steps& steps)
{
    // Declared outside the try block so the window and state live until the event loop returns.
    std::unique_ptr<AppComposition> app;
    try {
        app = start(steps);
    } catch (const StartupError& error) {
        return stop(error.text());
    } catch (const std::exception& error) {
        // Any other failure of the early steps ends the same way instead of crashing.
        return stop(QString::fromLocal8Bit(error.what()));
    }
    if (FirstFrameQuit::requested())
        FirstFrameQuit::install(app->window());
    return QApplication::exec();
}

int AppLauncher::runProgram(const QStringList& arguments)
{
    const EnviromentOverrides::Outcome outcome = EnviromentOverrides::apply(arguments);
    // Tests whether a code is present, not its value: 0 also ends the program here, printing to
    // stdout instead of stderr.
    if (outcome.exitCode) {
        std::fputs(outcome.output.toLocal8Bit().constData(), *outcome.exitCode == 0 ? stdout : stderr);
        return *outcome.exitCode;
    }
    if (!outcome.stopReason.isEmpty())
        return stop(outcome.stopReason);
    return run(defaultSteps());
}

int AppLauncher::stop(const QString& reason)
{
    qCritical("Start-up stopped: %s", qPrintable(reason));
    StartupErrorWindow window(reason);
    window.exec();
    return earlyStopExitCode;
}
