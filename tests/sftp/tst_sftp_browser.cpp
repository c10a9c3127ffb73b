// The file browser's session on its own, without any widget, against a real sshd: listing,
// navigation, the folder and file operations and how a lost connection ends the browser, checked
// on the server's own file system. Its transfers are tst_sftp_transfers'; what the page draws of
// it is tst_sftp_view's.

#include "models/SftpFileDetails.h"
#include "platform/ssh/SshConnection.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"

#include "SftpTestFolder.h"
#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <memory>

using namespace SftpTestSupport;

namespace {

// The whole text of the notice, so it is compared for equality, while errors that carry a variable
// ending are checked by their start.
const QString connectFailed = QStringLiteral("Error al conectar con el servidor");

} // namespace

// Qt Test runs these private slots in the order they are declared and feeds each test from the
// slot of the same name ending in _data. Tests share one prepared tree on the server, so a test
// that adds something to it also takes it away again. A session from browser() already has its
// first listing under way, which is why tests settle it before asking for anything else.
class TestSftpBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void entryDetails_data();
    void entryDetails();
    void displayOrder();
    void backPaths_data();
    void backPaths();

    void listingOfThePreparedTree();
    void bigFolderIsListedCompletely();
    void folderOverTheListingLimitShowsWhatWasRead();
    void backFromEachKindOfPath_data();
    void backFromEachKindOfPath();
    void openingEntries();
    void linkToAFileEndsTheBrowser();
    void connectionFailuresLeaveTheBrowser_data();
    void connectionFailuresLeaveTheBrowser();
    void createFolder_data();
    void createFolder();
    void createFile_data();
    void createFile();
    void deleteRemovesFilesAndLinksOnly();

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

    // Must stay declared above the two references: members are initialised in declaration order,
    // and both bind to parts of this object.
    SftpTestFolder m_tree{QStringLiteral("sftpb")};
    NoticeRecorder& m_notices = m_tree.notices;
    // Refers to the tree's shared_ptr and not to the chooser it holds, so a chooser replaced in
    // the tree is seen here as well.
    std::shared_ptr<ScriptedChooser>& m_chooser = m_tree.chooser;
    int m_exits = 0;
};

