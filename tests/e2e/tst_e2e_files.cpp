// File page journeys through the window against the test sshd: two panes on two hosts, the
// operations of the browser with their real choosers and dialogs, a host-to-host transfer (which
// the pane showing the destination lists at once), quitting while an upload runs, and a failed
// pick on the file page that must not reach into a terminal opened afterwards.

#include "BackendProcess.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/navigator/PageNavigator.h"
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "platform/terminalview/TerminalView.h"
#include "ui/MyApp.h"
#include "ui/pages/IconsView.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/pages/VisorHostView.h"
#include "ui/theme/AppColors.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

using namespace FilePageSteps;
using namespace Journey;
using namespace UserSteps;

namespace {

// Drives the program's window through three file journeys and checks each outcome both in the
// window and straight on the test server's disk. Every journey starts a BackendProcess, points a
// RunningProgram at it, registers an account and adds its hosts through the user interface. The
// journeys share one SSH server and its account homes, so created names carry a random tag and
// scope guards remove what is left there. Notice marks taken before an action tie later notices to
// it. The helpers in this namespace report a failed wait at the caller's line and leave it to the
// journey to stop.
QString newTag()
{
    // Id128 gives 32 hex digits without braces or dashes, so the ten kept here fit into a file
    // name as they are.
    return QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty content also
// fails when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content and counts a short write as a failure. The file is closed on return, so
// the bytes can be read or uploaded straight away.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Fills whole 32-bit words, so the size has to be a multiple of 4: 300 * 1024 = 307200 bytes make
// 76800 words. With another size the last one to three bytes would stay uninitialised.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Waits up to 60 seconds for a name to appear, or with present = false to go. The default location
// is evaluated at the call, so a timeout points to the journey's own line.
bool waitForListed(const SftpView* browser, const QString& name, bool present = true,
                   std::source_location where = std::source_location::current())
{
    // The browser may be destroyed while the wait runs. The guard then turns null and the
    // condition stays false, even when waiting for a name to go, so a vanished browser does not
    // pass for a removed file.
    const QPointer<const SftpView> guard(browser);
    return waitUntil(
        QStringLiteral("\"%1\" %2 the list").arg(name, present ? QStringLiteral("in") : QStringLiteral("gone from")),
        [&] { return guard && listed(guard).contains(name) == present; }, 60000, where);
}

// Clicks a row once, which is how a folder is entered. The click goes to the viewport because the
// row's centre is given in its coordinates; a null point means that the row was not found.
bool tapRow(SftpView* browser, const QString& name, std::source_location where = std::source_location::current())
{
    const QPoint centre = rowCentre(browser, name);
    if (centre.isNull()) {
        fail(QStringLiteral("no row \"%1\"").arg(name), where);
        return false;
    }
    click(browser->list()->viewport(), centre);
    return true;
}

// Types a name into the browser's name dialog and presses "Crear".
bool nameInDialog(const QString& fieldLabel, const QString& name,
                  std::source_location where = std::source_location::current())
{
    CustomInputField* field = waitForField(fieldLabel, nullptr, defaultTimeoutMs, where);
    if (!field)
        return false;
    typeInto(field, name);
    // The button is looked up in the window that holds the field, so a "Crear" in another window
    // is not pressed.
    QAbstractButton* create = waitForButton(QStringLiteral("Crear"), field->window(), defaultTimeoutMs, where);
    if (!create)
        return false;
    click(create);
    return true;
}

// Answers the question about a name the download folder already holds with the button `label`.
std::unique_ptr<DialogAnswerer> answerExistingFile(const QString& label)
{
    return std::make_unique<DialogAnswerer>(DialogAnswerer::named(QStringLiteral("existingFileDialog")),
                                            [label](QWidget* dialog) {
                                                for (auto* button : dialog->findChildren<QAbstractButton*>())
                                                    if (button->text() == label) {
                                                        click(button);
                                                        return;
                                                    }
                                                fail(QStringLiteral("the question has no \"%1\"").arg(label));
                                                dialog->close();
                                            });
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and that order matters: the first
// journey insists on the host-key question, which does not come once this process has met the
// server.
class TestE2eFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filePageFromFreshStart();
    void quitDuringUploadLeavesNoPartialFile();
    void filePagePickLeavesTheTerminalAlone();
};

// A failure here keeps Qt Test from running the journeys. Access to the server's files is required
// because they read and write the account homes directly through QFile.
void TestE2eFiles::initTestCase()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    QVERIFY2(sshd.canInspect(), "these journeys read the test server's files");
}

void TestE2eFiles::filePageFromFreshStart()
{
    const SshTestServer& sshd = SshTestServer::shared();
    const QString tag = newTag();
    const QString homeUno = SshTestServer::homeOf(sshd.user());
    const QString homeDos = SshTestServer::homeOf(sshd.user2());
    const QString markUno = QStringLiteral("marca-uno-") + tag;
    const QString markDos = QStringLiteral("marca-dos-") + tag;
    const QString folder = QStringLiteral("carpeta-") + tag;
    const QString emptyFile = QStringLiteral("nota-") + tag + QStringLiteral(".txt");
    const QString uploadName = QStringLiteral("subida-") + tag + QStringLiteral(".bin");
    const QString arrivals = homeDos + QStringLiteral("/quelvarDownload");
    const QString transferred = arrivals + QLatin1Char('/') + uploadName;
    // The right pane waits in the folder the transfer writes into.
    const bool madeArrivals = !QFileInfo::exists(arrivals);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(homeUno + QLatin1Char('/') + markUno);
        QFile::remove(homeDos + QLatin1Char('/') + markDos);
        QDir(homeUno + QLatin1Char('/') + folder).removeRecursively();
        QFile::remove(transferred);
        if (madeArrivals)
            QDir().rmdir(arrivals);
    });
    QVERIFY(QDir().mkpath(arrivals));
    QVERIFY(SshTestServer::giveTo(arrivals, sshd.user2()));
    // Each account's home holds a mark of its own, so a pane shows whose files it lists.
    QVERIFY(writeFile(homeUno + QLatin1Char('/') + markUno, "uno"));
    QVERIFY(writeFile(homeDos + QLatin1Char('/') + markDos, "dos"));
    QVERIFY(SshTestServer::giveTo(homeUno + QLatin1Char('/') + markUno, sshd.user()));
    QVERIFY(SshTestServer::giveTo(homeDos + QLatin1Char('/') + markDos, sshd.user2()));

    QTemporaryDir local;
    const QByteArray content = randomBytes(300 * 1024);
    const QString localFile = local.filePath(uploadName);
    QVERIFY(writeFile(localFile, content));
    const QString downloads = local.filePath(QStringLiteral("descargas"));
    QVERIFY(QDir().mkpath(downloads));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("dos"), sshd.host(), sshd.port(), sshd.user2(), sshd.password2()})));

    // A fresh start (signed in from the stored token), then straight to the file page.
    program.end();
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    const int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));

    // Left pane: host "uno", after its key question.
    VisorHostView* left = paneAt(0);
    VisorHostView* right = paneAt(1);
    QVERIFY(left && right);
    HostCard* unoCard = waitForHostCard(QStringLiteral("uno"), left);
    QVERIFY(unoCard);
    doubleClick(unoCard);
    QWidget* question = waitForNamed(QStringLiteral("hostKeyDialog"), 60000);
    QVERIFY(question);
    QAbstractButton* accept = question->findChild<QAbstractButton*>(QStringLiteral("hostKeyAccept"));
    QVERIFY(accept);
    click(accept);
    SftpView* browser = waitForBrowser(left);
    QVERIFY(browser);
    JOURNEY_STEP(QVERIFY(waitForListed(browser, markUno)));
    QVERIFY(!listed(browser).contains(markDos));

    // Right pane: host "dos" (same server, known key), its own files.
    HostCard* dosCard = waitForHostCard(QStringLiteral("dos"), right);
    QVERIFY(dosCard);
    doubleClick(dosCard);
    SftpView* other = waitForBrowser(right);
    QVERIFY(other);
    JOURNEY_STEP(QVERIFY(waitForListed(other, markDos)));
    QVERIFY(!listed(other).contains(markUno));
    QVERIFY(listed(browser).contains(markUno));
    JOURNEY_STEP(QVERIFY(tapRow(other, QStringLiteral("quelvarDownload"))));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the right pane in the transfers' folder"), [&] {
        return other->currentPath() == QStringLiteral(".//quelvarDownload") && !listed(other).contains(markDos);
    })));
    QVERIFY(!listed(other).contains(uploadName));

    // A new folder, and into it.
    int step = program.noticeMark();
    QAbstractButton* newFolder = waitForToolTip(QStringLiteral("Crear floder"), browser);
    QVERIFY(newFolder);
    click(newFolder);
    JOURNEY_STEP(QVERIFY(nameInDialog(QStringLiteral("Nombre de la carpeta"), folder)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Carpeta creada"), step)));
    JOURNEY_STEP(QVERIFY(waitForListed(browser, folder)));
    QVERIFY(QFileInfo(homeUno + QLatin1Char('/') + folder).isDir());
    JOURNEY_STEP(QVERIFY(tapRow(browser, folder)));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the new folder listed"), [&] {
        return browser->currentPath() == QStringLiteral(".//") + folder && !listed(browser).contains(markUno);
    })));
    const QString remoteFolder = homeUno + QLatin1Char('/') + folder;

    // An empty file, after an empty name: the question stays and says why beside its field, in
    // plain red text and not as a notice of the window.
    QAbstractButton* newFile = waitForToolTip(QStringLiteral("Crear archivo"), browser);
    QVERIFY(newFile);
    click(newFile);
    JOURNEY_STEP(QVERIFY(nameInDialog(QStringLiteral("Nombre del archivo"), QString())));
    CustomInputField* nameField = waitForField(QStringLiteral("Nombre del archivo"));
    QVERIFY(nameField);
    QLabel* refusal = waitForLabel(QStringLiteral("El nombre del archivo no puede estar vacío"), nameField->window());
    JOURNEY_STEP(QVERIFY(refusal));
    QCOMPARE(refusal->palette().color(QPalette::WindowText), AppColors::errorText());
    const NoticeArea* notices = program.window().noticeArea();
    QCOMPARE(notices->pendingCount(), 0);
    QVERIFY(!notices->currentNotice() || notices->currentNotice()->text() != refusal->text());
    step = program.noticeMark();
    JOURNEY_STEP(QVERIFY(nameInDialog(QStringLiteral("Nombre del archivo"), emptyFile)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo creado"), step)));
    JOURNEY_STEP(QVERIFY(waitForListed(browser, emptyFile)));
    QVERIFY(QFileInfo(remoteFolder + QLatin1Char('/') + emptyFile).isFile());
    QCOMPARE(QFileInfo(remoteFolder + QLatin1Char('/') + emptyFile).size(), 0);

    // An upload through the file chooser.
    step = program.noticeMark();
    QAbstractButton* upload = waitForToolTip(QStringLiteral("Subir archivo"), browser);
    QVERIFY(upload);
    {
        const auto chooser = chooseInNextFileDialog(localFile);
        click(upload);
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the file chooser"), [&] { return chooser->answered(); })));
    }
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo subido con éxito"), step)));
    JOURNEY_STEP(QVERIFY(waitForListed(browser, uploadName)));
    QCOMPARE(readAll(remoteFolder + QLatin1Char('/') + uploadName), content);

    // Its download through the folder chooser: the same bytes.
    step = program.noticeMark();
    {
        const auto chooser = chooseInNextFileDialog(downloads);
        JOURNEY_STEP(QVERIFY(pressAndChoose(browser, uploadName, QStringLiteral("Descargar"))));
        JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo descargado"), step)));
        QVERIFY(chooser->answered());
    }
    QCOMPARE(readAll(downloads + QLatin1Char('/') + uploadName), content);

    // Downloaded again into the same folder, which holds the name now: the question, answered
    // "Conservar ambos" and then "Reemplazar".
    const QString first = downloads + QLatin1Char('/') + uploadName;
    const QString second = downloads + QStringLiteral("/subida-") + tag + QStringLiteral(" (1).bin");
    QVERIFY(writeFile(first, "cambiado aquí"));
    for (const QString& answer : {QStringLiteral("Conservar ambos"), QStringLiteral("Reemplazar")}) {
        step = program.noticeMark();
        const auto chooser = chooseInNextFileDialog(downloads);
        const auto existing = answerExistingFile(answer);
        JOURNEY_STEP(QVERIFY(pressAndChoose(browser, uploadName, QStringLiteral("Descargar"))));
        JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo descargado"), step)));
        QVERIFY(existing->answered());
        QVERIFY2(existing->seenText().contains(uploadName), qPrintable(existing->seenText()));
        QCOMPARE(readAll(first), answer == QLatin1String("Reemplazar") ? content : QByteArray("cambiado aquí"));
        QCOMPARE(readAll(second), content);
    }
    QCOMPARE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Its transfer to host "dos", chosen by its card in the dialog.
    step = program.noticeMark();
    JOURNEY_STEP(QVERIFY(transferTo(browser, uploadName, QStringLiteral("dos"))));
    JOURNEY_STEP(
        QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo transferido con éxito"), step)));
    QCOMPARE(readAll(transferred), content);
    QCOMPARE(readAll(remoteFolder + QLatin1Char('/') + uploadName), content);
    // The right pane, which shows the destination's folder, lists the new file without a tap.
    JOURNEY_STEP(QVERIFY(waitForListed(other, uploadName)));

    // Deleting the empty file, after the confirmation.
    step = program.noticeMark();
    JOURNEY_STEP(QVERIFY(pressAndChoose(browser, emptyFile, QStringLiteral("Eliminar"))));
    QAbstractButton* confirm = waitForButton(QStringLiteral("Aceptar"));
    QVERIFY(confirm);
    click(confirm);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Archivo eliminado"), step)));
    JOURNEY_STEP(QVERIFY(waitForListed(browser, emptyFile, false)));
    QVERIFY(!QFileInfo::exists(remoteFolder + QLatin1Char('/') + emptyFile));
    QVERIFY(listed(browser).contains(uploadName));

    // The other pane kept its own host all along.
    QAbstractButton* back = waitForToolTip(QStringLiteral("Atrás"), other);
    QVERIFY(back);
    click(back);
    JOURNEY_STEP(QVERIFY(waitForListed(other, markDos)));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
}

// Starts a 1 GiB upload, closes the window while it runs and confirms the question. It passes only
// if the upload was provably unfinished at that moment and the server's home ends up without a
// tagged file.
void TestE2eFiles::quitDuringUploadLeavesNoPartialFile()
{
    const SshTestServer& sshd = SshTestServer::shared();
    const QString tag = newTag();
    const QString home = SshTestServer::homeOf(sshd.user());
    const QString uploadName = QStringLiteral("grande-") + tag + QStringLiteral(".bin");
    // Goes by the tag and not by uploadName, since a partial file may carry another name. The
    // browser never leaves the home folder here, so that is where the upload lands.
    const auto cleanUp = qScopeGuard([&] {
        for (const QString& name : filesTagged(home, tag))
            QFile::remove(home + QLatin1Char('/') + name);
    });

    // Large enough to be under way for a while on loopback: a sparse local file of 1 GiB.
    QTemporaryDir local;
    const QString localFile = local.filePath(uploadName);
    const qint64 size = qint64(1) << 30;
    {
        QFile file(localFile);
        // Resizing sets the length without writing data, so the 1073741824 bytes cost hardly any
        // local disk space where sparse files are supported, yet the upload still has to send all
        // of them.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    VisorHostView* pane = paneAt(0);
    QVERIFY(pane);
    HostCard* card = waitForHostCard(QStringLiteral("uno"), pane);
    QVERIFY(card);
    // The key question comes unless an earlier journey of this process met the server already.
    const auto keyQuestion = acceptingHostKeys();
    doubleClick(card);
    SftpView* browser = waitForBrowser(pane);
    QVERIFY(browser);

    const int mark = program.noticeMark();
    QAbstractButton* upload = waitForToolTip(QStringLiteral("Subir archivo"), browser);
    QVERIFY(upload);
    {
        const auto chooser = chooseInNextFileDialog(localFile);
        click(upload);
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the file chooser"), [&] { return chooser->answered(); })));
    }
    // Bytes are arriving on the server.
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the upload under way"), [&] {
        const QStringList names = filesTagged(home, tag);
        return !names.isEmpty() && QFileInfo(home + QLatin1Char('/') + names.first()).size() > 0;
    })));

    // Closing the window asks first; the user confirms while the upload is still running.
    bool stillRunning = false;
    // Prepared before close(), which brings up the question. The handler samples the upload before
    // it presses the button, because confirming ends the transfer: no error since the mark, a
    // tagged file present, and fewer bytes than the full size. Without the button it closes the
    // dialog, so the journey fails instead of waiting on an open question.
    DialogAnswerer quit(DialogAnswerer::named(QStringLiteral("quitWhileTransferringDialog")), [&](QWidget* dialog) {
        const QStringList names = filesTagged(home, tag);
        stillRunning = program.errorsSince(mark).isEmpty() && !names.isEmpty() &&
                       QFileInfo(home + QLatin1Char('/') + names.first()).size() < size;
        if (auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("quitConfirm"))) {
            click(confirm);
        } else {
            fail(QStringLiteral("the question has no \"quitConfirm\" button"));
            dialog->close();
        }
    });
    program.window().close();
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the question before quitting"), [&] { return quit.answered(); })));
    // If the upload had already finished, the checks below would say nothing about an interrupted
    // one.
    QVERIFY2(stillRunning, "the upload ended before the question was answered");
    JOURNEY_STEP(
        QVERIFY(waitUntil(QStringLiteral("the window closed"), [&] { return !program.window().isVisible(); })));
    program.end();

    // Nothing of the upload is left on the server, under its name or any other.
    JOURNEY_STEP(QVERIFY(
        waitUntil(QStringLiteral("the partial file removed"), [&] { return filesTagged(home, tag).isEmpty(); })));
    // A mark is a position in the notice list, so mid(mark) yields the notices since the upload
    // began, including those raised while quitting.
    for (const RunningProgram::Notice& notice : program.notices().mid(mark))
        QVERIFY2(notice.text != QStringLiteral("Archivo subido con éxito"), "the upload was reported as done");
}

