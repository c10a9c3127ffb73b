// Full-screen programs in the real window against a real sshd, in the keyboard mode "terminal":
// the locale and COLORTERM the session sends, Alt+. of readline, mouse reports in SGR form read
// raw on the server, vim (its status line, its dark background from the colour query, Ctrl+V's
// block mode) and a click on a file in mc.

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "services/TerminalPreferences.h"
#include "ui/widgets/cards/HostCard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

using namespace Journey;
using namespace UserSteps;

namespace {

// The screen row that holds `text`, or -1.
int rowWith(const TerminalView* terminal, const QString& text)
{
    const QStringList screen = terminalScreen(terminal);
    for (int row = 0; row < screen.size(); ++row) {
        if (screen[row].contains(text))
            return row;
    }
    return -1;
}

bool screenHasLine(const TerminalView* terminal, const QString& line)
{
    return terminalScreen(terminal).contains(line);
}

// The middle of a cell of the terminal, in the viewport's coordinates.
QPoint cellCentre(const TerminalView* terminal, int column, int row)
{
    const QSize cell = terminal->cellSize();
    return {column * cell.width() + cell.width() / 2, row * cell.height() + cell.height() / 2};
}

QRgb backgroundAt(const TerminalView* terminal, int column, int row)
{
    const TerminalEmulator* emulator = terminal->emulator();
    return emulator->cell(emulator->scrollbackLines() + row, column).background;
}

} // namespace

class TestE2eFullScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fullScreenProgramsLocaleAndMouse();
};