void TestSftpBrowser::initTestCase()
{
    // Skipping or failing in this slot keeps Qt Test from running any of the tests, so none meets
    // a tree that was not prepared.
    if (const QString reason = m_tree.unusableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString problem = m_tree.prepare();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Qt Test calls this before each data row too, not just once per test function, so m_exits counts
// the requests of a single row.
void TestSftpBrowser::init()
{
    m_tree.reset();
    m_exits = 0;
}

void TestSftpBrowser::cleanupTestCase()
{
    QVERIFY2(m_tree.cleanUp(), "connections still open after the tests");
}

// The permissions are the text before the first space, or the whole text when there is none, and
// their first letter picks the kind: "d" is a folder, "l" a link, and anything else a file. So "
// drwx x" gives empty permissions and counts as a file, although a "d" follows the space.
void TestSftpBrowser::entryDetails_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<int>("kind");
    QTest::newRow("folder") << "drwxr-xr-x    2 u g 4096 Jan  1 00:00 docs"
                            << "drwxr-xr-x" << int(SftpFileDetails::Kind::Folder);
    QTest::newRow("link") << "lrwxrwxrwx 1 u g 4 Jan 1 00:00 l -> x"
                          << "lrwxrwxrwx" << int(SftpFileDetails::Kind::Link);
    QTest::newRow("file") << "-rw-r--r-- 1 u g 4 Jan 1 00:00 f"
                          << "-rw-r--r--" << int(SftpFileDetails::Kind::File);
    QTest::newRow("no space") << "drwx"
                              << "drwx" << int(SftpFileDetails::Kind::Folder);
    QTest::newRow("leading space") << " drwx x"
                                   << "" << int(SftpFileDetails::Kind::File);
    QTest::newRow("no type letter") << "rwx x"
                                    << "rwx" << int(SftpFileDetails::Kind::File);
    QTest::newRow("socket") << "srwx x"
                            << "srwx" << int(SftpFileDetails::Kind::File);
}

void TestSftpBrowser::entryDetails()
{
    QFETCH(QString, longName);
    QFETCH(QString, permissions);
    QFETCH(int, kind);
    // The name comes in separately and has a space in it, which shows that it is not cut out of
    // the long listing line.
    const SftpFileDetails details = SftpFileDetails::fromListing(QStringLiteral("n a"), longName);
    QCOMPARE(details.permissions, permissions);
    QCOMPARE(int(details.kind()), kind);
    QCOMPARE(details.toString(), QStringLiteral("SftpFileDetails{name: n a, permissions: ") + permissions + "}");
}

void TestSftpBrowser::displayOrder()
{
    QList<SftpFileDetails> entries;
    // "A" is a link and still sorts among the files. "A" and "a" are equal once lower-cased and
    // are expected in the order given here. "é" is 0xE9, so it lands after "b" with no regard for
    // the language's alphabet.
    for (const auto& [name, perms] : QList<QPair<QString, QString>>{{"b", "-rw"},
                                                                    {"ab", "drwx"},
                                                                    {"A", "lrwx"},
                                                                    {"..", "drwx"},
                                                                    {"B_", "drwx"},
                                                                    {"a", "-rw"},
                                                                    {".", "drwx"},
                                                                    {"_z", "-rw"},
                                                                    {QString::fromUtf8("é"), "-rw"},
                                                                    {"Z", "drwx"}})
        entries << SftpFileDetails{name, perms};
    // Folders first; lower-cased names by UTF-16 code unit ("_" 0x5F before "a" 0x61, a prefix first).
    QCOMPARE(namesOf(SftpFileDetails::sortedForDisplay(entries)),
             (QStringList{".", "..", "ab", "B_", "Z", "_z", "A", "a", "b", QString::fromUtf8("é")}));
}

// The expected parent is the text before the last slash, and "./" when that is empty or there is
// no slash. ".//docs/sub" gives ".//docs", while "/var" has nothing before its slash and falls
// back to the start folder, not to "/".
void TestSftpBrowser::backPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::newRow("start child") << ".//docs"
                                 << "./";
    QTest::newRow("two levels") << ".//docs/sub"
                                << ".//docs";
    QTest::newRow("absolute") << "/var/www"
                              << "/var";
    QTest::newRow("absolute top") << "/var"
                                  << "./";
    QTest::newRow("root") << "/"
                          << "./";
    // The path is cut as text, so going back from here merely drops the slash and stays in the
    // same folder.
    QTest::newRow("trailing slash") << "/var/www/"
                                    << "/var/www";
    QTest::newRow("relative link") << "../x"
                                   << "..";
    QTest::newRow("dot dot") << ".."
                             << "./";
}

void TestSftpBrowser::backPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QCOMPARE(SftpBrowser::parentPath(path), parent);
}

