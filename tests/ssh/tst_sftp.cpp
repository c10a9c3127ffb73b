// SFTP requests of SshConnection against a real sshd, checked on the server's own file system.

#include "platform/ssh/SshConnection.h"

#include "SshTestServer.h"
#include "SshTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

using namespace SshTestSupport;

namespace {

// The same size and seed always give the same bytes. Whole words come first, then the tail: 7
// bytes are one word at offset 0 and three single bytes at offsets 4 to 6.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i + 4 <= size; i += 4) {
        const quint32 word = generator.generate();
        // Copied rather than written through a quint32 pointer, which would need the buffer to be
        // aligned for it.
        std::memcpy(data.data() + i, &word, 4);
    }
    for (qsizetype i = size - size % 4; i < size; ++i) {
        data[i] = char(generator.generate());
    }
    return data;
}

// A short write counts as a failure. Truncating matters where a test rewrites a longer file under
// the same name.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// The marker keeps a file that cannot be opened apart from an empty one, which several tests
// expect.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// While it lives, no file of this process may grow past `bytes`: a write beyond fails with
// EFBIG, as on a full disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignored before the limit is lowered: SIGXFSZ ends the process by default, and with it
        // ignored the write fails with an error that can be tested.
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the current values so that only the soft limit changes. With the hard limit
        // left alone, an unprivileged process may raise the soft one again.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        // Remembered for the test to check: without the limit the download would simply succeed.
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the old limit comes back first, and only then may the
    // signal act again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    // A copy would restore the process-wide limit and signal handler a second time, at the wrong
    // moment.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
    bool m_set = false;
};

// The server's process that has `path` open, or 0: the one serving our download (the fixture's
// sftp runs inside the session's own sshd process). Other tests share the server, so the process
// is picked by the file it reads, nothing broader.
pid_t serverProcessReading(const QString& path)
{
    // The links under /proc name the resolved file, so a path that passes through a symbolic link
    // has to be resolved before comparing.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString proc = procs.next();
        QFile comm(proc + QStringLiteral("/comm"));
        // Entries of /proc that are not processes have no such file, and a process may end between
        // the listing and this line. Both are passed over.
        if (!comm.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The kernel ends the name with a newline, which would make the comparisons below fail.
        const QByteArray name = comm.readAll().trimmed();
        if (name != "sshd" && name != "sftp-server") {
            continue;
        }
        QDirIterator fds(proc + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (fds.hasNext()) {
            // Each entry of the fd folder is a link to what that descriptor has open.
            if (QFileInfo(fds.next()).symLinkTarget() == wanted) {
                // The folder's own name is the process id: "/proc/1234" gives 1234.
                return static_cast<pid_t>(QFileInfo(proc).fileName().toInt());
            }
        }
    }
    // Callers must check for 0 before sending a signal, since kill() with 0 addresses the caller's
    // whole process group.
    return 0;
}

} // namespace

// Each test puts files below m_localBase, sends requests for the same files under m_remoteBase
// over a connection of its own, and checks the future and then the disk. init() and cleanup()
// enclose every row and demand that no worker, thread or descriptor outlives it, so a test has to
// let go of whatever it opens.
class TestSftp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listingIsCompleteWithLongNames();
    void readLinkGivesTheTargetAsWritten_data();
    void readLinkGivesTheTargetAsWritten();
    void folderAndFileRequests_data();
    void folderAndFileRequests();
    void uploadLeavesExactlyTheNewContent_data();
    void uploadLeavesExactlyTheNewContent();
    void uploadOfUnreadableLocalFileFails();
    void downloadReturnsTheWholeFile_data();
    void downloadReturnsTheWholeFile();
    void downloadFailures_data();
    void downloadFailures();
    void cancelledTransferKeepsTheConnection_data();
    void cancelledTransferKeepsTheConnection();
    void abortDuringDownloadLeavesNothingBehind();
    void uploadKeepsTheReplacedFilesPermissions();
    void uploadIntoAFolderClosedToNewFiles();
    void downloadToFileWritesExactlyTheFile_data();
    void downloadToFileWritesExactlyTheFile();
    void downloadToFileFailuresLeaveNothing_data();
    void downloadToFileFailuresLeaveNothing();
    void downloadToFileFailingMidWayLeavesNothing_data();
    void downloadToFileFailingMidWayLeavesNothing();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    // Path as the server sees it (relative to the user's home) and as we see it locally.
    QString remote(const QString& name) const { return m_remoteBase + QLatin1Char('/') + name; }
    // The counterpart of remote(): the same name in the same folder, seen through this machine's
    // file system.
    QString local(const QString& name) const { return m_localBase + QLatin1Char('/') + name; }
    bool prepare(const QString& name, const QByteArray& content);
    // The entries of a folder, hidden ones included (an upload's temporary names are hidden).
    static QStringList entriesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    // A new connection for every caller, with a prompt that accepts the server's key. All of them
    // share one known-hosts file.
    std::unique_ptr<SshConnection> connection() const
    {
        return std::make_unique<SshConnection>(paramsFor(server(), m_knownHosts, acceptingPrompt()));
    }

    QTemporaryDir m_dir;
    QString m_knownHosts;
    QString m_remoteBase;
    QString m_localBase;
    // Taken by init() and compared by cleanup(), to show that a test gave back what it used.
    int m_baseThreads = 0;
    int m_baseDescriptors = 0;
};

