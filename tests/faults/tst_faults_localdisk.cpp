// Downloads that cannot be written on this machine, through the file page: the chosen folder is
// read-only, the process may write no more than a little (a file-size limit, as a full disk is to
// the program), and the chosen folder is a file system too small for the file. Each time a clear
// notice, no "Archivo descargado", nothing half written in the folder and no scratch file left.

#include "BackendProcess.h"
#include "FaultKit.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "services/TransferRegistry.h"
#include "ui/pages/SftpView.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace Journey;
using namespace UserSteps;

namespace {

const QString kHost = QStringLiteral("estable");

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A folder on a file system of its own (tmpfs) with these mount options; unmounted on destruction.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& options)
    {
        m_mounted = m_dir.isValid() &&
                    run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  options, QStringLiteral("tmpfs"), m_dir.path()});
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_dir.path()});
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

class TestFaultsLocalDisk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readOnlyFolder();
    void fileSizeLimit();
    void folderOnAFullFileSystem();

private:
    // Puts a file of `size` random bytes in the server account's home, downloads it through the
    // file page into `folder` and returns the error notice (empty, and a failure, if none came).
    // `justBefore` runs right before the download is asked for.
    QString downloadInto(const QString& folder, qsizetype size, const std::function<void()>& justBefore = {});

    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<RunningProgram> m_program;
    QString m_home;
    QStringList m_remoteFiles;
};

void TestFaultsLocalDisk::initTestCase()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable() && sshd.canInspect(), qPrintable(sshd.problem()));
    m_home = SshTestServer::homeOf(sshd.user());
    m_backend = std::make_unique<BackendProcess>();
    QVERIFY2(m_backend->start(), qPrintable(m_backend->errorString()));
    m_program = std::make_unique<RunningProgram>(m_backend->baseUrl());
    QVERIFY(m_program->start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(QVERIFY(addHost(*m_program, {kHost, sshd.host(), sshd.port(), sshd.user(), sshd.password()})));
}

void TestFaultsLocalDisk::cleanupTestCase()
{
    m_program.reset();
    m_backend.reset();
    for (const QString& file : m_remoteFiles)
        QFile::remove(file);
}

QString TestFaultsLocalDisk::downloadInto(const QString& folder, qsizetype size,
                                          const std::function<void()>& justBefore)
{
    const QString name = QStringLiteral("bajada-%1.bin").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    const QString remote = m_home + QLatin1Char('/') + name;
    m_remoteFiles << remote;
    QFile file(remote);
    if (!file.open(QIODevice::WriteOnly) || file.write(randomBytes(size)) != size) {
        fail(QStringLiteral("cannot write %1").arg(remote));
        return {};
    }
    file.close();
    if (!SshTestServer::giveTo(remote, SshTestServer::shared().user())) {
        fail(QStringLiteral("cannot hand %1 over").arg(remote));
        return {};
    }
    const int cachedBefore = FaultKit::filesBelow(FaultKit::cacheFolder());

    m_program->end();
    if (!m_program->start() || !openMenuEntry(QStringLiteral("SFTP")))
        return {};
    SftpView* browser = FilePageSteps::openInPane(FilePageSteps::paneAt(0), kHost);
    if (!browser)
        return {};
    const int mark = m_program->noticeMark();
    const auto chooser = chooseInNextFileDialog(folder);
    if (justBefore)
        justBefore();
    if (!FilePageSteps::pressAndChoose(browser, name, QStringLiteral("Descargar")))
        return {};
    const QString notice = m_program->waitForErrorNotice(mark, 60000);
    waitUntil(QStringLiteral("no transfer running"), [] { return TransferRegistry::instance().isIdle(); });
    for (const RunningProgram::Notice& shown : m_program->notices().mid(mark)) {
        if (shown.text == QStringLiteral("Archivo descargado"))
            fail(QStringLiteral("the download was reported as done"));
    }
    // Nothing of the file in the folder, under its name or another, and no scratch copy left.
    const QStringList inFolder = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!inFolder.isEmpty())
        fail(QStringLiteral("left in the folder: %1").arg(inFolder.join(QStringLiteral(", "))));
    waitUntil(QStringLiteral("the scratch file removed"),
              [&] { return FaultKit::filesBelow(FaultKit::cacheFolder()) == cachedBefore; });
    return notice;
}

void TestFaultsLocalDisk::readOnlyFolder()
{
    // Tests run as root, which writes through any permission bits: the folder is a read-only
    // file system instead.
    SmallFileSystem readOnly(QStringLiteral("ro,size=1m"));
    if (!readOnly.isMounted())
        QSKIP("mounting a tmpfs is not allowed here");
    const QString notice = downloadInto(readOnly.path(), 200 * 1024);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar archivo: ")), qPrintable(notice));
    QVERIFY2(notice.contains(readOnly.path()), qPrintable(notice));
}

void TestFaultsLocalDisk::fileSizeLimit()
{
    // The process may write files of at most 1 MiB; writing beyond fails (EFBIG) instead of
    // raising SIGXFSZ, as a full disk fails a write.
    struct rlimit before {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    QTemporaryDir folder;
    const QString notice = downloadInto(folder.path(), 4 * 1024 * 1024, [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        limited.rlim_cur = 1024 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    });
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar archivo: ")), qPrintable(notice));
}

void TestFaultsLocalDisk::folderOnAFullFileSystem()
{
    SmallFileSystem small(QStringLiteral("size=1m"));
    if (!small.isMounted())
        QSKIP("mounting a tmpfs is not allowed here");
    const QString notice = downloadInto(small.path(), 4 * 1024 * 1024);
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar archivo: ")), qPrintable(notice));
}

QTEST_MAIN(TestFaultsLocalDisk)
#include "tst_faults_localdisk.moc"
