#pragma once

#include <QJsonObject>
#include <QString>

class ApiClient;
class BackendProcess;

// An account made through the API for a test: registered, and verified with the code from the
// outbox when asked to.
struct TestAccount {
    QString id;
    QString token;
    QString correo;
    QString password;
    QJsonObject usuario;

    // Empty id (and a QTest failure message in `problem`) when a step did not answer as expected.
    static TestAccount create(ApiClient& api, const BackendProcess& backend, const QString& nombre,
                              const QString& correo, bool verified, QString* problem = nullptr);
};