void TestSftp::initTestCase()
{
    if (!server().isUsable()) {
        QSKIP(qPrintable(server().problem()));
    }
    // A server that can be reached is not enough: the tests write and read its files directly,
    // without SFTP.
    if (!server().canInspect()) {
        QSKIP("these tests check the server's files directly: they need the local fixture");
    }
    QVERIFY(m_dir.isValid());
    m_knownHosts = m_dir.filePath(QStringLiteral("known_hosts"));
    // The browser's own path style: "./" joined with "/" and a name.
    const QString folder = QStringLiteral("sftp-test-%1").arg(QCoreApplication::applicationPid());
    // Both bases name one folder. For process 1234 the server is asked for ".//sftp-test-1234",
    // which is "sftp-test-1234" in the user's home on disk. The process id keeps runs at the same
    // time apart.
    m_remoteBase = QStringLiteral(".//") + folder;
    m_localBase = SshTestServer::homeOf(server().user()) + QLatin1Char('/') + folder;
    // Process ids are reused, so a folder of this name may remain from a run that was broken off.
    QDir(m_localBase).removeRecursively();
    QVERIFY(QDir().mkpath(m_localBase));
    // The folder was made by this process, but it is the server's login user who has to write in
    // it.
    QVERIFY(SshTestServer::giveTo(m_localBase, server().user()));
}

void TestSftp::init()
{
    // Workers of the previous test must be gone before counting. One that was still ending would
    // raise the baseline, and cleanup() would then wait for a count that never comes back.
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    m_baseThreads = threadCount();
    m_baseDescriptors = openDescriptorCount();
}

// Threads and descriptors are released in the background after a connection closes, so each count
// is given time to return. It must match exactly: a single leaked descriptor fails the test.
void TestSftp::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptorCount(), m_baseDescriptors, 15000);
}

void TestSftp::cleanupTestCase()
{
    // After a skip the path is still empty, and a QDir of an empty path is the current directory,
    // which must not be deleted.
    if (!m_localBase.isEmpty()) {
        QDir(m_localBase).removeRecursively();
    }
}

