#include "services/LocalStorage.h"

#include "models/AppError.h"
#include "platform/securestore/SecureTokenStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

std::unique_ptr<LocalStorage>& instance()
{
    static std::unique_ptr<LocalStorage> store;
    return store;
}

const QString kToken = QString::fromLatin1(LocalStorage::kTokenKey);
const QString kVault = QString::fromLatin1(LocalStorage::kVaultKey);

bool isToken(const QString& key)
{
    return key == kToken || key == kVault;
}

QString openError(const QString& path, const QString& reason)
{
    return QStringLiteral("No se pudo abrir el almacén de preferencias \"%1\": %2").arg(path, reason);
}

} // namespace

void LocalStorage::configurePrefs(const QString& folder)
{
    const QString base = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                                QStringLiteral("/sshdesk")
                                          : folder;
    // The old store is flushed before the new one reads, so reopening the same folder sees its
    // last writes. If opening then throws, no store is installed and prefs() throws too.
    close();
    std::unique_ptr<LocalStorage> store(new LocalStorage(QDir(base).filePath(QStringLiteral("preferences.ini"))));
    store->open();
    instance() = std::move(store);

    // Writes still in flight when the application quits are finished while its event loop can
    // still deliver their answers; the store itself goes with the application object.
    static bool hooked = false;
    // The hooks are registered once per process, however often the store is reopened. They look
    // the instance up when they run, so they act on the current store. Without an application
    // object nothing is registered, and a later call can still do it.
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            if (instance())
                instance()->flush();
        });
        qAddPostRoutine([] { instance().reset(); });
    }
}

LocalStorage& LocalStorage::prefs()
{
    if (!instance())
        throw AppError(QStringLiteral("El almacén de preferencias no está abierto"));
    return *instance();
}

bool LocalStorage::isOpen()
{
    return instance() != nullptr;
}

void LocalStorage::close()
{
    if (instance())
        instance()->flush();
    instance().reset();
}

LocalStorage::LocalStorage(const QString& filePath) : m_filePath(filePath) {}

LocalStorage::~LocalStorage() = default;

void LocalStorage::open()
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        throw AppError(openError(m_filePath, QStringLiteral("no se pudo crear la carpeta")));
    // QSettings reports an unusable file only when it syncs; probe it now so start-up can stop.
    QFile probe(m_filePath);
    // This mode creates a missing file and leaves the content of an existing one alone.
    if (!probe.open(QIODevice::ReadWrite | QIODevice::Append))
        throw AppError(openError(m_filePath, probe.errorString()));
    probe.close();

    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    if (m_settings->status() != QSettings::NoError) {
        throw AppError(openError(m_filePath, m_settings->status() == QSettings::FormatError
                                                 ? QStringLiteral("formato no válido")
                                                 : QStringLiteral("acceso denegado")));
    }
    // The map takes in every key of the file, including a token left there, which loadToken() then
    // takes out. That is why this loop must run before it.
    for (const QString& key : m_settings->allKeys())
        m_values.insert(key, m_settings->value(key).toString());

    m_secrets = std::make_unique<SecureTokenStore>(QString::fromLatin1(kSecretService));
    loadToken();
}

void LocalStorage::loadToken()
{
    // A token an older run wrote in clear is taken once and erased from the file, whether or not
    // the secret store can take it: a credential must not stay readable on disk.
    const std::optional<QString> plain =
        m_values.contains(kToken) ? std::optional<QString>(m_values.take(kToken)) : std::nullopt;
    std::optional<QString> token = m_secrets->read(kToken);
    if (plain) {
        if (!token) {
            token = plain;
            m_secrets->writeNow(kToken, *plain);
        }
        m_settings->remove(kToken);
        m_settings->sync();
    }
    if (token)
        m_values.insert(kToken, *token);
    // No run ever wrote the vault key anywhere but the secret store.
    if (const std::optional<QString> vault = m_secrets->read(kVault))
        m_values.insert(kVault, *vault);
}

std::optional<QString> LocalStorage::getString(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

bool LocalStorage::containsKey(const QString& key) const
{
    return m_values.contains(key);
}

void LocalStorage::setString(const QString& key, const QString& value)
{
    // The map changes first, so a getString() right after this returns the new value while the
    // backend may still be writing.
    m_values.insert(key, value);
    if (isToken(key))
        m_secrets->write(key, value);
    else
        m_settings->setValue(key, value); // QSettings writes the file later, from the event loop
}

void LocalStorage::remove(const QString& key)
{
    m_values.remove(key);
    if (isToken(key))
        m_secrets->remove(key);
    else
        m_settings->remove(key);
}

QString LocalStorage::filePath() const
{
    return m_filePath;
}

bool LocalStorage::tokenIsProtected() const
{
    return m_secrets->isProtected();
}

bool LocalStorage::flush(int timeoutMs)
{
    m_settings->sync();
    // The timeout bounds only this wait, not the file sync before it. The wait happens even if the
    // sync failed, and the result is true only when both succeeded.
    const bool secretsDone = m_secrets->waitForPending(timeoutMs);
    return secretsDone && m_settings->status() == QSettings::NoError;
}