void TestE2eFullScreen::fullScreenProgramsLocaleAndMouse()
{
    // This machine's locale, as a user's desktop session has it; the server sets none itself
    // (no PAM, no /etc/default/locale in the session), so what the shell has came from us.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_TIME", "C.UTF-8");
    qunsetenv("LC_ALL");
    SshTestServer::Options options;
    options.configLines << QStringLiteral("AcceptEnv COLORTERM");
    QString problem;
    const auto sshd = SshTestServer::startPrivate(QStringLiteral("fullscreen"), options, &problem);
    QVERIFY2(sshd, qPrintable(problem));
    // A folder the test user can read and write, for vim's swap file and mc's settings.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/e2e-fullscreen-XXXXXX"));
    QVERIFY(work.isValid());
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
        QFile file(work.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    QVERIFY(SshTestServer::giveTo(work.path(), sshd->user()));

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Tere")))));
    // The preferences file's key (the preferences dialog will show it).
    TerminalPreferences::setKeyboardMode(KeyboardMode::Terminal);
    HostCard* card =
        addHost(program, {QStringLiteral("pantalla"), sshd->host(), sshd->port(), sshd->user(), sshd->password()});
    QVERIFY(card);
    TerminalView* terminal = openTerminal(card);
    QVERIFY(terminal);
    QCOMPARE(terminal->keyboardMode(), KeyboardMode::Terminal);
    const TerminalEmulator* emulator = terminal->emulator();

    // The locale and COLORTERM arrived as environment requests, and readline keeps "ñ".
    typeLine(terminal, QStringLiteral("locale; echo color:$COLORTERM"));
    QTest::keyClicks(terminal, QStringLiteral("echo e"));
    QKeyEvent enye(QEvent::KeyPress, Qt::Key_Ntilde, Qt::NoModifier, QStringLiteral("ñ"));
    QApplication::sendEvent(terminal, &enye);
    QTest::keyClicks(terminal, QStringLiteral("e-$((1+1))"));
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("LANG=C.UTF-8"))));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("LC_TIME=C.UTF-8"))));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("color:truecolor"))));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("ñ typed and echoed"),
                                   [&] { return screenHasLine(terminal, QStringLiteral("eñe-2")); })));

    // Alt+. brings back the last argument of the previous line.
    typeLine(terminal, QStringLiteral("echo uno ultimo-arg"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("uno ultimo-arg\n"))));
    QTest::keyClicks(terminal, QStringLiteral("echo x"));
    QTest::keyClick(terminal, Qt::Key_Period, Qt::AltModifier);
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the last argument echoed"),
                                   [&] { return screenHasLine(terminal, QStringLiteral("xultimo-arg")); })));

    // A click while the host asked for SGR reports: the server reads the raw bytes.
    typeLine(terminal, QStringLiteral("printf '\\e[?1000h\\e[?1006h'; stty raw -echo; IFS= read -r -d m r; stty sane; "
                                      "printf '\\e[?1000l\\e[?1006l'; printf 'raton:%s\\n' \"$(printf %s \"$r\" | "
                                      "od -An -tx1 | tr -d ' \\n')\""));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("mouse reports asked for"),
                                   [&] { return emulator->mouseMode() == TerminalModes::Mouse::Clicks; })));
    QTest::mouseClick(terminal->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(terminal, 9, 4));
    // ESC [ < 0 ; 1 0 ; 5 M, then the release up to its final "m" (which ends the read).
    const QString press = QStringLiteral("1b5b3c303b31303b354d");
    JOURNEY_STEP(QVERIFY(
        waitForTerminalText(terminal, QStringLiteral("raton:") + press + QStringLiteral("1b5b3c303b31303b35"))));

    // vim: its status line in the cells, the dark background it learned from the colour query,
    // Ctrl+V as its block mode.
    typeLine(terminal,
             QStringLiteral("cd %1 && vim -u NONE -i NONE -N -c 'set laststatus=2' notas.txt").arg(work.path()));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("vim's status line"), [&] {
        const QStringList screen = terminalScreen(terminal);
        return emulator->modes().alternateScreen && screen.size() >= 2 &&
               screen[screen.size() - 2].startsWith(QStringLiteral("notas.txt"));
    })));
    const int statusLine = emulator->scrollbackLines() + emulator->rows() - 2;
    QVERIFY(emulator->cell(statusLine, 0).reverse || emulator->cell(statusLine, 0).bold);
    QTest::keyClicks(terminal, QStringLiteral(":set bg?"));
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("vim says the background is dark"), [&] {
        return terminalScreen(terminal).last().contains(QStringLiteral("background=dark"));
    })));
    QTest::keyClick(terminal, Qt::Key_V, Qt::ControlModifier, 0);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("vim in block mode"), [&] {
        return terminalScreen(terminal).last().contains(QStringLiteral("-- VISUAL BLOCK --"));
    })));
    QTest::keyClick(terminal, Qt::Key_Escape);
    QTest::keyClicks(terminal, QStringLiteral(":q!"));
    QTest::keyClick(terminal, Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("vim gone"), [&] { return !emulator->modes().alternateScreen; })));

    // mc: a click on a file moves its selection bar there.
    typeLine(terminal, QStringLiteral("XDG_CONFIG_HOME=%1/cfg XDG_DATA_HOME=%1/data XDG_CACHE_HOME=%1/cache "
                                      "mc --nosubshell %1 %1")
                           .arg(work.path()));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("mc shows its files and listens to the mouse"), [&] {
        return emulator->mouseMode() != TerminalModes::Mouse::None &&
               rowWith(terminal, QStringLiteral("gamma.txt")) > 0;
    })));
    const int upRow = rowWith(terminal, QStringLiteral("/.."));
    const int gammaRow = rowWith(terminal, QStringLiteral("gamma.txt"));
    QVERIFY(upRow > 0 && gammaRow > upRow);
    const int gammaColumn = static_cast<int>(terminalScreen(terminal)[gammaRow].indexOf(QStringLiteral("gamma.txt")));
    const QRgb bar = backgroundAt(terminal, gammaColumn, upRow);
    QVERIFY(backgroundAt(terminal, gammaColumn, gammaRow) != bar);
    QTest::mouseClick(terminal->viewport(), Qt::LeftButton, Qt::NoModifier,
                      cellCentre(terminal, gammaColumn, gammaRow));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("mc's bar on the clicked file"), [&] {
        return backgroundAt(terminal, gammaColumn, gammaRow) == bar &&
               backgroundAt(terminal, gammaColumn, upRow) != bar;
    })));
    QTest::keyClick(terminal, Qt::Key_F10);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("mc gone"), [&] { return !emulator->modes().alternateScreen; })));
}

QTEST_MAIN(TestE2eFullScreen)
#include "tst_e2e_fullscreen.moc"
