// The terminal view in front of a real shell on the sshd of the `sshd` fixture: searching what the
// shell printed (moving, scrolling, case, new output, wrapped lines), the primary selection and the
// middle button, and pastes of several lines with and without bracketed paste.
//
// Runs on a virtual X server (xvfb-run): the offscreen platform has no primary selection.

#include "platform/ssh/SshConnection.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalSearchBar.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/TerminalProvider.h"

#include "SessionTestKit.h"
#include "SshTestServer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

const SshTestServer& server()
{
    return SshTestServer::shared();
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A connected session shown in a view, as a terminal tab shows it.
struct Shell {
    std::shared_ptr<TerminalProvider> session = TerminalProvider::create();
    std::unique_ptr<TerminalView> view;
    QByteArray sent; // everything the terminal sent to the shell since the prompt

    TerminalEmulator& terminal() const { return session->terminal(); }

    bool start()
    {
        view = std::make_unique<TerminalView>(&terminal());
        view->resize(820, 420);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            return false;
        const QFuture<void> started =
            session->initTerminal(server().host(), server().password(), server().port(), server().user());
        if (!QTest::qWaitFor([&] { return started.isFinished(); }, 20000) || !session->isConnected())
            return false;
        // The prompt first: what is typed before it would be echoed out of place.
        if (!QTest::qWaitFor([&] { return screen().contains(QLatin1String("$")); }, 10000))
            return false;
        QObject::connect(&terminal(), &TerminalEmulator::outputReady, view.get(),
                         [this](const QByteArray& bytes) { sent += bytes; });
        view->setFocus();
        return true;
    }

    QString screen() const
    {
        QStringList lines;
        for (int line = 0; line < terminal().lineCount(); ++line)
            lines << terminal().lineText(line);
        return lines.join(QLatin1Char('\n'));
    }
    bool shows(const QString& text, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return screen().contains(text); }, timeoutMs);
    }
    // Whether some line of the store is exactly `text`.
    int prompts() const
    {
        const QStringList lines = screen().split(QLatin1Char('\n'));
        return int(
            std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith(QLatin1Char('$')); }));
    }
    // Ctrl+C, then the shell's next prompt: what is typed before it would be thrown away with
    // the interrupted program's input.
    bool interrupt()
    {
        const int before = prompts();
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        return QTest::qWaitFor([&] { return prompts() > before; }, 10000);
    }
    bool hasLine(const QString& text) const { return screen().split(QLatin1Char('\n')).contains(text); }
    // Types a command line into the view and presses Enter; waits for `until` to show.
    bool run(const QString& command, const QString& until)
    {
        QTest::keyClicks(view.get(), command);
        QTest::keyClick(view.get(), Qt::Key_Return);
        return shows(until);
    }

    TerminalSearchBar* bar() const { return view->searchBar(); }
    QString count() const { return bar()->countLabel()->text(); }
    bool countIs(const QString& text) const
    {
        return QTest::qWaitFor([&] { return count() == text; }, 5000);
    }
    // Store line of the current match, and whether the view shows it.
    int currentLine() const
    {
        const auto current = view->search()->current();
        return current ? int(current->line - terminal().droppedLines()) : -1;
    }
    bool currentInView() const
    {
        const int line = currentLine();
        return line >= view->topLine() && line < view->topLine() + terminal().rows();
    }
    QRgb pixelAt(int column, int line) const
    {
        const QImage image = view->viewport()->grab().toImage();
        const QSize cell = view->cellSize();
        return image.pixel(column * cell.width() + 1, (line - view->topLine()) * cell.height() + 1);
    }
};

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class TestTerminalViewSsh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchFindsShellOutputAndMoves();
    void searchKeepsUpWithOutput();
    void searchBarKeepsItsKeys();
    void selectionGoesToPrimaryAndMiddleButtonPastes();
    void pasteOfSeveralLines();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
};

void TestTerminalViewSsh::initTestCase()
{
    QVERIFY2(server().isUsable(), qPrintable(server().problem()));
    QVERIFY(m_dir.isValid());
}

void TestTerminalViewSsh::init()
{
    SshConnectionParams params;
    params.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    params.hostKeyPrompt = std::make_shared<FixedHostKeyPrompt>(FixedHostKeyPrompt::Answer::Accept);
    SessionManager::setSshDefaults(params);
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
}

