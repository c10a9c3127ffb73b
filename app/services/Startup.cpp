/*
 * Runs the start-up steps in order and turns an AppError from them into a StartupError.
 */
#include "services/Startup.h"

#include "api/Enviroment.h"
#include "api/restApi.h"
#include "services/LocalStorage.h"

void Startup::prepare()
{
    prepare(Options());
}

void Startup::prepare(const Options& options)
{
    try {
        Enviroment::initEnviroment(options.envPath);
        LocalStorage::configurePrefs(options.prefsFolder);
        // Looks the token up whenever it is called, so a later change is seen; an absent key gives
        // an empty string.
        restApi::setTokenSource([] {
            return LocalStorage::prefs().getString(QString::fromLatin1(LocalStorage::kTokenKey)).value_or(QString());
        });
        restApi::configureDio();
    } catch (const StartupError&) {
        // Must precede the AppError clause, which would also catch this derived type.
        throw;
    } catch (const AppError& error) {
        throw StartupError(error.text());
    }
}
