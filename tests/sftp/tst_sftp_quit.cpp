// Closing the window while file transfers run: the window asks first; "Seguir aquí" keeps
// everything going, "Salir" cancels the transfers, waits until their partial files are gone and
// only then closes; with terminal sessions open too, the one question names both. Real transfers
// of a file browser and real shells against the real sshd.

#include "platform/ssh/SshConnection.h"
#include "providers/AppState.h"
#include "providers/SessionManager.h"
#include "providers/SftpTransfers.h"
#include "providers/TerminalProvider.h"
#include "services/TransferRegistry.h"
#include "ui/MyApp.h"
#include "ui/pages/SftpView.h"
#include "ui/widgets/SftpProgressPanel.h"

#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace SftpTestSupport;

namespace {

// Closes the main window while a file browser's transfer runs, and follows the question box, the
// transfer registry and the files on both sides. The setup makes one big random file and puts a
// copy in a folder of the server user's home, which the tests also reach as a local path. A
// transfer test waits until bytes are moving before it calls close(), then compares folder
// listings to show that nothing partial stays. The registry is one object for the whole process,
// so a test has to leave it idle and its connections ended for the next one.
bool writeRandomFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // A fixed seed, so the file has the same bytes in each run.
    QRandomGenerator generator(7);
    // Only whole blocks are written, so a size that is no multiple of 1 MiB is rounded up: asking
    // for 1 byte gives 1048576.
    for (qint64 written = 0; written < size; written += block.size()) {
        // fillRange() counts 32-bit words, so the 1048576 bytes of the block are 262144 of them.
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Every file below `folder` (hidden ones too), as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    // Hidden files are listed because a partial file may have a name that starts with a dot, and a
    // leftover would otherwise go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets two listings be compared with ==.
    found.sort();
    return found;
}

// A file below `folder` that has bytes in it: a transfer under way.
bool somethingIsBeingWritten(const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // An empty file does not count, as it can exist before the first data arrives.
        if (QFileInfo(it.next()).size() > 0)
            return true;
    }
    return false;
}

// Exactly 160 of the blocks that writeRandomFile writes, 167772160 bytes.
constexpr qint64 bigSize = 160 * 1024 * 1024;

} // namespace

class TestSftpQuit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void closingWithoutTransfersAsksNothing();
    void quittingDuringATransfer_data();
    void quittingDuringATransfer();
    void oneQuestionForTransfersAndSessions();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    // The server folder as a local path. The transfers name the same folder relative to the login
    // directory, as ".//" and m_folder.
    QString remoteRoot() const { return m_home + QLatin1Char('/') + m_folder; }
    // Null when the window has no such box. A box that was answered can still be found until it is
    // deleted, so the caller waits for it to go.
    QMessageBox* question(MyApp& window) const
    {
        return window.findChild<QMessageBox*>(QStringLiteral("quitWhileTransferringDialog"));
    }
    // Takes the object name of the button: "quitConfirm" leaves, anything else stays.
    void answer(MyApp& window, const QString& button);

    QTemporaryDir m_dir;
    QString m_home;
    QString m_folder;
    QString m_bigLocal;
    // Held here and by FileChooser, so a test can set the folder and read the counters of the
    // chooser in use.
    std::shared_ptr<ScriptedChooser> m_chooser = std::make_shared<ScriptedChooser>();
};

void TestSftpQuit::initTestCase()
{
    if (!server().isUsable())
        QSKIP(qPrintable(server().problem()));
    if (!server().canInspect())
        QSKIP("these tests check the server's files directly: they need the local fixture");
    QVERIFY(m_dir.isValid());
    SshConnectionParams defaults;
    defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);
    FileChooser::install(m_chooser);

    m_home = SshTestServer::homeOf(server().user());
    m_folder = QStringLiteral("sftpq-%1").arg(QCoreApplication::applicationPid());
    // A run that broke off may have left a folder with the same process id.
    QDir(remoteRoot()).removeRecursively();
    // Large enough that a transfer is still running when the window is closed.
    m_bigLocal = m_dir.filePath(QStringLiteral("big.bin"));
    QVERIFY(writeRandomFile(m_bigLocal, bigSize));
    QVERIFY(QDir().mkpath(remoteRoot() + QStringLiteral("/up")));
    QVERIFY(QFile::copy(m_bigLocal, remoteRoot() + QStringLiteral("/big.bin")));
    // Comes last, when everything in the folder exists: the files were made by the test process,
    // while the server works on them as its own user.
    QVERIFY(SshTestServer::giveTo(remoteRoot(), server().user()));
}