void TestSftpBrowser::listingOfThePreparedTree()
{
    auto session = browser();
    // The first listing is under way but its result has not been taken in yet; settle() below
    // waits for that.
    QVERIFY(!session->loaded());
    QVERIFY(settle(*session));
    QVERIFY(session->loaded());
    QCOMPARE(session->currentPath(), QStringLiteral("./"));
    QVERIFY(namesOf(session->files()).contains(m_tree.name()));

    session->initSFTP(base());
    QVERIFY(settle(*session));
    QCOMPARE(session->currentPath(), base());
    // OpenSSH lists "." and "..": they stay, among the folders. Links sort with the files.
    // "README" and "readme" may come in either order; everything else is fixed.
    QStringList names = namesOf(session->files());
    // Positions 0 to 5 are the six folders and 6 to 10 are Alpha.txt, beta.txt and the three
    // links, so the two spellings of readme fill 11 and 12. Readme2 follows them because a prefix
    // sorts first.
    QCOMPARE(names.mid(11, 2).join(' ').toLower(), QStringLiteral("readme readme"));
    // The lower-cased comparison above would also accept the same spelling twice, so both are
    // looked for by their exact names.
    QVERIFY(names.contains(QStringLiteral("README")) && names.contains(QStringLiteral("readme")));
    names.remove(11, 2);
    QCOMPARE(names, (QStringList{".", "..", "docs", "empty", "many", "Zeta", "Alpha.txt", "beta.txt", "link-dir",
                                 "link-file", "link-rel", "Readme2"}));
    QCOMPARE(session->files().at(2).permissions, QStringLiteral("drwxr-xr-x"));
    // Position 8 is link-dir. It points to a folder but keeps the kind Link, which is why it is
    // not listed among the folders.
    QCOMPARE(int(session->files().at(8).kind()), int(SftpFileDetails::Kind::Link));

    session->initSFTP(base() + QStringLiteral("/empty"));
    QVERIFY(settle(*session));
    QCOMPARE(namesOf(session->files()), (QStringList{".", ".."}));
    QVERIFY(session->loaded());
    QVERIFY(m_notices.notices.isEmpty());
    QCOMPARE(m_exits, 0);
}

void TestSftpBrowser::bigFolderIsListedCompletely()
{
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base() + QStringLiteral("/many"));
    QVERIFY(settle(*session));
    const QStringList names = namesOf(session->files());
    // 10,000 files, f00000 to f09999, plus "." and "..". The two dot entries sort first, so the
    // first file is at position 2, and the padded numbers make name order equal number order.
    QCOMPARE(names.size(), 10002);
    QCOMPARE(names.at(2), QStringLiteral("f00000"));
    QCOMPARE(names.last(), QStringLiteral("f09999"));
}

void TestSftpBrowser::folderOverTheListingLimitShowsWhatWasRead()
{
    // Made here and not by prepare(): no other test should pay for 100,001 files.
    const QString folder = local(QStringLiteral("huge"));
    // Set up before the first check, because a failing QVERIFY returns from the function and the
    // folder must go in that case too.
    const auto removeFolder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    QVERIFY(QDir().mkpath(folder));
    QSet<QString> made{QStringLiteral("."), QStringLiteral("..")};
    // The bound is inclusive: 0 to 100000 makes 100,001 files, one more than the limit even
    // without the dot entries.
    for (int i = 0; i <= 100000; ++i) {
        const QString name = QStringLiteral("e%1").arg(i, 6, 10, QLatin1Char('0'));
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, {}));
        made.insert(name);
    }
    QVERIFY(handBack());
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base() + QStringLiteral("/huge"));
    // Five minutes instead of settle()'s default of one, for a listing this long.
    QVERIFY(settle(*session, 300000));
    QCOMPARE(
        m_notices.texts(),
        QStringList{QStringLiteral("La carpeta tiene más de 100.000 entradas: se muestran solo las 100.000 primeras")});
    QVERIFY(session->loaded());
    QCOMPARE(session->currentPath(), base() + QStringLiteral("/huge"));
    const QStringList names = namesOf(session->files());
    QCOMPARE(names.size(), 100000);
    // Putting the names in a set drops repeats, so an equal size proves that no entry was listed
    // twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 100000);
    // The server may hand out entries in any order, so which ones fall outside the limit is not
    // known. The test can ask only that each name shown is one that exists, dot entries included.
    for (const QString& name : names)
        QVERIFY2(made.contains(name), qPrintable(name));
    QCOMPARE(m_exits, 0);
}

// The same cases as backPaths_data, now built on the real tree so that the server has to open both
// the path and its parent. Qt Test calls this after initTestCase, when the tree is ready.
void TestSftpBrowser::backFromEachKindOfPath_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("after");
    const QString base = m_tree.base();
    const QString absolute = m_tree.root();
    QTest::newRow("start folder") << "./"
                                  << "./";
    QTest::newRow("child of start") << base << "./";
    QTest::newRow("two levels") << base + "/docs" << base;
    QTest::newRow("absolute") << absolute + "/docs" << absolute;
    QTest::newRow("absolute top") << "/var"
                                  << "./";
    QTest::newRow("root") << "/"
                          << "./";
    QTest::newRow("trailing slash") << absolute + "/docs/" << absolute + "/docs";
    // Goes up from the start folder and into it again, which relies on the home folder being named
    // after the account. Going back then lists the folder that holds the homes.
    QTest::newRow("relative") << "../" + SshTestServer::shared().user() << "..";
}

