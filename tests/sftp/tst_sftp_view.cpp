// What the file page draws of its browser and what its controls start, against a real sshd: the
// rows of the listing, the toolbar's and the menu's upload, a transfer's line and its "Cancelar",
// and a page let go with work under way. The browser's own behaviour is tst_sftp_browser's.

#include "platform/ssh/SshConnection.h"
#include "providers/SessionManager.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"
#include "providers/TerminalProvider.h"
#include "services/NotificationsService.h"
#include "ui/pages/SftpView.h"
#include "ui/widgets/SftpProgressPanel.h"

#include "SftpTestFolder.h"
#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace SftpTestSupport;

class TestSftpView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rowsFollowTheListing();
    void uploadFromTheToolbarAndTheMenu();
    void cancelStopsATransferMidWay_data();
    void cancelStopsATransferMidWay();
    void leavingWithWorkUnderWay();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    // A page of the fixture's host, its first listing started; its exits are counted in m_exits.
    std::unique_ptr<SftpView> browser()
    {
        return std::make_unique<SftpView>(m_sessions, server().host(), server().port(), server().user(),
                                          server().password(), [this] { ++m_exits; });
    }
    QString base() const { return m_tree.base(); }
    QString local(const QString& name) const { return m_tree.local(name); }
    bool handBack() const { return m_tree.handBack(); }

    SftpTestFolder m_tree{QStringLiteral("sftpv")};
    SessionManager m_sessions;
    NoticeRecorder& m_notices = m_tree.notices;
    std::shared_ptr<ScriptedChooser>& m_chooser = m_tree.chooser;
    int m_exits = 0;
};

void TestSftpView::initTestCase()
{
    if (const QString reason = m_tree.unusableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString problem = m_tree.prepare();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSftpView::init()
{
    m_tree.reset();
    m_exits = 0;
}

void TestSftpView::cleanupTestCase()
{
    QVERIFY2(m_tree.cleanUp(), "connections still open after the tests");
}

void TestSftpView::rowsFollowTheListing()
{
    auto view = browser();
    QVERIFY(!view->loaded());
    QVERIFY(settle(*view->session()));
    QVERIFY(view->loaded());
    view->session()->initSFTP(base());
    QVERIFY(settle(*view->session()));
    // One row per entry, in the browser's order.
    QCOMPARE(view->list()->count(), view->files().size());
    QStringList rows;
    for (int i = 0; i < view->list()->count(); ++i)
        rows << view->list()->item(i)->text();
    QCOMPARE(rows, namesOf(view->session()->files()));
    QVERIFY(m_notices.notices.isEmpty());
    QCOMPARE(m_exits, 0);
}

void TestSftpView::uploadFromTheToolbarAndTheMenu()
{
    QVERIFY(writeFile(local(QStringLiteral("up.bin")), QByteArray(300000, 'o')));
    QVERIFY(handBack());
    const QString source = m_tree.scratch(QStringLiteral("up.bin"));
    const QByteArray fresh("exactly these bytes");
    QVERIFY(writeFile(source, fresh));
    m_chooser->file = source;

    auto view = browser();
    QVERIFY(settle(*view->session()));
    view->session()->initSFTP(base());
    QVERIFY(settle(*view->session()));
    view->toolbarButton(4)->click(); // "Subir archivo": into the current folder
    QCOMPARE(view->progressPanel()->runningCount(), 1);
    QVERIFY(settle(*view->session()));
    QTRY_COMPARE(view->progressPanel()->runningCount(), 0);
    QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("Archivo subido con éxito")});
    QCOMPARE(readFile(local(QStringLiteral("up.bin"))), fresh);

    // The entry menu's upload goes to the current folder as well.
    const QByteArray second("second");
    QVERIFY(writeFile(source, second));
    view->handleMenuAction(QStringLiteral("upload"), {QStringLiteral("beta.txt"), QStringLiteral("-rw-r--r--")});
    QVERIFY(settle(*view->session()));
    QCOMPARE(readFile(local(QStringLiteral("up.bin"))), second);
    QVERIFY(QFile::remove(local(QStringLiteral("up.bin"))));
}

void TestSftpView::cancelStopsATransferMidWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("upload") << "upload"
                            << "Error al subir el archivo: Transferencia cancelada";
    QTest::newRow("download") << "download"
                              << "Error al descargar archivo: Transferencia cancelada";
    QTest::newRow("server to server") << "transfer"
                                      << "Error al descargar el archivo del servidor fuente: Transferencia cancelada";
}