// Makes missing parent folders too, as in "closed/open-file", and hands over the whole base rather
// than the one file, so that those parents belong to the server's user as well.
bool TestSftp::prepare(const QString& name, const QByteArray& content)
{
    const QString path = local(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFile(path, content) && SshTestServer::giveTo(m_localBase, server().user());
}

// With 1500 files the listing takes many replies, so a batch that is lost or repeated shows up in
// the count or in the check for duplicates.
void TestSftp::listingIsCompleteWithLongNames()
{
    // More entries than one reply of the server carries (OpenSSH sends 100 at a time).
    const QString folder = local(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub folder")));
    for (int i = 0; i < 1500; ++i) {
        QVERIFY(writeFile(folder + QStringLiteral("/file-%1.txt").arg(i), "x"));
    }
    // Letters outside ASCII check that names are decoded as UTF-8 on the way back.
    QVERIFY(writeFile(folder + QStringLiteral("/ñandú €.txt"), "y"));
    QVERIFY(QFile::link(QStringLiteral("sub folder"), folder + QStringLiteral("/link")));
    // Repeated here because the entries above were made after the base was handed over.
    QVERIFY(SshTestServer::giveTo(m_localBase, server().user()));

    auto ssh = connection();
    const QFuture<SftpEntryList> listing = ssh->listDirectory(remote(QStringLiteral("many")));
    QVERIFY(finishes(listing));
    QCOMPARE(failureText(listing), QString());
    ssh->close();

    QHash<QString, QString> longNames;
    for (const SftpEntry& entry : listing.result()) {
        // A repeated name would silently replace the earlier one in the hash and hide the fault
        // from the count, so it is caught before inserting.
        QVERIFY2(!longNames.contains(entry.name), qPrintable(entry.name));
        longNames.insert(entry.name, entry.longName);
    }
    QCOMPARE(longNames.size(), 1500 + 3 + 2); // files, folder, link, odd name, "." and ".."
    const struct {
        const char* name;
        char type;
    } expected[] = {
        {".", 'd'},           {"..", 'd'},  {"sub folder", 'd'}, {"file-0.txt", '-'}, {"file-1499.txt", '-'},
        {"ñandú €.txt", '-'}, {"link", 'l'}};
    for (const auto& e : expected) {
        const QString name = QString::fromUtf8(e.name);
        QVERIFY2(longNames.contains(name), e.name);
        const QString longName = longNames.value(name);
        // The first character of the long form is the type, as in ls -l. The link has to show as
        // "l", not as the folder it points to.
        QVERIFY2(longName.startsWith(QLatin1Char(e.type)), qPrintable(longName));
        QVERIFY2(longName.contains(server().user()), qPrintable(longName)); // ls -l style: owner column
        // The line must end with the plain name, blanks and accents included, and for the link
        // without an arrow and target after it.
        QVERIFY2(longName.endsWith(name), qPrintable(longName));
    }
}

void TestSftp::readLinkGivesTheTargetAsWritten_data()
{
    QTest::addColumn<QString>("target"); // empty: no link at all
    QTest::addColumn<QString>("failure");
    QTest::newRow("absolute") << "/var/www"
                              << "";
    QTest::newRow("relative") << "../x"
                              << "";
    QTest::newRow("to a file") << "plain.txt"
                               << "";
    QTest::newRow("no such link") << ""
                                  << "No se pudo leer el enlace";
}

void TestSftp::readLinkGivesTheTargetAsWritten()
{
    QFETCH(QString, target);
    QFETCH(QString, failure);
    // Gives every row its own link: "to a file" becomes "link-to-a-file".
    const QString name =
        QStringLiteral("link-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    // Making a link fails if the name is taken.
    QFile::remove(local(name));
    if (!target.isEmpty()) {
        QVERIFY(QFile::link(target, local(name))); // targets need not exist
    }
    auto ssh = connection();
    const QFuture<QString> link = ssh->readLink(remote(name));
    QVERIFY(finishes(link));
    ssh->close();
    if (failure.isEmpty()) {
        QCOMPARE(failureText(link), QString());
        // The target is compared as text: "../x" must come back as it is, neither resolved nor
        // made absolute.
        QCOMPARE(link.result(), target);
    } else {
        const QString text = failureText(link);
        // The failure names the path exactly as it was asked for, followed by a colon and the
        // reason. Only the reason is left open.
        QVERIFY2(text.startsWith(failure + QLatin1Char(' ') + remote(name) + QStringLiteral(": ")), qPrintable(text));
    }
}

// The last column is "folder", "absent" or "file:" followed by the expected content, so a bare
// "file:" means an empty file. It is checked after failures as well, to show that a refused
// request changed nothing.
void TestSftp::folderAndFileRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure"); // start of the failure text; empty for success
    QTest::addColumn<QString>("after");   // what the server's file system shows afterwards

    QTest::newRow("mkdir new") << "mkdir"
                               << "new-folder"
                               << ""
                               << "folder";
    QTest::newRow("mkdir existing") << "mkdir"
                                    << "existing-folder"
                                    << "No se pudo crear la carpeta"
                                    << "folder";
    QTest::newRow("mkdir, parent missing") << "mkdir"
                                           << "missing/child"
                                           << "No se pudo crear la carpeta"
                                           << "absent";
    // Blanks at both ends belong to the name: trimming them would create another folder and leave
    // this one absent.
    QTest::newRow("mkdir, name with blanks") << "mkdir"
                                             << "  spaced  "
                                             << ""
                                             << "folder";
    QTest::newRow("create new") << "create"
                                << "new-file"
                                << ""
                                << "file:";
    // Creating a file that exists succeeds and must not empty it.
    QTest::newRow("create existing keeps content") << "create"
                                                   << "full-file"
                                                   << ""
                                                   << "file:old content";
    QTest::newRow("create, parent missing") << "create"
                                            << "missing/file"
                                            << "No se pudo crear el archivo"
                                            << "absent";
    QTest::newRow("remove file") << "remove"
                                 << "full-file"
                                 << ""
                                 << "absent";
    // Only the link may go. The test looks at its target separately for this row.
    QTest::newRow("remove link keeps target") << "remove"
                                              << "link-to-full"
                                              << ""
                                              << "absent";
    // The request removes files only, so even an empty folder is refused and stays.
    QTest::newRow("remove folder refused") << "remove"
                                           << "existing-folder"
                                           << "No se pudo eliminar"
                                           << "folder";
    QTest::newRow("remove missing") << "remove"
                                    << "nothing-here"
                                    << "No se pudo eliminar"
                                    << "absent";
}

void TestSftp::folderAndFileRequests()
{
    QFETCH(QString, request);
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QFETCH(QString, after);

    // A fresh little tree for every row.
    const QString base = QStringLiteral("requests");
    // Rows remove and create entries, so each one needs the tree built again.
    QDir(local(base)).removeRecursively();
    QVERIFY(QDir().mkpath(local(base + QStringLiteral("/existing-folder"))));
    QVERIFY(prepare(base + QStringLiteral("/full-file"), "old content"));
    QVERIFY(QFile::link(QStringLiteral("full-file"), local(base + QStringLiteral("/link-to-full"))));
    // prepare() has already handed the base over, but the link was made after that.
    QVERIFY(SshTestServer::giveTo(m_localBase, server().user()));

    const QString path = remote(base + QLatin1Char('/') + name);
    auto ssh = connection();
    QFuture<void> done;
    if (request == QLatin1String("mkdir")) {
        done = ssh->makeDirectory(path);
    } else if (request == QLatin1String("create")) {
        done = ssh->createFile(path);
    } else {
        done = ssh->removeFile(path);
    }
    QVERIFY(finishes(done));
    ssh->close();
    const QString text = failureText(done);
    if (failure.isEmpty()) {
        QCOMPARE(text, QString());
    } else {
        QVERIFY2(text.startsWith(failure + QLatin1Char(' ') + path + QStringLiteral(": ")), qPrintable(text));
        // The server's refusal must be told apart from local failures and cancellations, which
        // have kinds of their own.
        QCOMPARE(failureOf(done)->kind(), SshError::Kind::Sftp);
    }

    const QFileInfo info(local(base + QLatin1Char('/') + name));
    if (after == QLatin1String("folder")) {
        QVERIFY(info.isDir());
    } else if (after == QLatin1String("absent")) {
        // exists() follows links, so a link left behind with its target gone would pass as absent
        // without the second check.
        QVERIFY(!info.exists() && !info.isSymLink());
    } else {
        QVERIFY(info.isFile());
        // mid(5) drops "file:", so "file:old content" gives "old content".
        QCOMPARE(readFile(info.filePath()), after.mid(5).toUtf8());
    }
    if (name == QLatin1String("link-to-full")) {
        QCOMPARE(readFile(local(base + QStringLiteral("/full-file"))), QByteArray("old content"));
    }
}

void TestSftp::uploadLeavesExactlyTheNewContent_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("fromMemory");
    // Around the request sizes (32 KiB portable, 192 KiB towards OpenSSH) and well beyond them.
    const qsizetype sizes[] = {0, 1, 32 * 1024, 192 * 1024 - 1, 192 * 1024, 192 * 1024 + 1, 3 * 1024 * 1024 + 7};
    for (qsizetype size : sizes) {
        QTest::addRow("file, %lld bytes", qlonglong(size)) << size << false;
    }
    // The same content path without a local file: 1048579 bytes, which is no multiple of a request
    // size.
    QTest::newRow("memory, 1 MiB + 3") << qsizetype(1024 * 1024 + 3) << true;
}

void TestSftp::uploadLeavesExactlyTheNewContent()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, fromMemory);
    // The size is part of the seed, so rows do not share a content that one row could leave behind
    // for the next.
    const QByteArray content = randomBytes(size, quint32(size) + 11);
    const QString source = m_dir.filePath(QStringLiteral("upload-source"));
    QVERIFY(writeFile(source, content));
    // The remote file exists already and is longer: nothing of it may remain.
    QVERIFY(prepare(QStringLiteral("uploaded"), QByteArray(size + 100000, 'Z')));

    auto ssh = connection();
    QList<QPair<qint64, qint64>> progress;
    // The lambda runs on the test's own event loop while finishes() waits, so the list needs no
    // lock.
    connect(ssh.get(), &SshConnection::transferProgress, this, [&](qint64 done, qint64 total) {
        progress.append({done, total});
    });
    const QFuture<void> upload = fromMemory ? ssh->uploadData(content, remote(QStringLiteral("uploaded")))
                                            : ssh->uploadFile(source, remote(QStringLiteral("uploaded")));
    QVERIFY(finishes(upload, 60000));
    QCOMPARE(failureText(upload), QString());
    QVERIFY(finishes(ssh->close()));

    const QByteArray stored = readFile(local(QStringLiteral("uploaded")));
    // The sizes are compared first, because QCOMPARE prints both numbers. The contents go through
    // QVERIFY, as printing megabytes would help nobody.
    QCOMPARE(stored.size(), content.size());
    QVERIFY(stored == content);
    QVERIFY(!progress.isEmpty());
    // The last report must be complete, and an empty file reports too: 0 of 0.
    QCOMPARE(progress.last(), qMakePair(qint64(size), qint64(size)));
    for (qsizetype i = 1; i < progress.size(); ++i) {
        // Progress may repeat a value but never go back.
        QVERIFY(progress[i].first >= progress[i - 1].first);
    }
}

