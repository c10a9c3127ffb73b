#pragma once

#include "TestPostgres.h"

#include "postgres/PgStore.h"
#include "sqlite/SqliteStore.h"

#include <QTemporaryDir>

#include <memory>

// The store a test of the server's parts runs on: a SQLite file in `dir`, or a fresh PostgreSQL
// database when the test runs on PostgreSQL (TestPostgres).
inline std::unique_ptr<server::Store> openStoreUnderTest(const QTemporaryDir& dir)
{
    if (!TestPostgres::enabled()) {
        return std::make_unique<server::SqliteStore>(dir.filePath(QStringLiteral("server.db")).toStdString());
    }
    QString error;
    const QString url = TestPostgres::createDatabase(&error);
    if (url.isEmpty()) {
        qFatal("%s", qPrintable(error));
    }
    return std::make_unique<server::PgStore>(url.toStdString(), TestPostgres::password().toStdString(), 4);
}