void TestSftpView::cancelStopsATransferMidWay()
{
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    // Big enough to be under way when the button is pressed; sparse, so it costs no disk.
    const qint64 size = qint64(1) << 30;
    const QString localBig = m_tree.scratch(QStringLiteral("big.bin"));
    const QString remoteBig = local(QStringLiteral("docs/big.bin"));
    const QString destFolder = SshTestServer::homeOf(server().user()) + QStringLiteral("/quelvarDownload");
    for (const QString& path : {localBig, remoteBig}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    QVERIFY(handBack());
    QFile::remove(destFolder + QStringLiteral("/big.bin"));
    QTemporaryDir target;
    m_chooser->file = localBig;
    m_chooser->folder = target.path();
    m_chooser->folderQuestions = 0;

    auto view = browser();
    view->resize(800, 600);
    view->show();
    QVERIFY(settle(*view->session()));
    view->session()->initSFTP(base());
    QVERIFY(settle(*view->session()));
    m_notices.notices.clear();
    if (kind == QLatin1String("upload"))
        view->toolbarButton(4)->click();
    else if (kind == QLatin1String("download"))
        view->session()->transfers()->downloadFileFromServer(base() + QStringLiteral("/docs/big.bin"));
    else
        view->session()->transfers()->transferFileBetweenServers(base() + QStringLiteral("/docs/big.bin"),
                                                                 server().host(), server().user(), server().password(),
                                                                 server().port());

    // Pressed once bytes are moving: the line says so and offers nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(!view->progressPanel()->lines().value(0).contains(QStringLiteral(": 0 bytes")), 30000);
    auto* cancel = view->progressPanel()->findChild<QToolButton*>(QStringLiteral("transferCancel"));
    QVERIFY(cancel && cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!cancel->isEnabled());
    QVERIFY(settle(*view->session()));
    QTRY_COMPARE(view->progressPanel()->runningCount(), 0);
    QCOMPARE(m_notices.texts(), QStringList{notice});

    // Nothing partial anywhere: not under the final name, not as a hidden temporary file.
    const auto namesWithBig = [](const QString& folder) {
        return QDir(folder).entryList(QStringList{QStringLiteral("*big.bin*")}, QDir::Files | QDir::Hidden);
    };
    QCOMPARE(namesWithBig(local(QString())), QStringList());
    QCOMPARE(namesWithBig(local(QStringLiteral("docs"))), QStringList{QStringLiteral("big.bin")});
    QCOMPARE(namesWithBig(destFolder), QStringList());
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(
        QDir(SftpTransfers::downloadScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    // A download cancelled while reading never asks for a folder.
    QCOMPARE(m_chooser->folderQuestions, 0);
    QVERIFY(QFile::remove(remoteBig));
}

void TestSftpView::leavingWithWorkUnderWay()
{
    // Leaving a browser closes nothing: the pane lets it go with work under way, the work runs
    // to its end and tells its outcome, the pane hears nothing more, and the browser then goes
    // from the session manager.
    QTemporaryDir target;
    m_chooser->folder = target.path();
    const QString copy = SshTestServer::homeOf(server().user()) + QStringLiteral("/quelvarDownload/beta.txt");
    QFile::remove(copy);
    auto view = browser();
    view->session()->initSFTP(base() + QStringLiteral("/many"));
    view->session()->transfers()->downloadFileFromServer(base() + QStringLiteral("/beta.txt"));
    view->session()->transfers()->transferFileBetweenServers(base() + QStringLiteral("/beta.txt"), server().host(),
                                                             server().user(), server().password(), server().port());
    QVERIFY(view->pendingWork() > 0);
    QPointer<SftpView> left = view.release();
    left->retire();
    QVERIFY(left && !left->isVisible());
    QCOMPARE(m_sessions.browserCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!left, 60000);
    QTRY_COMPARE(m_sessions.browserCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 60000);
    QCOMPARE(readFile(target.filePath(QStringLiteral("beta.txt"))), readFile(local(QStringLiteral("beta.txt"))));
    QCOMPARE(readFile(copy), readFile(local(QStringLiteral("beta.txt"))));
    QStringList told = m_notices.texts();
    told.sort();
    QCOMPARE(told,
             (QStringList{QStringLiteral("Archivo descargado"), QStringLiteral("Archivo transferido con éxito")}));
    QCOMPARE(m_exits, 0);
    QVERIFY(QFile::remove(copy));
}

QTEST_MAIN(TestSftpView)
#include "tst_sftp_view.moc"