// A failure on the local side must stay local: it has its own kind, creates nothing on the server
// and leaves the connection usable.
void TestSftp::uploadOfUnreadableLocalFileFails()
{
    auto ssh = connection();
    const QString missing = m_dir.filePath(QStringLiteral("no-such-local-file"));
    const QFuture<void> upload = ssh->uploadFile(missing, remote(QStringLiteral("never")));
    QVERIFY(finishes(upload));
    QVERIFY(failureText(upload).startsWith(QStringLiteral("No se pudo leer el archivo local %1: ").arg(missing)));
    QCOMPARE(failureOf(upload)->kind(), SshError::Kind::LocalFile);
    // The connection is still good for the next request.
    const QFuture<SftpEntryList> listing = ssh->listDirectory(m_remoteBase);
    QVERIFY(finishes(listing));
    QCOMPARE(failureText(listing), QString());
    QVERIFY(finishes(ssh->close()));
    QVERIFY(!QFileInfo::exists(local(QStringLiteral("never"))));
}

void TestSftp::downloadReturnsTheWholeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("readRequest"); // bytes asked per read; 0: our default
    // Empty, around one read request (64 KiB), beyond all requests in flight (64 of them), large.
    const qsizetype sizes[] = {
        0, 1, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 64 * 64 * 1024 + 123, 20 * 1024 * 1024 + 5};
    for (qsizetype size : sizes) {
        QTest::addRow("%lld bytes", qlonglong(size)) << size << 0;
    }
    // OpenSSH answers at most 255 KiB per read: every reply to a 512 KiB request is short, and
    // the rest of each request has to be asked for again, out of order with the others.
    QTest::newRow("short replies") << qsizetype(9 * 1024 * 1024 + 77) << 512 * 1024;
}