void TestSftpBrowser::backFromEachKindOfPath()
{
    QFETCH(QString, start);
    QFETCH(QString, after);
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(start);
    QVERIFY(settle(*session));
    QCOMPARE(session->currentPath(), start);
    const QStringList before = namesOf(session->files());

    session->navigateBack();
    QCOMPARE(session->currentPath(), after); // set at once, before the listing
    QVERIFY(settle(*session));
    QCOMPARE(session->currentPath(), after);
    QVERIFY(session->loaded());
    // Only from the start folder does going back lead to the path already shown, so only there can
    // the two listings be compared.
    if (start == QLatin1String("./"))
        QCOMPARE(namesOf(session->files()), before);
    QVERIFY2(m_notices.notices.isEmpty(), qPrintable(m_notices.texts().join(" | ")));
}

void TestSftpBrowser::openingEntries()
{
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    // Searches the listing shown at the time of the call, so the folder must be settled first. A
    // name that is not there gives empty details.
    const auto entry = [&](const QString& name) {
        for (const SftpFileDetails& file : session->files())
            if (file.name == name)
                return file;
        return SftpFileDetails{};
    };

    // A file opens nothing.
    session->openEntry(entry(QStringLiteral("beta.txt")));
    // Checked without settling: a request to the server would still be counted as pending at this
    // point.
    QCOMPARE(session->pendingWork(), 0);
    QCOMPARE(session->currentPath(), base());

    session->openEntry(entry(QStringLiteral("docs")));
    QVERIFY(settle(*session));
    QCOMPARE(session->currentPath(), base() + QStringLiteral("/docs"));
    QCOMPARE(namesOf(session->files()), (QStringList{".", "..", "sub", "inside.txt"}));

    // The name is appended as it stands and the path is not simplified, so it ends in "/docs/.".
    session->openEntry(entry(QStringLiteral(".")));
    QVERIFY(settle(*session));
    QCOMPARE(session->currentPath(), base() + QStringLiteral("/docs/."));

    // The links are in the base folder, so it has to be listed again before entry() can find one.
    session->initSFTP(base());
    QVERIFY(settle(*session));
    session->openEntry(entry(QStringLiteral("link-dir")));
    QVERIFY(settle(*session));
    // Opening a link moves to the path it points to and not to a path ending in the link's name.
    // This one leads to an absolute path.
    QCOMPARE(session->currentPath(), local(QStringLiteral("docs")));
    QCOMPARE(namesOf(session->files()), (QStringList{".", "..", "sub", "inside.txt"}));

    session->initSFTP(base());
    QVERIFY(settle(*session));
    session->openEntry(entry(QStringLiteral("link-rel")));
    QVERIFY(settle(*session));
    // This path has no leading slash, so the server resolves it from the session's start folder
    // and not from the folder holding the link.
    QCOMPARE(session->currentPath(), m_tree.name() + QStringLiteral("/docs"));
    QCOMPARE(namesOf(session->files()), (QStringList{".", "..", "sub", "inside.txt"}));
    QVERIFY(m_notices.notices.isEmpty());
    QCOMPARE(m_exits, 0);
}

void TestSftpBrowser::linkToAFileEndsTheBrowser()
{
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    // Built by hand with link permissions, so the browser follows it as a link and learns that the
    // target is no folder only when the listing fails. That brings two notices in a fixed order,
    // the listing error and then the connection error, but a single request to leave.
    session->openEntry({QStringLiteral("link-file"), QStringLiteral("lrwxrwxrwx")});
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.notices.size(), 2);
    QVERIFY(m_notices.notices[0].second.startsWith(QStringLiteral("Error al listar directorios: ")));
    QCOMPARE(m_notices.notices[1].second, connectFailed);
    QCOMPARE(m_exits, 1);
    QVERIFY(!session->loaded());
}