void TestTerminalViewSsh::cleanup()
{
    m_navigator.reset();
    m_notices.reset();
    QVERIFY(SshConnection::waitForAllWorkers(15000));
}

void TestTerminalViewSsh::searchFindsShellOutputAndMoves()
{
    Shell shell;
    QVERIFY(shell.start());
    // The command line spells the word in two pieces, so only the output holds it.
    QVERIFY(shell.run(QStringLiteral("for i in $(seq 1 40); do echo \"Ha\"\"llazgo $i\"; done; echo fin"),
                      QStringLiteral("Hallazgo 40")));
    QVERIFY(shell.hasLine(QStringLiteral("Hallazgo 1")));
    shell.sent.clear();

    QVERIFY(!shell.view->isSearchOpen());
    QTest::keyClick(shell.view.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(shell.view->isSearchOpen());
    QVERIFY(shell.bar()->field()->hasFocus());
    QCOMPARE(shell.bar()->field()->placeholderText(), QStringLiteral("Buscar"));
    QCOMPARE(shell.sent, QByteArray()); // the shortcut is the view's, not the shell's

    QTest::keyClicks(shell.bar()->field(), QStringLiteral("hallazgo"));
    QCOMPARE(shell.count(), QStringLiteral("40 de 40")); // the newest match first
    QVERIFY2(shell.currentInView(), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                   .arg(shell.currentLine())
                                                   .arg(shell.view->topLine())
                                                   .arg(shell.terminal().rows())
                                                   .arg(shell.terminal().scrollbackLines())));
    const int newest = shell.currentLine();
    QCOMPARE(shell.terminal().lineText(newest), QStringLiteral("Hallazgo 40"));

    // Enter goes on past the end to the oldest, which is out of sight: the view scrolls to it.
    QTest::keyClick(shell.bar()->field(), Qt::Key_Return);
    QCOMPARE(shell.count(), QStringLiteral("1 de 40"));
    QCOMPARE(shell.terminal().lineText(shell.currentLine()), QStringLiteral("Hallazgo 1"));
    QVERIFY2(shell.currentInView(), qPrintable(QStringLiteral("%1 %2 %3 %4 %5")
                                                   .arg(shell.currentLine())
                                                   .arg(shell.view->topLine())
                                                   .arg(shell.terminal().rows())
                                                   .arg(shell.terminal().scrollbackLines())
                                                   .arg(shell.view->verticalScrollBar()->value())));
    QVERIFY(shell.view->verticalScrollBar()->value() < shell.view->verticalScrollBar()->maximum());
    // The current match and the others are painted in their own colours, their text dark.
    const TerminalPalette& palette = shell.terminal().palette();
    QVERIFY(channelDistance(shell.pixelAt(0, shell.currentLine()), palette.currentSearchHitBackground) < 16);
    QVERIFY(channelDistance(shell.pixelAt(0, shell.currentLine() + 1), palette.searchHitBackground) < 16);
    QVERIFY(channelDistance(shell.pixelAt(9, shell.currentLine() + 1), palette.background) < 16); // past the match

    QTest::keyClick(shell.bar()->field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(shell.count(), QStringLiteral("40 de 40"));
    QVERIFY(shell.currentInView());
    QTest::mouseClick(shell.bar()->previousButton(), Qt::LeftButton);
    QCOMPARE(shell.count(), QStringLiteral("39 de 40"));
    QTest::mouseClick(shell.bar()->nextButton(), Qt::LeftButton);
    QCOMPARE(shell.currentLine(), newest);

    // Case: off finds any case, on only the case typed.
    struct Step {
        bool caseSensitive;
        QString pattern;
        QString count;
    };
    const Step steps[] = {
        {false, QStringLiteral("HALLAZGO 40"), QStringLiteral(" de 1")},
        {true, QStringLiteral("HALLAZGO 40"), QStringLiteral("Sin resultados")},
        {true, QStringLiteral("Hallazgo 40"), QStringLiteral(" de 1")},
        {true, QStringLiteral("hallazgo"), QStringLiteral("Sin resultados")},
        {false, QStringLiteral("hallazgo 4"), QStringLiteral(" de 2")}, // 4 and 40
    };
    for (const Step& step : steps) {
        if (shell.bar()->caseButton()->isChecked() != step.caseSensitive)
            QTest::mouseClick(shell.bar()->caseButton(), Qt::LeftButton);
        shell.bar()->field()->selectAll();
        QTest::keyClicks(shell.bar()->field(), step.pattern);
        QVERIFY2(shell.count().endsWith(step.count), qPrintable(step.pattern + QLatin1String(": ") + shell.count()));
    }
    QCOMPARE(shell.bar()->caseButton()->toolTip(), QStringLiteral("Distinguir mayúsculas"));
    QCOMPARE(shell.sent, QByteArray()); // nothing typed in the bar went to the shell
}

void TestTerminalViewSsh::searchKeepsUpWithOutput()
{
    Shell shell;
    QVERIFY(shell.start());
    QVERIFY(shell.run(QStringLiteral("for i in 1 2 3; do echo \"Ra\"\"stro $i\"; done"), QStringLiteral("Rastro 3")));
    shell.view->openSearch();
    QTest::keyClicks(shell.bar()->field(), QStringLiteral("rastro"));
    QCOMPARE(shell.count(), QStringLiteral("3 de 3"));
    QTest::keyClick(shell.bar()->field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(shell.count(), QStringLiteral("2 de 3"));
    const QString currentText = shell.terminal().lineText(shell.currentLine());
    QCOMPARE(currentText, QStringLiteral("Rastro 2"));

    // New output adds matches while the bar is open; the current one stays on its text.
    shell.view->setFocus();
    QVERIFY(shell.run(QStringLiteral("for i in 4 5; do echo \"Ra\"\"stro $i\"; done"), QStringLiteral("Rastro 5")));
    QVERIFY(shell.countIs(QStringLiteral("2 de 5")));
    QCOMPARE(shell.terminal().lineText(shell.currentLine()), currentText);

    // A line longer than the terminal is wide, the word across the break.
    const int columns = shell.terminal().columns();
    QVERIFY(shell.run(QStringLiteral("printf '%0") + QString::number(columns - 3) +
                          QStringLiteral("d%s\\n' 0 \"envu\"\"elto\""),
                      QStringLiteral("\nuelto")));
    shell.bar()->field()->selectAll();
    QTest::keyClicks(shell.bar()->field(), QStringLiteral("envuelto"));
    QCOMPARE(shell.count(), QStringLiteral("1 de 1"));
    const auto wrapped = shell.view->search()->current();
    QVERIFY(wrapped);
    QCOMPARE(wrapped->column, columns - 3);
    QCOMPARE(wrapped->endLine, wrapped->line + 1);
    QCOMPARE(wrapped->endColumn, 5);

    // Output that pushes the matches out of the store takes them with it.
    shell.bar()->field()->selectAll();
    QTest::keyClicks(shell.bar()->field(), QStringLiteral("rastro"));
    QCOMPARE(shell.count(), QStringLiteral("5 de 5"));
    const int flood = shell.terminal().maxLines() + 50;
    QVERIFY(shell.run(QStringLiteral("seq 1 %1").arg(flood), QLatin1Char('\n') + QString::number(flood)));
    QVERIFY(shell.countIs(QStringLiteral("Sin resultados")));
}

void TestTerminalViewSsh::searchBarKeepsItsKeys()
{
    Shell shell;
    QVERIFY(shell.start());
    QTest::keyClick(shell.view.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QLineEdit* field = shell.bar()->field();
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ls -l"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_F5, Qt::Key_Tab})
        QTest::keyClick(field, key);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(shell.sent, QByteArray());

    QTest::keyClick(shell.bar()->field(), Qt::Key_Escape);
    QVERIFY(!shell.view->isSearchOpen());
    QVERIFY(shell.view->hasFocus());
    QVERIFY(!shell.view->search()->isActive());
    // Typing goes to the shell again.
    QVERIFY(shell.run(QStringLiteral("echo $((6*7))"), QStringLiteral("\n42")));

    // Reopened, the bar keeps the last text; the close button closes it too.
    shell.view->openSearch();
    QCOMPARE(field->text(), QStringLiteral("ls -l"));
    QTest::mouseClick(shell.bar()->closeButton(), Qt::LeftButton);
    QVERIFY(!shell.view->isSearchOpen());
}

void TestTerminalViewSsh::selectionGoesToPrimaryAndMiddleButtonPastes()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no primary selection (run under xvfb-run)");
    Shell shell;
    QVERIFY(shell.start());
    QVERIFY(shell.run(QStringLiteral("echo \"pri\"\"maria-uno\""), QStringLiteral("primaria-uno")));
    int line = -1;
    for (int i = 0; i < shell.terminal().lineCount(); ++i) {
        if (shell.terminal().lineText(i) == QStringLiteral("primaria-uno"))
            line = i;
    }
    QVERIFY(line >= 0);
    const QSize cell = shell.view->cellSize();
    const int y = (line - shell.view->topLine()) * cell.height() + cell.height() / 2;
    QTest::mousePress(shell.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
    QTest::mouseMove(shell.view->viewport(), QPoint(12 * cell.width(), y));
    QTest::mouseRelease(shell.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(12 * cell.width(), y));
    QCOMPARE(shell.view->selectedText(), QStringLiteral("primaria-uno"));
    QVERIFY(QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) == QStringLiteral("primaria-uno"); }));

    // The middle button pastes the primary selection, not the clipboard.
    clipboard->setText(QStringLiteral("no-esto"));
    clipboard->setText(QStringLiteral("echo $((19*3))"), QClipboard::Selection);
    QVERIFY(
        QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) == QStringLiteral("echo $((19*3))"); }));
    shell.sent.clear();
    QTest::mouseClick(shell.view->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    // bash's line editor asks for bracketed paste at its prompt.
    const QByteArray typed("echo $((19*3))");
    QCOMPARE(shell.sent, shell.terminal().modes().bracketedPaste ? "\x1b[200~" + typed + "\x1b[201~" : typed);
    QTest::keyClick(shell.view.get(), Qt::Key_Return);
    QVERIFY(shell.shows(QStringLiteral("\n57")));
}