void TestSftp::downloadReturnsTheWholeFile()
{
    QFETCH(qsizetype, size);
    QFETCH(int, readRequest);
    const QByteArray content = randomBytes(size, quint32(size) + 5);
    QVERIFY(prepare(QStringLiteral("to-download"), content));

    if (readRequest > 0) {
        // Set before the connection is made, and in the environment of the whole process, so it
        // has to be taken out again for the other rows.
        qputenv("SSHDESK_SFTP_READ_CHUNK", QByteArray::number(readRequest));
    }
    auto ssh = connection();
    QList<QPair<qint64, qint64>> progress;
    connect(ssh.get(), &SshConnection::transferProgress, this, [&](qint64 done, qint64 total) {
        progress.append({done, total});
    });
    const QFuture<QByteArray> download = ssh->download(remote(QStringLiteral("to-download")));
    QVERIFY(finishes(download, 60000));
    // Removed before the contents are checked: a failing check leaves the function at once and
    // would hand the setting on to the next row.
    qunsetenv("SSHDESK_SFTP_READ_CHUNK");
    QCOMPARE(failureText(download), QString());
    QVERIFY(finishes(ssh->close()));
    const QByteArray received = download.result();
    QCOMPARE(received.size(), content.size());
    QVERIFY(received == content);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qMakePair(qint64(size), qint64(size)));
}

// The two texts differ because a missing file already fails to open, while a folder can be opened
// and fails only when it is read.
void TestSftp::downloadFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing") << "not-there"
                             << "No se pudo abrir";
    QTest::newRow("a folder") << "a-folder"
                              << "No se pudo leer";
}

void TestSftp::downloadFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QVERIFY(QDir().mkpath(local(QStringLiteral("a-folder"))));
    QVERIFY(SshTestServer::giveTo(m_localBase, server().user()));
    auto ssh = connection();
    const QFuture<QByteArray> download = ssh->download(remote(name));
    QVERIFY(finishes(download));
    const QString text = failureText(download);
    QVERIFY2(text.startsWith(failure + QLatin1Char(' ') + remote(name) + QStringLiteral(": ")), qPrintable(text));
    QCOMPARE(failureOf(download)->kind(), SshError::Kind::Sftp);
    QVERIFY(finishes(ssh->close()));
}

// The rows with an existing target check that cancelling keeps the old file, the others that
// nothing appears. A plain download goes to memory and has no target on disk.
void TestSftp::cancelledTransferKeepsTheConnection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existing"); // the target has a file of its own before
    QTest::newRow("download") << "download" << false;
    QTest::newRow("download to a file") << "downloadToFile" << false;
    QTest::newRow("download onto a file") << "downloadToFile" << true;
    QTest::newRow("upload") << "upload" << false;
    QTest::newRow("upload onto a file") << "upload" << true;
}

