#pragma once

#include "platform/ssh/SshConnection.h"
#include "providers/SessionManager.h"
#include "providers/SftpBrowser.h"
#include "providers/TerminalProvider.h"
#include "services/FileChooser.h"
#include "services/NotificationsService.h"

#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One test program's folder in the home of the SSH fixture's user, with a prepared tree, and the
// stand-ins for the user around it: a known_hosts file of its own with a host-key question that
// accepts, the notices recorded through NotificationsService, the file chooser scripted through
// FileChooser. prepare() in initTestCase, reset() in init, cleanUp() in cleanupTestCase.
class SftpTestFolder {
public:
    // `prefix` tells the programs' folders apart; the process id keeps parallel runs apart.
    explicit SftpTestFolder(const QString& prefix)
        : m_name(QStringLiteral("%1-%2").arg(prefix).arg(QCoreApplication::applicationPid()))
    {
    }

    const SshTestServer& server() const { return SshTestServer::shared(); }
    // The folder's name, as a path relative to the user's default folder.
    const QString& name() const { return m_name; }
    // The folder as the browser reaches it; the folder, and a path inside it, as the test reaches them.
    QString base() const { return QStringLiteral(".//") + m_name; }
    QString root() const { return SshTestServer::homeOf(server().user()) + QLatin1Char('/') + m_name; }
    QString local(const QString& path) const { return root() + QLatin1Char('/') + path; }
    // Files the test reads and writes on this side.
    QString scratch(const QString& name) const { return m_dir.filePath(name); }
    // The files the test wrote on the server side go to the user, as the server's own would be.
    bool handBack() const { return SshTestServer::giveTo(root(), server().user()); }

    // Why the tests cannot run here (no usable fixture, or one whose files this side cannot
    // reach), or empty.
    QString unusableReason() const
    {
        if (!server().isUsable())
            return server().problem();
        if (!server().canInspect())
            return QStringLiteral(
                "these tests prepare and check the server's files directly: they need the local fixture");
        return {};
    }

    // A browser of the fixture's host (or of `port`) that has started its first listing, as a
    // page starts it when shown; each request to leave adds one to `exits`.
    std::unique_ptr<SftpBrowser> browser(int& exits, const QString& user = {}, const QString& password = {},
                                         qint64 port = 0) const
    {
        auto session = std::make_unique<SftpBrowser>(server().host(), port ? port : server().port(),
                                                     user.isEmpty() ? server().user() : user,
                                                     password.isEmpty() ? server().password() : password);
        QObject::connect(session.get(), &SftpBrowser::exitRequested, session.get(), [&exits] { ++exits; });
        session->initSFTP();
        return session;
    }

    // Folders, files, names differing only in case, an empty folder, links of every kind and a
    // folder of 10,000 files. Empty when done, else what went wrong.
    QString prepare()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        m_prepared = true;
        SshConnectionParams defaults;
        defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
        defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
        SessionManager::setSshDefaults(defaults);
        NotificationsService::setMessengerKey(&notices);
        FileChooser::install(chooser);

        QDir(root()).removeRecursively();
        for (const char* folder : {"docs/sub", "Zeta", "empty", "many"})
            if (!QDir().mkpath(local(QLatin1String(folder))))
                return QStringLiteral("cannot make ") + QLatin1String(folder);
        for (const char* file :
             {"beta.txt", "Alpha.txt", "README", "readme", "Readme2", "docs/inside.txt", "docs/sub/deep.txt"})
            if (!SftpTestSupport::writeFile(local(QLatin1String(file)), QByteArray("content of ") + file))
                return QStringLiteral("cannot write ") + QLatin1String(file);
        // Relative targets are read against the user's default folder, not against the link's.
        const bool linked = QFile::link(local(QStringLiteral("docs")), local(QStringLiteral("link-dir"))) &&
                            QFile::link(local(QStringLiteral("beta.txt")), local(QStringLiteral("link-file"))) &&
                            QFile::link(m_name + QStringLiteral("/docs"), local(QStringLiteral("link-rel")));
        if (!linked)
            return QStringLiteral("cannot make the links");
        for (int i = 0; i < 10000; ++i)
            if (!SftpTestSupport::writeFile(local(QStringLiteral("many/f%1").arg(i, 5, 10, QLatin1Char('0'))), {}))
                return QStringLiteral("cannot fill many/");
        return handBack() ? QString() : QStringLiteral("cannot hand the folder to ") + server().user();
    }

    void reset()
    {
        notices.notices.clear();
        chooser->file.reset();
        chooser->folder.reset();
        chooser->fileQuestions = 0;
        chooser->folderQuestions = 0;
    }

    // True once every connection the tests opened has ended.
    bool cleanUp()
    {
        NotificationsService::setMessengerKey(nullptr);
        FileChooser::install(nullptr);
        if (m_prepared)
            QDir(root()).removeRecursively();
        return QTest::qWaitFor([] { return SshConnection::activeWorkerCount() == 0; }, 20000);
    }

    SftpTestSupport::NoticeRecorder notices;
    std::shared_ptr<SftpTestSupport::ScriptedChooser> chooser = std::make_shared<SftpTestSupport::ScriptedChooser>();

private:
    QString m_name;
    QTemporaryDir m_dir;
    bool m_prepared = false;
};
