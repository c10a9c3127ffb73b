#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class QSettings;
class SecureTokenStore;

// The preference store of the process: text values by key, kept between runs. Plain keys live in
// an INI file in the user's configuration folder (<config>/sshdesk/preferences.ini); the session
// token ("token") lives in the user's secret store instead and never touches that file.
//
// Opened once at start-up (configurePrefs), then used without waiting: reads are served from
// memory, writes change memory at once and reach the disk and the secret store in the background.
// A token that an older run left in the INI file is moved into the secret store and erased from
// the file when the store opens. Without a reachable secret store the token is kept for this run
// only (a console line says so once).
//
//   LocalStorage::prefs().setString(QStringLiteral("correoPersonal"), correo);
//   const std::optional<QString> token = LocalStorage::prefs().getString(QStringLiteral("token"));
class LocalStorage {
public:
    static constexpr const char* kTokenKey = "token";
    // The account's vault key, beside the token in the secret store and gone with it.
    static constexpr const char* kVaultKey = "vaultKey";
    static constexpr const char* kSecretService = "sshdesk";

    // Opens the store in `folder` (the user's configuration folder when empty; it honours
    // QStandardPaths' test mode). Throws AppError with the reason when the file cannot be opened.
    // Opening again replaces the store (after flushing the old one); tests use that to simulate
    // the next run.
    static void configurePrefs(const QString& folder = {});
    // The opened store. Throws AppError before configurePrefs succeeded.
    static LocalStorage& prefs();
    static bool isOpen();
    // Flushes and closes the store (tests; the application keeps it until it quits).
    static void close();

    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;
    ~LocalStorage();

    std::optional<QString> getString(const QString& key) const;
    bool containsKey(const QString& key) const;
    void setString(const QString& key, const QString& value);
    void remove(const QString& key);

    // Where the plain keys are kept.
    QString filePath() const;
    // False when the token is kept in memory only because no secret store is reachable.
    bool tokenIsProtected() const;
    // Writes everything pending to disk and to the secret store; false when that did not finish
    // within `timeoutMs`.
    bool flush(int timeoutMs = 10000);

private:
    explicit LocalStorage(const QString& filePath);
    void open();
    void loadToken();

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SecureTokenStore> m_secrets;
    QHash<QString, QString> m_values;
};