void TestSftp::cancelledTransferKeepsTheConnection()
{
    QFETCH(QString, kind);
    QFETCH(bool, existing);
    // 96 MiB take long enough for the cancel to arrive while most of the data is still to come.
    const QByteArray content = randomBytes(96 * 1024 * 1024, 3);
    const QString source = m_dir.filePath(QStringLiteral("big-source"));
    QVERIFY(writeFile(source, content));
    QVERIFY(prepare(QStringLiteral("big"), content));
    // Where the cancelled transfer writes: a folder of its own, so that anything it leaves shows.
    const QString remoteTarget = remote(QStringLiteral("cancel-target/big-copy"));
    const QString remoteFolder = local(QStringLiteral("cancel-target"));
    QTemporaryDir localFolder;
    // The path on this machine in either direction: an upload's target is found through the
    // server's home, a download's in a temporary folder.
    const QString target = kind == QLatin1String("upload") ? remoteFolder + QStringLiteral("/big-copy")
                                                           : localFolder.filePath(QStringLiteral("big-copy"));
    QDir(remoteFolder).removeRecursively();
    QVERIFY(QDir().mkpath(remoteFolder));
    if (existing) {
        QVERIFY(writeFile(target, "old content"));
    }
    // Done last, after the folder and the old file were made, since an upload has to be able to
    // write in both.
    QVERIFY(SshTestServer::giveTo(m_localBase, server().user()));

    auto ssh = connection();
    // Cancel as soon as the first bytes have moved.
    connect(ssh.get(), &SshConnection::transferProgress, ssh.get(), [&](qint64 done, qint64) {
        // Waits for real progress, so the transfer is cancelled under way and not before it has
        // begun.
        if (done > 0) {
            ssh->cancelTransfers();
        }
    });
    QFuture<void> transfer;
    if (kind == QLatin1String("upload")) {
        transfer = ssh->uploadFile(source, remoteTarget);
    } else if (kind == QLatin1String("download")) {
        // The empty continuation drops the result, so that three kinds of future fit in one
        // variable. A failure skips it and passes through, and is read below.
        transfer = ssh->download(remote(QStringLiteral("big"))).then([](QByteArray) {});
    } else {
        transfer = ssh->downloadToFile(remote(QStringLiteral("big")), target).then([](qint64) {});
    }
    QVERIFY(finishes(transfer, 60000));
    QCOMPARE(failureText(transfer), QStringLiteral("Transferencia cancelada"));
    QCOMPARE(failureOf(transfer)->kind(), SshError::Kind::Cancelled);
    // Nothing half-written is left, under the final name or any other: a file that was there
    // before is as it was.
    const QString folder = QFileInfo(target).absolutePath();
    if (kind != QLatin1String("download")) {
        // Hidden entries are listed as well, so a partial file under a temporary name would be
        // found.
        QCOMPARE(entriesOf(folder), existing ? QStringList{QStringLiteral("big-copy")} : QStringList());
        if (existing) {
            QCOMPARE(readFile(target), QByteArray("old content"));
        }
    }
    // Same connection, next request: works.
    const QFuture<SftpEntryList> listing = ssh->listDirectory(m_remoteBase);
    QVERIFY(finishes(listing));
    QCOMPARE(failureText(listing), QString());
    QVERIFY(finishes(ssh->close()));
}

// Unlike cancelTransfers(), abort() gives up the whole connection. The text differs while the kind
// is the same, and the server's process for it has to end too.
void TestSftp::abortDuringDownloadLeavesNothingBehind()
{
    QVERIFY(prepare(QStringLiteral("big"), randomBytes(96 * 1024 * 1024, 4)));
    // Counted once the number has settled, so connections of earlier tests that are still closing
    // do not raise it.
    const int serverBefore = server().settledConnectionProcessCount();
    auto ssh = connection();
    bool aborted = false;
    connect(ssh.get(), &SshConnection::transferProgress, ssh.get(), [&](qint64 done, qint64) {
        // abort() is called once, though more progress may be reported before the download ends.
        if (done > 0 && !aborted) {
            aborted = true;
            ssh->abort();
        }
    });
    const QFuture<QByteArray> download = ssh->download(remote(QStringLiteral("big")));
    QVERIFY(finishes(download, 60000));
    QVERIFY(aborted);
    QCOMPARE(failureText(download), QStringLiteral("Operación cancelada"));
    QCOMPARE(failureOf(download)->kind(), SshError::Kind::Cancelled);
    ssh.reset();
    // At most the earlier count, not exactly it: other users of the server may leave in the
    // meantime.
    QTRY_VERIFY_WITH_TIMEOUT(server().connectionProcessCount() <= serverBefore, 20000);
    // cleanup() checks threads and descriptors.
}

void TestSftp::uploadKeepsTheReplacedFilesPermissions()
{
    // The upload writes a new file and gives it the old one's name: the old mode goes with it.
    QVERIFY(prepare(QStringLiteral("script.sh"), "old"));
    QVERIFY(QFile::setPermissions(local(QStringLiteral("script.sh")), QFile::ReadOwner | QFile::WriteOwner |
                                                                          QFile::ExeOwner | QFile::ReadGroup |
                                                                          QFile::ExeGroup));
    const QString source = m_dir.filePath(QStringLiteral("script-source"));
    QVERIFY(writeFile(source, "#!/bin/sh\necho new\n"));
    auto ssh = connection();
    const QFuture<void> upload = ssh->uploadFile(source, remote(QStringLiteral("script.sh")));
    QVERIFY(finishes(upload));
    QCOMPARE(failureText(upload), QString());
    QVERIFY(finishes(ssh->close()));
    QCOMPARE(readFile(local(QStringLiteral("script.sh"))), QByteArray("#!/bin/sh\necho new\n"));
    // Owner, group and others (the "user" bits describe whoever runs this test).
    const QFile::Permissions classes(0x7077);
    QCOMPARE(QFileInfo(local(QStringLiteral("script.sh"))).permissions() & classes,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::ExeGroup));
}