void TestE2eFiles::filePagePickLeavesTheTerminalAlone()
{
    const SshTestServer& sshd = SshTestServer::shared();
    // A saved host that hangs up at once: it counts every connection made to it.
    QTcpServer hangsUp;
    QVERIFY(hangsUp.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = hangsUp.serverPort();
    int connections = 0;
    connect(&hangsUp, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = hangsUp.nextPendingConnection()) {
            ++connections;
            socket->abort();
            socket->deleteLater();
        }
    });
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(QVERIFY(addHost(
        program, {QStringLiteral("muerto"), QStringLiteral("127.0.0.1"), deadPort, sshd.user(), sshd.password()})));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));

    // Picking the dead host on the file page: the browser says so and the pane lists the hosts again.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("SFTP"))));
    VisorHostView* pane = paneAt(0);
    QVERIFY(pane);
    HostCard* dead = waitForHostCard(QStringLiteral("muerto"), pane);
    QVERIFY(dead);
    int mark = program.noticeMark();
    doubleClick(dead);
    JOURNEY_STEP(
        QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Error al conectar con el servidor"), mark)));
    JOURNEY_STEP(QVERIFY(waitForHostCard(QStringLiteral("muerto"), pane)));

    // The pick itself opened no terminal connection: only the browser's own attempt reached the
    // dead host, and showing the hosts page adds none.
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Hosts"))));
    HostCard* uno = waitForHostCard(QStringLiteral("uno"), waitForPage(QStringLiteral("DashboardView")));
    QVERIFY(uno);
    QCOMPARE(connections, 1);
    const QString idUno = uno->host()._id;
    const auto keyQuestion = acceptingHostKeys();

    // Opening "uno": the picked host has a tab too, and as the first tab it tries to connect.
    // Its failure is told and takes its own tab away, but never the user from the working one.
    mark = program.noticeMark();
    doubleClick(uno);
    TerminalViewPage* page = waitForOne<TerminalViewPage>(
        QStringLiteral("live terminal of uno"),
        [&](TerminalViewPage* tab) { return tab->hostId() == idUno && tab->showsTerminal(); }, 60000);
    QVERIFY(page);
    const QString failure = program.waitForErrorNotice(mark);
    JOURNEY_STEP(QVERIFY2(failure.contains(QStringLiteral("127.0.0.1:%1").arg(deadPort)), qPrintable(failure)));
    QCOMPARE(connections, 2);
    auto* tabs = qobject_cast<QTabBar*>(waitForNamed(QStringLiteral("hostTabs")));
    QVERIFY(tabs);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("only uno's tab left"), [&] { return tabs->count() == 1; })));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Servidor ") + idUno);
    typeLine(page->terminalView(), QStringLiteral("echo aqui-$((7*6))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(page->terminalView(), QStringLiteral("aqui-42"))));
    typeLine(page->terminalView(), QStringLiteral("echo sigo-$((7*7))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(page->terminalView(), QStringLiteral("sigo-49"))));
    // On a fast run all of this fits in the hosts page's fade-out; once no page change is under
    // way, only the workspace may be on screen (a move to the hosts page would have hidden it).
    PageNavigator* pages = program.window().navigator();
    QVERIFY(waitUntil(QStringLiteral("page changes end"), [pages] { return !pages->isAnimating(); }));
    QVERIFY(page->isVisible());
    QVERIFY(visibleWidgets<QWidget>([](QWidget* w) {
                return w->objectName() == QLatin1String("DashboardView");
            }).isEmpty());
}

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestE2eFiles)
#include "tst_e2e_files.moc"
