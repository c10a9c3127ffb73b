/*
 * Moves a file on a pool thread and reports through a future. A plain rename is tried first, and
 * only a cross-device error leads to the block-by-block copy, the one stage that looks at the
 * cancel flag.
 */
#include "services/LocalFileMove.h"

#include "models/AppError.h"

#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

QString failedText(const QString& to, const QString& reason)
{
    return QStringLiteral("No se pudo guardar %1: %2").arg(to, reason);
}

// Copies into a temporary file beside `to` and gives it the name at the end.
void copyInto(const QString& from, const QString& to, const std::atomic_bool& cancelled)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(failedText(to, source.errorString()));
    // Leaving this function by an exception before commit() discards the temporary file, so an
    // existing target stays as it was.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw AppError(failedText(to, target.errorString()));
    std::vector<char> buffer(1024 * 1024);
    while (true) {
        // Checked once per block of 1 MiB: a 2.5 MiB file is read as 1, 1 and 0.5 MiB, then a read
        // of 0 ends the loop.
        if (cancelled) {
            target.cancelWriting();
            throw AppError(QStringLiteral("Transferencia cancelada"));
        }
        const qint64 n = source.read(buffer.data(), qint64(buffer.size()));
        if (n < 0)
            throw AppError(failedText(to, source.errorString()));
        if (n == 0)
            break;
        if (target.write(buffer.data(), n) != n)
            throw AppError(failedText(to, target.errorString()));
    }
    if (!target.commit())
        throw AppError(failedText(to, target.errorString()));
}

} // namespace

QFuture<void> LocalFileMove::move(const QString& from, const QString& to, std::shared_ptr<std::atomic_bool> cancelled)
{
    // QPromise cannot be copied, so the task holds it through a shared pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QThreadPool::globalInstance()->start([promise, from, to, cancelled] {
        try {
            std::error_code error;
            // The error_code overload reports failure without throwing, which lets the
            // cross-device case be told apart.
            std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
            if (error == std::errc::cross_device_link)
                copyInto(from, to, *cancelled);
            else if (error)
                throw AppError(failedText(to, QString::fromLocal8Bit(error.message().c_str())));
        } catch (const AppError& failure) {
            promise->setException(failure);
        }
        QFile::remove(from);
        promise->finish();
    });
    return future;
}