void TestSftpBrowser::connectionFailuresLeaveTheBrowser_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host"); // "shared", "closed port" or "no file protocol"
    // Each row spoils one thing. Here the port stays 0, and in the other two the password stays
    // empty; both are the defaults of browser().
    QTest::newRow("wrong password") << "not-the-password"
                                    << "shared";
    QTest::newRow("nothing listening") << QString() << "closed port";
    // The login works, but the server runs nothing that speaks the file protocol: that is the
    // connection failing, told once, not a listing error.
    QTest::newRow("refused file channel") << QString() << "no file protocol";
}

void TestSftpBrowser::connectionFailuresLeaveTheBrowser()
{
    QFETCH(QString, password);
    QFETCH(QString, host);
    // Declared before the session so that it is destroyed after it: the private server outlives
    // the browser connected to it.
    std::unique_ptr<SshTestServer> refusing;
    qint64 port = 0;
    if (host == QLatin1String("closed port")) {
        port = 1; // on loopback nothing listens there: the connection is refused
    } else if (host == QLatin1String("no file protocol")) {
        QString problem;
        SshTestServer::Options options;
        // sshd runs a forced command in place of the file-transfer subsystem as well. /bin/false
        // exits at once, so signing in succeeds and the file channel gets no answer.
        options.configLines = {QStringLiteral("ForceCommand /bin/false")};
        refusing = SshTestServer::startPrivate(QStringLiteral("sftp-refused"), options, &problem);
        QVERIFY2(refusing && refusing->isUsable(), qPrintable(problem));
        port = refusing->port();
    }
    auto session = browser({}, password, port);
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.texts(), QStringList{connectFailed});
    QCOMPARE(m_exits, 1);
    QVERIFY(!session->loaded());
    // The path is an optional and holds no value here, unlike "./", which would name the start
    // folder.
    QVERIFY(!session->currentPath());
}

// The column closes is what submitDirectoryName() returns, and it says nothing about success on
// the server: an existing folder and a missing parent both give true and are followed by an error
// notice. Only a name that is blank after trimming gives false.
void TestSftpBrowser::createFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created"); // empty: nothing may appear
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("closes");
    QTest::newRow("trimmed") << "  nueva  "
                             << "nueva"
                             << "Carpeta creada" << true;
    QTest::newRow("nested name") << "docs/otra"
                                 << "docs/otra"
                                 << "Carpeta creada" << true;
    QTest::newRow("blank") << "   " << QString() << "El nombre de la carpeta no puede estar vacío" << false;
    QTest::newRow("exists") << "docs" << QString() << "Error al crear la carpeta,Ya existe" << true;
    QTest::newRow("missing parent") << "no/such" << QString() << "Error al crear la carpeta,Ya existe" << true;
}

void TestSftpBrowser::createFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, created);
    QFETCH(QString, notice);
    QFETCH(bool, closes);
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    QCOMPARE(session->submitDirectoryName(typed), closes);
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.texts(), QStringList{notice});
    if (!created.isEmpty()) {
        QVERIFY(QFileInfo(local(created)).isDir());
        // docs/otra is made one level below the folder on show, so the refreshed listing cannot
        // contain it.
        if (!created.contains(QLatin1Char('/')))
            QVERIFY(namesOf(session->files()).contains(created)); // refreshed
        // Later tests compare the tree's exact names, so the new folder must not stay behind.
        QVERIFY(QDir(local(created)).removeRecursively());
    }
    // The row with the missing parent must not create "no" on the way to "no/such".
    QVERIFY(!QFileInfo::exists(local(QStringLiteral("no"))));
    QCOMPARE(m_exits, 0);
}