void TestSftpQuit::cleanupTestCase()
{
    FileChooser::install(nullptr);
    // After a skipped setup both names are empty and remoteRoot() is just "/", so without this
    // check the removal would start at the root of the file system.
    if (!m_folder.isEmpty())
        QDir(remoteRoot()).removeRecursively();
    QDir(m_home + QStringLiteral("/quelvarDownload")).removeRecursively();
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 20000);
}

// Expects the wording without terminal sessions, so it only fits a window that has none open. The
// texts are compared before the click, because the click may take the box away.
void TestSftpQuit::answer(MyApp& window, const QString& button)
{
    QMessageBox* box = question(window);
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Salir"));
    QCOMPARE(box->text(), QStringLiteral("Hay transferencias en curso. Si sale ahora se cancelarán. ¿Desea salir?"));
    auto* confirm = box->findChild<QPushButton*>(QStringLiteral("quitConfirm"));
    auto* stay = box->findChild<QPushButton*>(QStringLiteral("quitStay"));
    QVERIFY(confirm && stay);
    QCOMPARE(confirm->text(), QStringLiteral("Salir"));
    QCOMPARE(stay->text(), QStringLiteral("Seguir aquí"));
    QTest::mouseClick(button == QLatin1String("quitConfirm") ? confirm : stay, Qt::LeftButton);
}

void TestSftpQuit::closingWithoutTransfersAsksNothing()
{
    AppState state;
    MyApp window(state);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The close below proves something only if no transfer of an earlier test is still registered.
    QVERIFY(TransferRegistry::instance().isIdle());
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(!question(window));
}

void TestSftpQuit::quittingDuringATransfer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("upload") << "upload";
    QTest::newRow("download") << "download";
    QTest::newRow("between servers") << "transfer";
}

void TestSftpQuit::quittingDuringATransfer()
{
    QFETCH(QString, kind);
    QTemporaryDir chosen;
    m_chooser->folder = chosen.path();
    m_chooser->folderQuestions = 0;
    const QString scratch = SftpTransfers::downloadScratchFolder();
    // The scratch and destination folders are emptied beforehand, so that whatever is found in
    // them at the end comes from this transfer.
    QDir(scratch).removeRecursively();
    const QString destinationFolder = m_home + QStringLiteral("/quelvarDownload");
    QDir(destinationFolder).removeRecursively();
    // Taken before the transfer starts. It holds just "big.bin", since "up" is an empty folder and
    // only files are listed.
    const QStringList remoteBefore = filesBelow(remoteRoot());

    AppState state;
    MyApp window(state);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The view has no parent, so closing the window does not delete it and its transfers can still
    // be followed; the test deletes it at the end.
    auto* view = new SftpView(state.sessionManager(), server().host(), server().port(), server().user(),
                              server().password(), [] {});
    const QString base = QStringLiteral(".//") + m_folder;
    QVERIFY(QTest::qWaitFor([&] { return view->loaded(); }, 30000));

    // Where the transfer writes while it runs.
    QString watched;
    if (kind == QLatin1String("upload")) {
        view->session()->transfers()->uploadFileToServer(m_bigLocal, base + QStringLiteral("/up/big.bin"));
        watched = remoteRoot() + QStringLiteral("/up");
    } else if (kind == QLatin1String("download")) {
        // The watched folder stays empty for a download, which is judged by its progress line
        // instead.
        view->session()->transfers()->downloadFileFromServer(base + QStringLiteral("/big.bin"));
    } else {
        // The test server is source and destination at once; the copy lands in the user's download
        // folder there.
        view->session()->transfers()->transferFileBetweenServers(base + QStringLiteral("/big.bin"), server().host(),
                                                                 server().user(), server().password(), server().port());
        watched = destinationFolder;
    }
    // An upload shows as its temporary file on the server; a download by its progress (its
    // temporary file may have no name until it is complete).
    const auto underWay = [&] {
        if (kind != QLatin1String("download"))
            return somethingIsBeingWritten(watched);
        const QStringList lines = view->progressPanel()->lines();
        // The line must name a total and must have left zero: "x: 1.0 MB de 160.0 MB" counts as
        // moving, "x: 0 bytes de 160.0 MB" does not.
        return !lines.isEmpty() && lines.first().contains(QStringLiteral(" de ")) &&
               !lines.first().contains(QStringLiteral(": 0 bytes"));
    };
    QVERIFY(QTest::qWaitFor(underWay, 60000));
    QVERIFY(!TransferRegistry::instance().isIdle());

    // Asked; staying changes nothing.
    QVERIFY(!window.close());
    // close() comes back at once with false while the box stays open, which is why the test can
    // click its buttons from here.
    QVERIFY(window.isVisible());
    answer(window, QStringLiteral("quitStay"));
    // The first box must be gone before the next close(), or the second answer could find the old
    // one.
    QTRY_VERIFY(!question(window));
    QVERIFY(window.isVisible());
    QVERIFY(!TransferRegistry::instance().isIdle());

    // Asked again; quitting cancels, cleans up, then closes.
    QVERIFY(!window.close());
    answer(window, QStringLiteral("quitConfirm"));
    // Allows five seconds more than the window gives itself for the cleanup, so that its own limit
    // is reached first.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), MyApp::quitCleanupTimeoutMs + 5000);
    // Closed because the transfers had ended, not because the time ran out.
    QVERIFY(TransferRegistry::instance().isIdle());

    // Nothing half-made anywhere: not under the final name, not under a temporary one.
    QCOMPARE(filesBelow(remoteRoot()), remoteBefore);
    QCOMPARE(filesBelow(chosen.path()), QStringList());
    QCOMPARE(filesBelow(destinationFolder), QStringList());
    // The scratch folder need not exist, since only a download uses it.
    if (QFileInfo::exists(scratch))
        QCOMPARE(filesBelow(scratch), QStringList());
    // The user is asked for a folder only after a download has been read, so one that was
    // cancelled has not asked.
    QCOMPARE(m_chooser->folderQuestions, 0);

    // The view's connection has to end before the number of workers can fall to zero.
    delete view;
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 20000);
}