void TestTerminalViewSsh::pasteOfSeveralLines()
{
    Shell shell;
    QVERIFY(shell.start());
    const QString twoLines = QStringLiteral("uno\ndos");
    QGuiApplication::clipboard()->setText(twoLines);
    const auto paste = [&] { QTest::keyClick(shell.view.get(), Qt::Key_V, Qt::ControlModifier); };

    // cat shows what arrives, escape characters as ^[; the terminal's own echo is off.
    QVERIFY(shell.run(QStringLiteral("stty -echo; echo listo; cat -v"), QStringLiteral("\nlisto")));
    QVERIFY(!shell.terminal().modes().bracketedPaste);
    shell.sent.clear();

    paste();
    QMessageBox* box = shell.view->pasteQuestion();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Pegar varias líneas"));
    QCOMPARE(box->text(), QStringLiteral("Va a pegar 2 líneas en el terminal. ¿Continuar?"));
    QVERIFY(buttonNamed(box, QStringLiteral("Pegar")));
    QTest::mouseClick(buttonNamed(box, QStringLiteral("Cancelar")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !shell.view->pasteQuestion(); }));
    QCOMPARE(shell.sent, QByteArray());

    paste();
    box = shell.view->pasteQuestion();
    QVERIFY(box);
    QTest::mouseClick(buttonNamed(box, QStringLiteral("Pegar")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !shell.view->pasteQuestion(); }));
    QTest::keyClick(shell.view.get(), Qt::Key_Return);
    QVERIFY(shell.shows(QStringLiteral("\nuno\ndos")));
    QVERIFY2(shell.interrupt(), qPrintable(shell.screen().right(400))); // ends cat

    // A program that asks for bracketed paste gets the lines at once, between the markers.
    QVERIFY2(shell.run(QStringLiteral("printf 'otra\\n\\033[?2004h'; cat -v"), QStringLiteral("\notra")),
             qPrintable(shell.screen().right(400)));
    QVERIFY(QTest::qWaitFor([&] { return shell.terminal().modes().bracketedPaste; }));
    paste();
    QVERIFY(!shell.view->pasteQuestion());
    QTest::keyClick(shell.view.get(), Qt::Key_Return);
    QVERIFY(shell.shows(QStringLiteral("\n^[[200~uno\ndos^[[201~")));
    QVERIFY2(shell.interrupt(), qPrintable(shell.screen().right(400)));
}

QTEST_MAIN(TestTerminalViewSsh)
#include "tst_terminal_view_ssh.moc"