void TestSftp::uploadIntoAFolderClosedToNewFiles()
{
    // No new file can be made in the folder, but the existing one may be rewritten: the upload
    // writes it in place. A new name in the same folder is refused with the target's own path.
    const QString folder = local(QStringLiteral("closed"));
    QDir(folder).removeRecursively();
    QVERIFY(prepare(QStringLiteral("closed/open-file"), QByteArray(5000, 'o')));
    // Read and enter only: names in the folder can no longer be added or replaced, while the file
    // in it keeps its own write permission.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString source = m_dir.filePath(QStringLiteral("closed-source"));
    QVERIFY(writeFile(source, "fresh"));
    auto ssh = connection();
    // Both uploads are asked for on one connection before either is waited for. failureText()
    // below waits for its own future.
    const QFuture<void> inPlace = ssh->uploadFile(source, remote(QStringLiteral("closed/open-file")));
    const QFuture<void> refused = ssh->uploadFile(source, remote(QStringLiteral("closed/new-file")));
    QVERIFY(finishes(refused));
    QVERIFY(finishes(ssh->close()));
    // Given back before the first check that can fail on the result: the folder's contents could
    // not be deleted otherwise.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(failureText(inPlace), QString());
    QCOMPARE(readFile(folder + QStringLiteral("/open-file")), QByteArray("fresh"));
    const QString text = failureText(refused);
    QVERIFY2(text.startsWith(QStringLiteral("No se pudo abrir para escribir ") +
                             remote(QStringLiteral("closed/new-file")) + QStringLiteral(": ")),
             qPrintable(text));
    // Neither the refused name nor a temporary one may be left in the folder.
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("open-file")});
}

void TestSftp::downloadToFileWritesExactlyTheFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("readRequest"); // bytes asked per read; 0: our default
    QTest::addColumn<bool>("existing");   // a longer local file is there before
    const qsizetype sizes[] = {0, 1, 64 * 1024 + 1, 64 * 64 * 1024 + 123, 20 * 1024 * 1024 + 5};
    for (qsizetype size : sizes) {
        QTest::addRow("%lld bytes", qlonglong(size)) << size << 0 << false;
    }
    // The old file is 300000 bytes long, so 200000 of them would remain if the download only wrote
    // over its start.
    QTest::newRow("onto a longer file") << qsizetype(100000) << 0 << true;
    // Short replies: the re-asked tails arrive after later chunks and land at their own offsets.
    QTest::newRow("short replies") << qsizetype(9 * 1024 * 1024 + 77) << 512 * 1024 << false;
}

void TestSftp::downloadToFileWritesExactlyTheFile()
{
    QFETCH(qsizetype, size);
    QFETCH(int, readRequest);
    QFETCH(bool, existing);
    const QByteArray content = randomBytes(size, quint32(size) + 17);
    QVERIFY(prepare(QStringLiteral("to-file"), content));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("to-file"));
    if (existing) {
        QVERIFY(writeFile(target, QByteArray(size * 3, 'Z')));
    }
    if (readRequest > 0) {
        qputenv("SSHDESK_SFTP_READ_CHUNK", QByteArray::number(readRequest));
    }
    auto ssh = connection();
    QList<QPair<qint64, qint64>> progress;
    connect(ssh.get(), &SshConnection::transferProgress, this, [&](qint64 done, qint64 total) {
        progress.append({done, total});
    });
    const QFuture<qint64> download = ssh->downloadToFile(remote(QStringLiteral("to-file")), target);
    QVERIFY(finishes(download, 60000));
    qunsetenv("SSHDESK_SFTP_READ_CHUNK");
    QCOMPARE(failureText(download), QString());
    QVERIFY(finishes(ssh->close()));
    // The future carries the number of bytes written, which must be the size of the whole file.
    QCOMPARE(download.result(), qint64(size));
    const QByteArray written = readFile(target);
    QCOMPARE(written.size(), content.size());
    QVERIFY(written == content);
    // The download must end up under the asked name alone, with no temporary file beside it.
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("to-file")});
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qMakePair(qint64(size), qint64(size)));
}

// remote() can be used in these rows because initTestCase() has set the base before any data
// function runs.
void TestSftp::downloadToFileFailuresLeaveNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("localFolderMissing");
    QTest::newRow("missing") << "not-there"
                             << "No se pudo abrir " + remote(QStringLiteral("not-there")) + ": " << false;
    QTest::newRow("a folder") << "a-folder"
                              << "No se pudo leer " + remote(QStringLiteral("a-folder")) + ": " << false;
    // The remote file exists here, so it is the local side alone that makes this row fail.
    QTest::newRow("local folder missing") << "small"
                                          << "No se pudo escribir el archivo local " << true;
}

void TestSftp::downloadToFileFailuresLeaveNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QFETCH(bool, localFolderMissing);
    QVERIFY(QDir().mkpath(local(QStringLiteral("a-folder"))));
    QVERIFY(prepare(QStringLiteral("small"), "small content"));
    QTemporaryDir folder;
    // A file of the same name is there before and must stay as it is.
    const QString target =
        localFolderMissing ? folder.filePath(QStringLiteral("no/such/folder/") + name) : folder.filePath(name);
    if (!localFolderMissing) {
        QVERIFY(writeFile(target, "keep me"));
    }
    auto ssh = connection();
    const QFuture<qint64> download = ssh->downloadToFile(remote(name), target);
    QVERIFY(finishes(download));
    const QString text = failureText(download);
    QVERIFY2(text.startsWith(failure), qPrintable(text));
    // The kind tells which side failed: the local folder or the server.
    QCOMPARE(failureOf(download)->kind(), localFolderMissing ? SshError::Kind::LocalFile : SshError::Kind::Sftp);
    QVERIFY(finishes(ssh->close()));
    // In the row without a local folder the list must be empty, so the download may not create the
    // missing folders on its own.
    QCOMPARE(entriesOf(folder.path()), localFolderMissing ? QStringList() : QStringList{name});
    if (!localFolderMissing) {
        QCOMPARE(readFile(target), QByteArray("keep me"));
    }
}

// The server row sets no kind, since the end of its process may be noticed in more than one way.
// The test only demands that it is not taken for a cancellation.
void TestSftp::downloadToFileFailingMidWayLeavesNothing_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("kind"); // of the failure; -1: whatever the connection makes of it
    QTest::newRow("local disk refuses more") << "local" << int(SshError::Kind::LocalFile);
    QTest::newRow("server's process ends") << "server" << -1;
}

void TestSftp::downloadToFileFailingMidWayLeavesNothing()
{
    QFETCH(QString, cause);
    QFETCH(int, kind);
    const qsizetype size = 96 * 1024 * 1024;
    QVERIFY(prepare(QStringLiteral("mid-way"), randomBytes(size, 11)));
    QTemporaryDir folder;
    // A file of the same name is there before and must stay as it is.
    const QString target = folder.filePath(QStringLiteral("mid-way"));
    QVERIFY(writeFile(target, "keep me"));

    auto ssh = connection();
    qint64 reached = 0;
    bool killed = false;
    connect(ssh.get(), &SshConnection::transferProgress, this, [&](qint64 done, qint64) {
        reached = std::max(reached, done);
        if (cause == QLatin1String("server") && done > 0 && !killed) {
            // The process is looked for only while the download runs, as it has the file open just
            // then. A result of 0 skips the signal, and the next progress report tries again.
            if (const pid_t pid = serverProcessReading(local(QStringLiteral("mid-way")))) {
                killed = ::kill(pid, SIGKILL) == 0;
            }
        }
    });
    std::unique_ptr<FileSizeLimit> limit;
    if (cause == QLatin1String("local")) {
        // A third of the 96 MiB, so the local write fails with data already on disk and more
        // replies on their way.
        limit = std::make_unique<FileSizeLimit>(32 * 1024 * 1024);
        QVERIFY(limit->isSet());
    }
    const QFuture<qint64> download = ssh->downloadToFile(remote(QStringLiteral("mid-way")), target);
    QVERIFY(finishes(download, 60000));
    // The limit holds for the whole process, so it is lifted as soon as the download has ended and
    // before anything else might write.
    limit.reset();
    if (cause == QLatin1String("server")) {
        // Without this check, a download that failed for another reason could pass as the one
        // meant here.
        QVERIFY2(killed, "the server's process was not found while the download ran");
    }
    const QString text = failureText(download);
    QVERIFY2(!text.isEmpty(), "the download was reported as done");
    if (kind >= 0) {
        QCOMPARE(int(failureOf(download)->kind()), kind);
        QVERIFY2(
            text.startsWith(QStringLiteral("No se pudo escribir el archivo local ") + target + QStringLiteral(": ")),
            qPrintable(text));
        // The same connection goes on working: the replies still in flight were taken off it.
        const QFuture<SftpEntryList> listing = ssh->listDirectory(m_remoteBase);
        QVERIFY(finishes(listing));
        QCOMPARE(failureText(listing), QString());
    } else {
        // Nobody asked for a stop, so a lost server must not be reported as one.
        QVERIFY(failureOf(download)->kind() != SshError::Kind::Cancelled);
    }
    // It broke off part of the way, not before the first byte nor after the last.
    QVERIFY(reached > 0 && reached < size);
    QVERIFY(finishes(ssh->close()));
    // The old file must still be there, alone and unchanged, although tens of megabytes may have
    // been written before the failure.
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("mid-way")});
    QCOMPARE(readFile(target), QByteArray("keep me"));
}

// A QCoreApplication is enough: it supplies the event loop that delivers progress and lets the
// futures finish.
QTEST_GUILESS_MAIN(TestSftp)
#include "tst_sftp.moc"