void TestSftpQuit::oneQuestionForTransfersAndSessions()
{
    const QString destinationFolder = m_home + QStringLiteral("/quelvarDownload");
    // Emptied so that the wait for written bytes cannot be met by a file of an earlier test.
    QDir(destinationFolder).removeRecursively();
    AppState state;
    MyApp window(state);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Three terminal sessions, of which one has already ended: two are live.
    SessionManager& sessions = state.sessionManager();
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("ended")};
    for (const QString& id : ids)
        sessions.openTerminal(id)->initTerminal(server().host(), server().password(), server().port(), server().user());
    // All three must be connected before one is closed, so that "ended" is a session that really
    // ran.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(ids.cbegin(), ids.cend(), [&](const QString& id) { return sessions.terminal(id)->isConnected(); }),
        30000);
    // The closed session stays in the manager, so a question that counted entries instead of live
    // sessions would say 3, not 2.
    sessions.terminal(QStringLiteral("ended"))->closeConnection();
    QTRY_VERIFY(sessions.terminal(QStringLiteral("ended"))->isClosed());

    auto* view = new SftpView(sessions, server().host(), server().port(), server().user(), server().password(), [] {});
    QVERIFY(QTest::qWaitFor([&] { return view->loaded(); }, 30000));
    view->session()->transfers()->transferFileBetweenServers(
        QStringLiteral(".//") + m_folder + QStringLiteral("/big.bin"), server().host(), server().user(),
        server().password(), server().port());
    QVERIFY(QTest::qWaitFor([&] { return somethingIsBeingWritten(destinationFolder); }, 60000));

    // One question names both; confirming it is the last word: the window closes once the
    // transfer is cleaned up, and nothing asks about the sessions afterwards.
    QVERIFY(!window.close());
    // Collects visible boxes whatever their name, so a separate question about the sessions would
    // be counted too.
    const auto shownQuestions = [&] {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            if (box->isVisible())
                shown << box;
        }
        return shown;
    };
    QCOMPARE(shownQuestions().size(), 1);
    QMessageBox* box = shownQuestions().first();
    QCOMPARE(box->objectName(), QStringLiteral("quitWhileTransferringDialog"));
    QCOMPARE(box->text(), QStringLiteral("Hay transferencias en curso y 2 sesiones de terminal abiertas. Si sale ahora "
                                         "se cancelarán las transferencias y se cerrarán las sesiones. ¿Desea salir?"));
    auto* confirm = box->findChild<QPushButton*>(QStringLiteral("quitConfirm"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Also stops when another question appears, so that case fails at the next check at once
    // instead of running into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible() || !shownQuestions().isEmpty(), MyApp::quitCleanupTimeoutMs + 5000);
    QVERIFY(shownQuestions().isEmpty());
    QVERIFY(!window.isVisible());
    QVERIFY(TransferRegistry::instance().isIdle());
    QCOMPARE(filesBelow(destinationFolder), QStringList());

    delete view;
    // Ends what is still open in the manager before the workers are counted.
    sessions.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 20000);
}

QTEST_MAIN(TestSftpQuit)
#include "tst_sftp_quit.moc"