// Unlike folder names, file names are not trimmed: "  spaced  " keeps its blanks, and three blanks
// make a valid name. Only the empty text is turned down. The notice column holds the start of the
// message, since an error goes on with details that vary.
void TestSftpBrowser::createFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("closes");
    QTest::newRow("kept blanks") << "  spaced  "
                                 << "Archivo creado" << true;
    QTest::newRow("blanks only") << "   "
                                 << "Archivo creado" << true;
    QTest::newRow("existing") << "beta.txt"
                              << "Archivo creado" << true;
    // Told by the dialog beside its field, not as a notice.
    QTest::newRow("empty") << "" << QString() << false;
    QTest::newRow("missing parent") << "no/such.txt"
                                    << "Error al crear el archivo: " << true;
}

void TestSftpBrowser::createFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    QFETCH(bool, closes);
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));
    // Read before the name is submitted, to show that creating a file over an existing one leaves
    // its contents alone even though it is announced as created.
    const QByteArray betaBefore = readFile(local(QStringLiteral("beta.txt")));
    QCOMPARE(session->submitFileName(typed), closes);
    // Read before settling: the empty name is rejected on the spot, without asking the server.
    QCOMPARE(session->fileNameError(), typed.isEmpty());
    QVERIFY(settle(*session));
    QCOMPARE(m_notices.notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty())
        QVERIFY2(m_notices.notices[0].second.startsWith(notice), qPrintable(m_notices.notices[0].second));
    if (notice == QLatin1String("Archivo creado")) {
        QVERIFY(QFileInfo(local(typed)).isFile());
        QVERIFY(namesOf(session->files()).contains(typed));
        // beta.txt belongs to the shared tree and has to stay; files made by the other rows are
        // removed again.
        if (typed == QLatin1String("beta.txt"))
            QCOMPARE(readFile(local(typed)), betaBefore);
        else
            QVERIFY(QFile::remove(local(typed)));
    }
    QCOMPARE(m_exits, 0);
}

void TestSftpBrowser::deleteRemovesFilesAndLinksOnly()
{
    QVERIFY(writeFile(local(QStringLiteral("doomed.txt")), "x"));
    // The link points to a folder, so deleting it shows that the link itself goes and its target
    // stays.
    QVERIFY(QFile::link(local(QStringLiteral("Zeta")), local(QStringLiteral("doomed-link"))));
    QVERIFY(handBack());
    auto session = browser();
    QVERIFY(settle(*session));
    session->initSFTP(base());
    QVERIFY(settle(*session));

    session->deleteFile(base() + QStringLiteral("/doomed.txt"));
    QVERIFY(settle(*session));
    QVERIFY(!QFileInfo::exists(local(QStringLiteral("doomed.txt"))));
    QVERIFY(!namesOf(session->files()).contains(QStringLiteral("doomed.txt")));

    session->deleteFile(base() + QStringLiteral("/doomed-link"));
    QVERIFY(settle(*session));
    // Asks about the link itself. exists() would follow it and report on the target instead.
    QVERIFY(!QFileInfo(local(QStringLiteral("doomed-link"))).isSymLink());
    QVERIFY(QFileInfo(local(QStringLiteral("Zeta"))).isDir());

    // Deleting a folder is refused with an error, and Zeta is still there afterwards. The three
    // deletions leave one notice each, in the order they were made.
    session->deleteFile(base() + QStringLiteral("/Zeta"));
    QVERIFY(settle(*session));
    QVERIFY(QFileInfo(local(QStringLiteral("Zeta"))).isDir());
    QCOMPARE(m_notices.notices.size(), 3);
    QCOMPARE(m_notices.notices[0].second, QStringLiteral("Archivo eliminado"));
    QCOMPARE(m_notices.notices[1].second, QStringLiteral("Archivo eliminado"));
    QVERIFY(m_notices.notices[2].second.startsWith(QStringLiteral("Error al eliminar el archivo: ")));
    QCOMPARE(m_notices.notices[2].first, NoticeKind::Error);
}

// Runs the tests on a QCoreApplication, so there is an event loop for the signals settle() waits
// on but no display is needed. The .moc file is included below because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSftpBrowser)
#include "tst_sftp_browser.moc"
