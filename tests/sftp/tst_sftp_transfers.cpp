// The file browser's transfers on their own, without any widget, against a real sshd: upload,
// download into a chosen folder and the copy between servers, with their transfer lines and
// notices, checked on both sides' file systems. Stopping one half-way is tst_sftp_view's (it is
// the line's "Cancelar").

#include "platform/ssh/SshConnection.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"

#include "SftpTestFolder.h"
#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace SftpTestSupport;

namespace {

// Runs the transfers of a SftpBrowser session without a window and judges them by their notices,
// their progress lines and the bytes on both sides. A test usually writes its source through the
// local path of the server's folder, hands the files back to the server user, opens a session and
// waits with settle() until it is idle; then it starts the transfer and settles again before it
// looks at the results. The chooser and the notice recorder live in m_tree, which is reset before
// each test, so nothing set in one test reaches the next.
QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that cannot be read gives a text that is no hex digest, so it cannot match the hash
    // of a real file.
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray("<unreadable>");
}

QByteArray randomBytes(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    // Seeded with the size, so two calls for the same size give the same bytes.
    QRandomGenerator generator{quint32(size)};
    // Fills the whole 32-bit words; the loop below adds the last 0 to 3 bytes. For 41947361 bytes
    // that is 10486840 words and one single byte.
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    for (qint64 i = size - size % 4; i < size; ++i)
        data[i] = char(generator.generate());
    return data;
}

} // namespace

class TestSftpTransfers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void localNames_data();
    void localNames();
    void uploadReplacesALongerFile();
    void uploadWithoutAChoice();
    void download_data();
    void download();
    void downloadOntoAnExistingName_data();
    void downloadOntoAnExistingName();
    void transfer_data();
    void transfer();
    void transferFromAMissingSource();
    void transferStreamsAFileOfAnySize();
    void transferOfASourceThatChanges_data();
    void transferOfASourceThatChanges();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    // See SftpTestFolder::browser; requests to leave are counted in m_exits.
    std::unique_ptr<SftpBrowser> browser(const QString& user = {}, const QString& password = {}, qint64 port = 0)
    {
        return m_tree.browser(m_exits, user, password, port);
    }
    QString base() const { return m_tree.base(); }
    QString local(const QString& name) const { return m_tree.local(name); }
    bool handBack() const { return m_tree.handBack(); }

    // Declared before the two references below, which are bound to its members and need it to
    // exist already.
    SftpTestFolder m_tree{QStringLiteral("sftpt")};
    NoticeRecorder& m_notices = m_tree.notices;
    std::shared_ptr<ScriptedChooser>& m_chooser = m_tree.chooser;
    int m_exits = 0;
};

void TestSftpTransfers::initTestCase()
{
    // A server that cannot be used skips the tests, while a failed preparation on a usable one
    // counts as a failure.
    if (const QString reason = m_tree.unusableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString problem = m_tree.prepare();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSftpTransfers::init()
{
    m_tree.reset();
    m_exits = 0;
}

void TestSftpTransfers::cleanupTestCase()
{
    QVERIFY2(m_tree.cleanUp(), "connections still open after the tests");
}

// The local name is what follows the last slash, or the whole text without one. An empty rest, "."
// and ".." are refused because they name no file in the chosen folder; "..." is an ordinary name
// and is kept.
void TestSftpTransfers::localNames_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("name"); // empty: refused
    QTest::newRow("plain") << ".//docs/a.txt"
                           << "a.txt";
    QTest::newRow("no folder") << "a.txt"
                               << "a.txt";
    QTest::newRow("trailing slash") << ".//docs/" << QString();
    QTest::newRow("dot") << ".//docs/." << QString();
    QTest::newRow("dot dot") << ".//docs/.." << QString();
    QTest::newRow("dots in name") << "/x/..."
                                  << "...";
}

void TestSftpTransfers::localNames()
{
    QFETCH(QString, remote);
    QFETCH(QString, name);
    QCOMPARE(SftpTransfers::safeLocalName(remote), name);
}

void TestSftpTransfers::uploadReplacesALongerFile()
{
    // The old file has 300000 bytes and the new one 19, so an upload that wrote over it without
    // shortening it would leave a long tail of "o".
    QVERIFY(writeFile(local(QStringLiteral("up.bin")), QByteArray(300000, 'o')));
    QVERIFY(handBack());
    const QString source = m_tree.scratch(QStringLiteral("up.bin"));
    const QByteArray fresh("exactly these bytes");
    QVERIFY(writeFile(source, fresh));
    m_chooser->file = source;

    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    // Watches the transfers before the upload starts, or the start of the line would be missed.
    TransferLines lines(session->transfers());
    session->transfers()->selectAndUploadFile(session->folder());
    // The line is there as soon as the call returns, before the event loop has run.
    QCOMPARE(lines.running.size(), 1);
    QCOMPARE(lines.started, QStringList{QStringLiteral("Subiendo up.bin")});
    QVERIFY(settle(*session));
    // Waited for, because the line may go a moment after the session has become idle.
    QTRY_COMPARE(lines.running.size(), 0);
    QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("Archivo subido con éxito")});
    QCOMPARE(readFile(local(QStringLiteral("up.bin"))), fresh);
    QVERIFY(namesOf(session->files()).contains(QStringLiteral("up.bin"))); // refreshed

    // The second upload is given a file that does not exist: it must end in an error notice and
    // may not leave its line behind.
    m_chooser->file = m_tree.scratch(QStringLiteral("missing.bin"));
    session->transfers()->selectAndUploadFile(base());
    QVERIFY(settle(*session));
    QVERIFY(m_notices.texts().last().startsWith(QStringLiteral("Error al subir el archivo: ")));
    QTRY_COMPARE(lines.running.size(), 0);
}

