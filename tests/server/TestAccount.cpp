/*
 * Registers an account through the API and, when asked, verifies it with the code from the outbox.
 * The account carries the token and user object of the last successful reply, so verification
 * replaces those of the registration. The token is only returned, not set on the ApiClient; a test
 * that wants the session calls setToken itself.
 */
#include "TestAccount.h"

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"

TestAccount TestAccount::create(ApiClient& api, const BackendProcess& backend, const QString& nombre,
                                const QString& correo, bool verified, QString* problem)
{
    TestAccount account;
    account.correo = correo;
    // Meets the registration rules: eight characters or more, a sign, a digit, both cases.
    account.password = QStringLiteral("Clave#%1-9x").arg(nombre);
    const ApiReply registered = api.post(QStringLiteral("/usuarios"), {{QStringLiteral("nombre"), nombre},
                                                                       {QStringLiteral("correo"), correo},
                                                                       {QStringLiteral("password"), account.password}});
    if (registered.status != 201) {
        if (problem) {
            *problem = QStringLiteral("registration answered %1: %2").arg(registered.status).arg(registered.body);
        }
        return {};
    }
    account.usuario = registered.json().value(QStringLiteral("usuario")).toObject();
    account.token = registered.json().value(QStringLiteral("token")).toString();
    // Done before the branch below, so the code of an account left unverified is remembered too.
    SecretLedger::remember(backend.latestCode(correo));
    if (verified) {
        const ApiReply answer = api.post(
            QStringLiteral("/usuarios/verify"),
            {{QStringLiteral("codigoVerificacion"), backend.latestCode(correo)}, {QStringLiteral("correo"), correo}});
        if (answer.status != 200) {
            if (problem) {
                *problem = QStringLiteral("verification answered %1: %2").arg(answer.status).arg(answer.body);
            }
            // The registered account stays on the server, but the caller gets a blank one, whose
            // empty id marks the failure.
            return {};
        }
        account.usuario = answer.json().value(QStringLiteral("usuario")).toObject();
        account.token = answer.json().value(QStringLiteral("token")).toString();
    }
    // Read last, from whichever user object is in force by now.
    account.id = account.usuario.value(QStringLiteral("_id")).toString();
    return account;
}