void TestSftpTransfers::uploadWithoutAChoice()
{
    auto session = browser();
    QVERIFY(settle(*session));
    // No file was set in the chooser, which stands for a dialog the user closed without choosing.
    session->transfers()->selectAndUploadFile(base());
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("No se seleccionó ningún archivo")});
}

void TestSftpTransfers::download_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("chooseFolder");
    // Compared as the beginning of the notice, so an error row can leave out the reason that
    // follows the colon.
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("written"); // local name, empty: nothing written
    QTest::addColumn<qint64>("size");     // of a file of random bytes made for the row; 0: a prepared one
    QTest::newRow("file") << "/docs/inside.txt" << true << "Archivo descargado"
                          << "inside.txt" << qint64(0);
    // Many read requests in flight, answered and written at their own offsets.
    QTest::newRow("large file") << "/large.bin" << true << "Archivo descargado"
                                << "large.bin" << qint64(40 * 1024 * 1024 + 4321);
    QTest::newRow("chooser cancelled") << "/beta.txt" << false << "No se seleccionó ningún directorio" << QString()
                                       << qint64(0);
    QTest::newRow("missing") << "/nothing.txt" << true << "Error al descargar archivo: " << QString() << qint64(0);
}

void TestSftpTransfers::download()
{
    QFETCH(QString, remote);
    QFETCH(bool, chooseFolder);
    QFETCH(QString, notice);
    QFETCH(QString, written);
    QFETCH(qint64, size);
    if (size > 0) {
        // mid(1) drops the leading slash of the remote path, so "/large.bin" becomes "large.bin"
        // in the folder's local path.
        QVERIFY(writeFile(local(remote.mid(1)), randomBytes(size)));
        QVERIFY(handBack());
    }
    QTemporaryDir target;
    // Without a folder the chooser answers as if it had been cancelled.
    if (chooseFolder)
        m_chooser->folder = target.path();
    m_chooser->folderQuestions = 0;
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    session->transfers()->downloadFileFromServer(base() + remote);
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.notices.size(), 1);
    QVERIFY2(m_notices.notices[0].second.startsWith(notice), qPrintable(m_notices.notices[0].second));
    if (written.isEmpty()) {
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    } else {
        // Hidden entries are listed too, so a temporary file left next to the result fails the
        // comparison.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{written});
        // The sizes are compared first: a download that was cut short then fails with two lengths
        // rather than two unlike hashes.
        QCOMPARE(QFileInfo(target.filePath(written)).size(), QFileInfo(local(remote.mid(1))).size());
        QCOMPARE(sha256Of(target.filePath(written)), sha256Of(local(remote.mid(1))));
    }
    // Only the file made for this row goes; the prepared ones are left for other tests.
    if (size > 0)
        QVERIFY(QFile::remove(local(remote.mid(1))));
    // The folder is asked for only once the file has been read.
    QCOMPARE(m_chooser->folderQuestions, notice.startsWith(QStringLiteral("Error")) ? 0 : 1);
    // The file was read into a scratch file, moved or removed afterwards: none is left.
    QCOMPARE(
        QDir(SftpTransfers::downloadScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestSftpTransfers::downloadOntoAnExistingName_data()
{
    using Answer = FileChooser::ExistingFile;
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QStringList>("present"); // names in the chosen folder beforehand, each holding "old"
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("written"); // where the downloaded bytes end up; empty: nowhere
    QTest::addColumn<QString>("notice");  // empty: none
    QTest::newRow("replace") << "/docs/inside.txt" << QStringList{"inside.txt"} << Answer::Replace << "inside.txt"
                             << "Archivo descargado";
    // The number goes before the extension and the first free one is taken: "inside.txt" gives
    // "inside (1).txt", or "inside (2).txt" when that exists as well. A name without an extension
    // gets it at the end, as in "README (1)".
    QTest::newRow("keep both") << "/docs/inside.txt" << QStringList{"inside.txt"} << Answer::KeepBoth
                               << "inside (1).txt"
                               << "Archivo descargado";
    QTest::newRow("keep both, first number taken")
        << "/docs/inside.txt" << QStringList{"inside.txt", "inside (1).txt"} << Answer::KeepBoth << "inside (2).txt"
        << "Archivo descargado";
    QTest::newRow("keep both, no extension") << "/README" << QStringList{"README"} << Answer::KeepBoth << "README (1)"
                                             << "Archivo descargado";
    QTest::newRow("cancel") << "/docs/inside.txt" << QStringList{"inside.txt"} << Answer::Cancel << QString()
                            << QString();
}

// The chosen folder holds the name already: the user is asked, and the old file is replaced only
// when they say so.
void TestSftpTransfers::downloadOntoAnExistingName()
{
    QFETCH(QString, remote);
    QFETCH(QStringList, present);
    QFETCH(FileChooser::ExistingFile, answer);
    QFETCH(QString, written);
    QFETCH(QString, notice);
    QTemporaryDir target;
    for (const QString& name : present)
        QVERIFY(writeFile(target.filePath(name), "old"));
    m_chooser->folder = target.path();
    m_chooser->existing = answer;
    m_chooser->existingQuestions.clear();
    auto session = browser();
    QVERIFY(settle(*session));
    session->transfers()->downloadFileFromServer(base() + remote);
    QVERIFY(settle(*session));
    // One question only, about the file's own name. That "inside (1).txt" is taken too is settled
    // without asking again.
    QCOMPARE(m_chooser->existingQuestions, QStringList{present.first()});
    QCOMPARE(m_notices.texts(), notice.isEmpty() ? QStringList() : QStringList{notice});
    // Replacing and cancelling leave the list of names as it was, while keeping both adds one: two
    // names beforehand become three.
    QStringList expected = present;
    if (!written.isEmpty() && !expected.contains(written))
        expected << written;
    QStringList names = QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    // An old file still holds "old" unless it is the very one that was to be replaced.
    for (const QString& name : present)
        QCOMPARE(readFile(target.filePath(name)), name == written ? readFile(local(remote.mid(1))) : "old");
    if (!written.isEmpty())
        QCOMPARE(readFile(target.filePath(written)), readFile(local(remote.mid(1))));
    QCOMPARE(
        QDir(SftpTransfers::downloadScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestSftpTransfers::transfer_data()
{
    QTest::addColumn<bool>("secondUser");
    QTest::newRow("same host and user") << false;
    QTest::newRow("another user") << true;
}

// The destination is the same server, reached as the same user or as a second one, so the copy can
// be read in that user's home.
void TestSftpTransfers::transfer()
{
    QFETCH(bool, secondUser);
    const QString destUser = secondUser ? server().user2() : server().user();
    const QString destFolder = SshTestServer::homeOf(destUser) + QStringLiteral("/quelvarDownload");
    const QString copy = destFolder + QStringLiteral("/payload.bin");
    // A copy left by the row before would hide a transfer that wrote nothing.
    QFile::remove(copy);
    QByteArray payload(1 << 20, Qt::Uninitialized);
    // Keeps the low byte of each product, starting 7, 138, 13. As 131 is odd, the 256 values all
    // occur before the pattern repeats.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 131 + 7);
    QVERIFY(writeFile(local(QStringLiteral("docs/payload.bin")), payload));
    QVERIFY(handBack());

    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    const QString password = secondUser ? server().password2() : server().password();
    TransferLines lines(session->transfers());
    // Twice: the second copy replaces the first, also when that one was longer.
    for (const QByteArray& content : {payload, QByteArray("short")}) {
        // The source is rewritten for each round, first with 1048576 bytes and then with 5.
        QVERIFY(writeFile(local(QStringLiteral("docs/payload.bin")), content));
        QVERIFY(handBack());
        m_notices.notices.clear();
        session->transfers()->transferFileBetweenServers(base() + QStringLiteral("/docs/payload.bin"), server().host(),
                                                         destUser, password, server().port());
        QCOMPARE(lines.running.size(), 1);
        QVERIFY(settle(*session));
        QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("Archivo transferido con éxito")});
        QCOMPARE(readFile(copy), content);
        // A transfer must not move the browser away from the folder it shows.
        QCOMPARE(session->currentPath(), base());
    }
    QCOMPARE(lines.running.size(), 0);
    // One line for each round, both starting in the reading phase.
    QCOMPARE(lines.started, QStringList(2, QStringLiteral("Transfiriendo payload.bin (lectura)")));
    QCOMPARE(readFile(local(QStringLiteral("docs/payload.bin"))), QByteArray("short")); // source untouched
    QVERIFY(QFile::remove(copy));
}

void TestSftpTransfers::transferFromAMissingSource()
{
    // The notice tells which side failed: a missing source is reported as a failed download from
    // the source server, a refused login at the destination as a failed upload to it.
    auto session = browser();
    QVERIFY(settle(*session));
    session->transfers()->transferFileBetweenServers(base() + QStringLiteral("/nothing.bin"), server().host(),
                                                     server().user(), server().password(), server().port());
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.notices.size(), 1);
    QVERIFY(
        m_notices.notices[0].second.startsWith(QStringLiteral("Error al descargar el archivo del servidor fuente: ")));

    // A destination that refuses the password: the file is read, the write is refused.
    m_notices.notices.clear();
    session->transfers()->transferFileBetweenServers(base() + QStringLiteral("/beta.txt"), server().host(),
                                                     server().user(), QStringLiteral("wrong"), server().port());
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.notices.size(), 1);
    QVERIFY(m_notices.notices[0].second.startsWith(QStringLiteral("Error al subir el archivo al servidor destino: ")));
}

// A source far larger than this machine's memory (sparse, so it costs no disk): its bytes reach the
// destination while it is being read, and a cancel there leaves nothing behind.
void TestSftpTransfers::transferStreamsAFileOfAnySize()
{
    const QString destFolder = SshTestServer::homeOf(server().user()) + QStringLiteral("/quelvarDownload");
    // The wildcards on both sides and the hidden files also catch a temporary name built around
    // "huge.bin".
    const auto copies = [&] {
        return QDir(destFolder).entryList(QStringList{QStringLiteral("*huge.bin*")}, QDir::Files | QDir::Hidden);
    };
    {
        // The inner block closes the file before it is handed to the server user.
        QFile huge(local(QStringLiteral("huge.bin")));
        // 1 TiB, set as a length without writing data. The shift needs the 64-bit type, as an int
        // has no bit 40.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 40));
    }
    QVERIFY(handBack());
    auto session = browser();
    QVERIFY(settle(*session));
    int id = 0;
    // Connected before the transfer starts, because its id comes with this signal and the cancel
    // below needs it.
    connect(session->transfers(), &SftpTransfers::transferStarted, this, [&id](int started) { id = started; });
    session->transfers()->transferFileBetweenServers(base() + QStringLiteral("/huge.bin"), server().host(),
                                                     server().user(), server().password(), server().port());
    // Over 64 MiB at the destination, while the source has 1 TiB, shows that writing does not wait
    // for the reading to end. The list is checked first because first() needs an entry.
    QTRY_VERIFY_WITH_TIMEOUT(!copies().isEmpty() && QFileInfo(destFolder + QLatin1Char('/') + copies().first()).size() >
                                                        (qint64(64) << 20),
                             120000);
    session->transfers()->cancelTransfer(id);
    QVERIFY(settle(*session));
    // A cancel is told as a failure of the reading side, with the cancellation as its reason.
    QCOMPARE(m_notices.texts(),
             QStringList{QStringLiteral("Error al descargar el archivo del servidor fuente: Transferencia cancelada")});
    QCOMPARE(copies(), QStringList());
    QVERIFY(QFile::remove(local(QStringLiteral("huge.bin"))));
}

void TestSftpTransfers::transferOfASourceThatChanges_data()
{
    QTest::addColumn<qint64>("changedSize");
    QTest::addColumn<QString>("reason");
    // Must be the size the test gives its source. From 33554432 bytes the file grows to 33558528
    // or shrinks to 16777216, and the size at the start has to appear in the notice.
    const qint64 size = qint64(32) << 20;
    // The expected text stops after the first figure, so the rest of the sentence is not compared.
    QTest::newRow("grows") << size + 4096 << QStringLiteral("creció mientras se copiaba (tenía %1 bytes").arg(size);
    QTest::newRow("shrinks") << size / 2
                             << QStringLiteral(
                                    "se acortó mientras se copiaba (tenía %1 bytes al empezar y terminó en %2)")
                                    .arg(size)
                                    .arg(size / 2);
}

// The copy is of the size the source had when opened: a file that changes meanwhile is told, and
// nothing of it is kept on the destination.
void TestSftpTransfers::transferOfASourceThatChanges()
{
    // The size the source is given while it is being copied.
    QFETCH(qint64, changedSize);
    QFETCH(QString, reason);
    const QString destFolder = SshTestServer::homeOf(server().user()) + QStringLiteral("/quelvarDownload");
    const QString source = local(QStringLiteral("changing.bin"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(32) << 20));
    }
    QVERIFY(handBack());
    // Small reads one at a time, so the change lands while the copy runs.
    qputenv("SSHDESK_SFTP_READ_CHUNK", "1024");
    qputenv("SSHDESK_SFTP_READS_IN_FLIGHT", "1");
    // Runs however the test ends, also when a check returns early, so the tests after it do not
    // read in these tiny steps.
    const auto restore = qScopeGuard([] {
        qunsetenv("SSHDESK_SFTP_READ_CHUNK");
        qunsetenv("SSHDESK_SFTP_READS_IN_FLIGHT");
    });
    auto session = browser();
    QVERIFY(settle(*session));
    qint64 done = 0;
    // Keeps the latest number of bytes; above zero it shows that the source is open and its
    // starting size is known.
    connect(session->transfers(), &SftpTransfers::transferProgress, this,
            [&done](int, qint64 bytes, qint64) { done = bytes; });
    session->transfers()->transferFileBetweenServers(base() + QStringLiteral("/changing.bin"), server().host(),
                                                     server().user(), server().password(), server().port());
    QTRY_VERIFY_WITH_TIMEOUT(done > 0, 60000);
    // Makes sure that the change comes during the copy: one that had already ended would fail
    // further down with a misleading notice.
    QVERIFY2(session->pendingWork() > 0, "the copy ended before the source changed");
    // Changes the file through its local path, behind the back of the server that is reading it.
    QVERIFY(QFile::resize(source, changedSize));
    // Reading 32 MiB in steps of 1024 bytes takes 32768 requests, each waiting for the one before,
    // hence the long limit.
    QVERIFY(settle(*session, 300000));
    QCOMPARE(m_notices.notices.size(), 1);
    const QString notice = m_notices.notices[0].second;
    QVERIFY2(notice.startsWith(QStringLiteral("Error al descargar el archivo del servidor fuente: El archivo ")),
             qPrintable(notice));
    QVERIFY2(notice.contains(reason), qPrintable(notice));
    QCOMPARE(QDir(destFolder).entryList(QStringList{QStringLiteral("*changing.bin*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(QFile::remove(source));
}

// No widget is used, so the tests run on a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestSftpTransfers)
#include "tst_sftp_transfers.moc"
