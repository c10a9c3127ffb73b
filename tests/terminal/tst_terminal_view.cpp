/*
 * Drives a terminal view with Qt events and checks what comes out on three sides: the bytes sent
 * to the host, the selection and clipboard, and the painted pixels. Host output goes in through
 * the emulator's feed(), user input through key events to the view and mouse events to its
 * viewport, and the bytes for the host come back by the outputReady signal. Repaints are batched
 * on a timer, so tests let a few intervals pass before they look at pixels or at the scroll
 * position after feeding. The clipboard outlives a single test, so a test that pastes sets its
 * text first.
 */
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {

// One emulator and its view in a window of a known size, the host side recorded.
struct Rig {
    // Members are destroyed in reverse order, so the view, which was given the emulator's address,
    // goes before the emulator. Keep this order.
    TerminalEmulator emulator;
    std::unique_ptr<TerminalView> view;
    QByteArray sent;

    explicit Rig(QSize size = QSize(640, 400))
    {
        view = std::make_unique<TerminalView>(&emulator);
        // The recorder captures this, so a Rig has to stay at the address where it was built.
        QObject::connect(&emulator, &TerminalEmulator::outputReady, [this](const QByteArray& b) { sent += b; });
        view->resize(size);
        view->show();
        // A view that was never shown leaves the emulator at 80x24, and paint events come only to
        // a window on screen, so the tests may start only once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // Mouse events and grabbed pixels belong to the viewport, and cellCentre() and boundary() give
    // points in its coordinates. Keys go to the view itself, see key().
    QWidget* viewport() const { return view->viewport(); }

    // The middle of a cell of the view's grid, or its left edge for a selection boundary.
    QPoint cellCentre(int column, int row) const
    {
        const QSize c = view->cellSize();
        return {column * c.width() + c.width() / 2, row * c.height() + c.height() / 2};
    }
    QPoint boundary(int column, int row) const
    {
        const QSize c = view->cellSize();
        return {column * c.width(), row * c.height() + c.height() / 2};
    }

    // One move straight to the target is enough for a selection. With from equal to to, this is a
    // plain click that must select nothing.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport(), to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }

    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString())
    {
        // sendEvent() delivers the press before it returns and does not take ownership, so the
        // event can live on the stack and the result can be checked on the next line. It goes
        // straight to the view, whether or not that has the focus.
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QApplication::sendEvent(view.get(), &press);
    }

    // Runs the event loop for three intervals, so that a repaint held back by the batching has had
    // its turn. A single interval would leave the result to timer rounding.
    void settle() { QTest::qWait(3 * TerminalView::RepaintIntervalMs); }
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int count = 0;
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

// Both ends are included, and the last line is ended too, which leaves the cursor on an empty row.
// With from above to, the result is empty.
QByteArray numberedLines(int from, int to)
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    return out;
}

// The largest difference in one channel; alpha is left out. For 102030 and 112233 the differences
// are 1, 2 and 3, so the result is 3. Opaque fills are compared with 0, blended ones with a
// tolerance of 2, since the painter may round differently from over().
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QRgb over(QRgb top, QRgb bottom)
{
    const double a = qAlpha(top) / 255.0;
    const auto mix = [a](int t, int b) { return int(t * a + b * (1 - a) + 0.5); };
    return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
}

} // namespace

class TerminalViewTest : public QObject {
    Q_OBJECT

private slots:
    void emulatorFollowsTheViewSize();
    void hiddenViewLeavesTheInitialSize();
    void ctrlShiftCCopiesTheSelection();
    void pasteKeysPaste_data();
    void pasteKeysPaste();
    void clipboardKeys_data();
    void clipboardKeys();
    void pasteQuestionOutlivedByNothing();
    void ctrlASelectsAll();
    void keysGoThroughTheTranslatorThenTypedText_data();
    void keysGoThroughTheTranslatorThenTypedText();
    void keyOutputScrollsToBottomAndReadersKeepTheirPlace();
    void clickTakesFocus();
    void keyboardModes_data();
    void keyboardModes();
    void mouseGoesToTheHostWhenAsked_data();
    void mouseGoesToTheHostWhenAsked();
    void cursorIsHollowWithoutFocus();
    void slowOutputRepaintsItsRowOnly();
    void paintsWithThePalette();
    void repaintsAreBatched();
    void floodKeepsInputResponsive();
};

void TerminalViewTest::emulatorFollowsTheViewSize()
{
    Rig rig;
    const QSize cell = rig.view->cellSize();
    QVERIFY(cell.width() > 0 && cell.height() >= 15); // 13 px text on a 1.2 line height
    // Integer division leaves a part of a cell unused: a viewport 630 pixels wide with cells of 8
    // holds 78 columns and has 6 pixels over.
    QCOMPARE(rig.emulator.columns(), rig.viewport()->width() / cell.width());
    QCOMPARE(rig.emulator.rows(), rig.viewport()->height() / cell.height());

    // The spy starts after the first layout, so it sees the size changes of this resize alone.
    // There may be several on the way, which is why the last one is compared.
    QSignalSpy sizes(&rig.emulator, &TerminalEmulator::sizeChanged);
    rig.view->resize(1000, 700);
    QTRY_VERIFY(!sizes.isEmpty());
    const int columns = rig.viewport()->width() / cell.width();
    const int rows = rig.viewport()->height() / cell.height();
    QCOMPARE(sizes.last(), (QVariantList{columns, rows}));
    QCOMPARE(rig.emulator.columns(), columns);
    QCOMPARE(rig.emulator.rows(), rows);

    // A bigger font means fewer cells in the same area.
    QFont bigger = rig.view->terminalFont();
    bigger.setPixelSize(26);
    // No wait follows: the new cell size and the emulator's new column count must be in place when
    // setTerminalFont() returns.
    rig.view->setTerminalFont(bigger);
    QVERIFY(rig.view->cellSize().width() > cell.width());
    QCOMPARE(rig.emulator.columns(), rig.viewport()->width() / rig.view->cellSize().width());
}

void TerminalViewTest::hiddenViewLeavesTheInitialSize()
{
    // A session whose terminal was never shown must still report 80x24 to the host.
    TerminalEmulator emulator;
    TerminalView view(&emulator);
    view.resize(1000, 700);
    // Gives queued work the chance to resize the emulator before its size is read.
    QCoreApplication::processEvents();
    QCOMPARE(emulator.columns(), 80);
    QCOMPARE(emulator.rows(), 24);
}

void TerminalViewTest::ctrlShiftCCopiesTheSelection()
{
    Rig rig;
    rig.emulator.feed("hello world\r\nsecond line");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // From the left edge of column 0 to the left edge of column 5, which covers the cells 0 to 4,
    // "hello". Cell centres would leave it to rounding whether the end cells belong to the
    // selection.
    rig.drag(rig.boundary(0, 0), rig.boundary(5, 0));
    QVERIFY(rig.view->hasSelection());
    QCOMPARE(rig.view->selectedText(), QStringLiteral("hello"));
    // The text is what a keyboard delivers with Ctrl+C. If the view let the shortcut through, this
    // byte would reach the host and the check on sent below would fail.
    rig.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));

    // Across lines, dragged backwards.
    rig.drag(rig.boundary(6, 1), rig.boundary(6, 0));
    // The drag ran from column 6 of the second row back to column 6 of the first. That takes
    // "world" after "hello " and the six letters of "second" before the boundary; the blank cells
    // after "world" are not copied.
    rig.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("world\nsecond"));
    QCOMPARE(rig.sent, QByteArray()); // the shortcut is the view's, nothing went to the host

    // A click without a drag selects nothing, and copying nothing leaves the clipboard alone.
    rig.drag(rig.cellCentre(2, 0), rig.cellCentre(2, 0));
    QVERIFY(!rig.view->hasSelection());
    rig.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("world\nsecond"));
}

void TerminalViewTest::pasteKeysPaste_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("keyText"); // what the keyboard would type with it
    QTest::addColumn<QByteArray>("hostModes");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("answer"); // the button pressed in "Pegar varias líneas"; empty: not asked
    QTest::addColumn<QString>("question");
    QTest::addColumn<QByteArray>("sent");

    const QString two = QStringLiteral("Va a pegar 2 líneas en el terminal. ¿Continuar?");
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } pasteKeys[] = {
        {"ctrl+v", Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")},
        {"ctrl+shift+v", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x16")},
        {"shift+insert", Qt::Key_Insert, Qt::ShiftModifier, QString()},
    };
    // Three keys times five situations give 15 rows, so the ways to paste are held to the same
    // behaviour.
    for (const auto& k : pasteKeys) {
        // Fills the first three columns and hands the row back; the caller streams the other five
        // in column order. The return type has to be spelled out as a reference, because plain
        // deduction would try to copy a QTestData, which cannot be copied.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(k.name), QLatin1String(what))))
                   << k.key << k.modifiers << k.text;
        };
        row("one line") << QByteArray() << QStringLiteral("echo a") << QString() << QString() << QByteArray("echo a");
        // A break at the very end does not make a second line, so nothing is asked. The line feed
        // goes out as a carriage return, as the Enter key would send it.
        row("one line and its break") << QByteArray() << QStringLiteral("echo a\n") << QString() << QString()
                                      << QByteArray("echo a\r");
        row("lines, confirmed") << QByteArray() << QStringLiteral("echo a\necho b") << QStringLiteral("Pegar") << two
                                << QByteArray("echo a\recho b");
        // CR LF counts as one break and the one at the end adds no line, so the question still
        // speaks of 2 lines.
        row("lines, cancelled") << QByteArray() << QStringLiteral("echo a\r\necho b\r\n") << QStringLiteral("Cancelar")
                                << two << QByteArray();
        // With bracketed paste on, the host can tell a paste from typing, so several lines go out
        // without a question, between the 200~ and 201~ markers. The break inside is still sent as
        // a carriage return.
        row("lines, bracketed") << QByteArray("\x1b[?2004h") << QStringLiteral("echo a\necho b") << QString()
                                << QString() << QByteArray("\x1b[200~echo a\recho b\x1b[201~");
    }
}

void TerminalViewTest::pasteKeysPaste()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, keyText);
    QFETCH(QByteArray, hostModes);
    QFETCH(QString, clipboard);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QByteArray, sent);

    Rig rig;
    int translated = 0;
    // Translates any key to "T", so a paste key that slipped through would show up twice: in the
    // counter and as a stray byte in the output.
    rig.view->setKeyTranslator([&translated](const TerminalView::KeyPress&) {
        ++translated;
        return QByteArray("T");
    });
    rig.emulator.feed(hostModes + "some text");
    rig.drag(rig.boundary(0, 0), rig.boundary(4, 0));
    QVERIFY(rig.view->hasSelection());
    QGuiApplication::clipboard()->setText(clipboard);

    rig.key(key, modifiers, keyText);
    // The selection is gone as soon as the key is handled, also when the question is still open.
    QVERIFY(!rig.view->hasSelection());
    QCOMPARE(translated, 0); // never seen by the key translation
    QMessageBox* box = rig.view->pasteQuestion();
    if (answer.isEmpty()) {
        QVERIFY(!box);
    } else {
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Pegar varias líneas"));
        QCOMPARE(box->text(), question);
        QCOMPARE(rig.sent, QByteArray()); // nothing leaves before the answer
        QAbstractButton* button = nullptr;
        // The button is found by its label. If no label matches, the pointer stays null and the
        // check below ends the test before the click.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == answer)
                button = b;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The box may close only after further turns of the event loop, so wait until the view no
        // longer reports it before comparing the bytes.
        QVERIFY(QTest::qWaitFor([&] { return !rig.view->pasteQuestion(); }));
    }
    QCOMPARE(rig.sent, sent);
}

void TerminalViewTest::clipboardKeys_data()
{
    // Each press meets "hello" selected on the screen and "from the clipboard" on the clipboard.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::addColumn<QByteArray>("sent");

    const QString kept = QStringLiteral("from the clipboard");
    const QByteArray pasted("from the clipboard");
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // QTestData checks each value against its column's type: hence the casts to int and to
    // KeyboardModifiers, where a bare enumerator has a type of its own. A plain literal arrives as
    // a QString, so the bytes for the host need an explicit QByteArray.
    QTest::newRow("ctrl+shift+c copies") << int(Qt::Key_C) << ctrlShift << "\x03"
                                         << "hello" << QByteArray();
    QTest::newRow("ctrl+v pastes") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x16" << kept
                                   << pasted;
    QTest::newRow("ctrl+shift+v pastes") << int(Qt::Key_V) << ctrlShift << "\x16" << kept << pasted;
    QTest::newRow("shift+insert pastes") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier) << ""
                                         << kept << pasted;
    QTest::newRow("ctrl+c is the shell's")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x03" << kept << QByteArray("\x03");
    QTest::newRow("insert is the shell's")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::NoModifier) << "" << kept << QByteArray("\x1b[2~");
    // The modifier parameter is 1 plus the modifiers' bits, and Alt is 2, which gives the 3. Shift
    // is 1, hence the 2 in the shifted arrow key further down.
    QTest::newRow("alt+insert is the shell's")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::AltModifier) << "" << kept << QByteArray("\x1b[2;3~");
    QTest::newRow("shift+v is a letter") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "V" << kept
                                         << QByteArray("V");
}

void TerminalViewTest::clipboardKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, clipboardAfter);
    QFETCH(QByteArray, sent);

    Rig rig; // the view's own translation, the emulator's key table
    rig.emulator.feed("hello world");
    rig.drag(rig.boundary(0, 0), rig.boundary(5, 0));
    QCOMPARE(rig.view->selectedText(), QStringLiteral("hello"));
    QGuiApplication::clipboard()->setText(QStringLiteral("from the clipboard"));

    rig.key(key, modifiers, text);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    QCOMPARE(rig.sent, sent);
    QVERIFY(!rig.view->pasteQuestion());
}

void TerminalViewTest::pasteQuestionOutlivedByNothing()
{
    // The question does not block, so the terminal or the whole view may go while it is open.
    QGuiApplication::clipboard()->setText(QStringLiteral("uno\ndos\ntres"));
    // Held by pointer so that the emulator can be destroyed while its view and the question live
    // on.
    auto emulator = std::make_unique<TerminalEmulator>();
    QByteArray sent;
    QObject::connect(emulator.get(), &TerminalEmulator::outputReady, [&sent](const QByteArray& b) { sent += b; });
    auto view = std::make_unique<TerminalView>(emulator.get());
    view->resize(400, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->pasteClipboard();
    // The QPointer turns null when the box is deleted, which is how the end of this test sees that
    // the box went with its view.
    QPointer<QMessageBox> box = view->pasteQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Va a pegar 3 líneas en el terminal. ¿Continuar?"));
    view->pasteClipboard(); // a second paste while asked does not stack another question
    QCOMPARE(view->findChildren<QMessageBox*>().size(), qsizetype(1));
    // From here the view has no emulator. The box is still open, and pressing its paste button
    // must neither crash nor send a byte.
    emulator.reset();
    QAbstractButton* paste = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QStringLiteral("Pegar"))
            paste = b;
    }
    QVERIFY(paste);
    QTest::mouseClick(paste, Qt::LeftButton);
    QVERIFY(sent.isEmpty());

    auto second = std::make_unique<TerminalEmulator>();
    // The assignment also destroys the first view, whose emulator is already gone, so that order
    // of destruction is covered as well.
    view = std::make_unique<TerminalView>(second.get());
    view->show();
    view->pasteClipboard();
    box = view->pasteQuestion();
    QVERIFY(box);
    view->openSearch();
    view.reset(); // takes the question and the search bar with it
    QVERIFY(!box);
    // Output arriving after the view's end must not reach the deleted object.
    second->feed("more output\r\n");
}

void TerminalViewTest::ctrlASelectsAll()
{
    Rig rig;
    // 60 lines do not fit: rows are at least 15 pixels high, so 400 pixels show 26 at most. The
    // selection therefore has to reach into the scrollback.
    rig.emulator.feed(numberedLines(1, 60));
    QSignalSpy selection(rig.view.get(), &TerminalView::selectionChanged);
    rig.key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    QCOMPARE(selection.size(), 1);
    QCOMPARE(rig.sent, QByteArray());

    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // lineCount() takes in the scrollback and the whole screen, so blank rows count too. With 61
    // lines one empty string is added, and the joined text ends in a line break.
    while (lines.size() < rig.emulator.lineCount())
        lines << QString(); // the rows below the last output
    QCOMPARE(rig.view->selectedText(), lines.join('\n'));

    rig.key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join('\n'));
}

void TerminalViewTest::keysGoThroughTheTranslatorThenTypedText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("customTranslator"); // maps Key_F1 to "<F1>", nothing else
    QTest::addColumn<QByteArray>("sent");

    const auto none = Qt::NoModifier;
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << "\x03" << false
                            << QByteArray("\x03");
    QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers(none) << "\r" << false << QByteArray("\r");
    QTest::newRow("tab stays in the terminal")
        << int(Qt::Key_Tab) << Qt::KeyboardModifiers(none) << "\t" << false << QByteArray("\t");
    QTest::newRow("arrow") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << false
                           << QByteArray("\x1b[1;2D");
    QTest::newRow("typed letter") << int(Qt::Key_A) << Qt::KeyboardModifiers(none) << "a" << false << QByteArray("a");
    QTest::newRow("shifted letter") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "A" << false
                                    << QByteArray("A");
    QTest::newRow("typed accent") << int(Qt::Key_Eacute) << Qt::KeyboardModifiers(none) << QStringLiteral("é") << false
                                  << QByteArray("\xc3\xa9");
    // A modifier pressed alone sends nothing and is not even offered to the translator; the test
    // checks that the list of seen keys stays empty.
    QTest::newRow("modifier alone") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << "" << true
                                    << QByteArray();
    QTest::newRow("custom translation wins")
        << int(Qt::Key_F1) << Qt::KeyboardModifiers(none) << "" << true << QByteArray("<F1>");
    // The default translation would send a sequence for an arrow key. A custom translator replaces
    // it, so an empty answer falls back on the typed text alone, and here there is none.
    QTest::newRow("no translation, typed text")
        << int(Qt::Key_Up) << Qt::KeyboardModifiers(none) << "" << true << QByteArray();
    QTest::newRow("no translation, letter typed")
        << int(Qt::Key_B) << Qt::KeyboardModifiers(none) << "b" << true << QByteArray("b");
}

void TerminalViewTest::keysGoThroughTheTranslatorThenTypedText()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, customTranslator);
    QFETCH(QByteArray, sent);

    Rig rig;
    QList<int> seen;
    if (customTranslator) {
        // An empty result means "no translation" and lets the typed text through; F1 gets a
        // translation although it types nothing.
        rig.view->setKeyTranslator([&seen](const TerminalView::KeyPress& press) {
            seen << press.key;
            return press.key == Qt::Key_F1 ? QByteArray("<F1>") : QByteArray();
        });
    }
    rig.view->setFocus();
    rig.key(key, modifiers, text);
    QCOMPARE(rig.sent, sent);
    // The list must hold exactly one entry: the translator is asked once for a press, not again
    // when the typed text is used.
    if (customTranslator && key != Qt::Key_Control)
        QCOMPARE(seen, QList<int>{key});
    if (customTranslator && key == Qt::Key_Control)
        QVERIFY(seen.isEmpty());
}

void TerminalViewTest::keyOutputScrollsToBottomAndReadersKeepTheirPlace()
{
    Rig rig;
    rig.emulator.feed(numberedLines(1, 200));
    rig.settle();
    QScrollBar* bar = rig.view->verticalScrollBar();
    // The bar counts in lines: its value is the index of the top line shown, and its maximum is
    // the number of lines above the screen. At the bottom, topLine() therefore equals
    // scrollbackLines().
    QCOMPARE(bar->maximum(), rig.emulator.scrollbackLines());
    QCOMPARE(rig.view->topLine(), rig.emulator.scrollbackLines());

    // Reading older lines: new output, even when it pushes the oldest lines out, leaves the
    // reader on the same text.
    bar->setValue(50);
    QCOMPARE(rig.emulator.lineText(rig.view->topLine()), QStringLiteral("line 51"));
    rig.emulator.feed(numberedLines(201, 400));
    rig.settle();
    QCOMPARE(rig.emulator.lineText(rig.view->topLine()), QStringLiteral("line 51"));
    // Once the store is full the oldest lines go, and the reader stays on the oldest one left.
    rig.emulator.feed(numberedLines(401, 1100));
    rig.settle();
    QVERIFY(rig.emulator.droppedLines() > 50);
    QCOMPARE(rig.view->topLine(), 0);
    QCOMPARE(rig.emulator.lineText(0), QStringLiteral("line %1").arg(rig.emulator.droppedLines() + 1));

    // A key that sends something brings the newest lines back.
    rig.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // Checked without settle(): the jump to the bottom belongs to the handling of the key and does
    // not wait for a repaint.
    QCOMPARE(rig.view->topLine(), rig.emulator.scrollbackLines());
    QCOMPARE(bar->value(), bar->maximum());

    // One that sends nothing does not move the view.
    bar->setValue(10);
    rig.key(Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(bar->value(), 10);
}

void TerminalViewTest::clickTakesFocus()
{
    // Inside a page, next to a field that has the focus, as on the terminal page.
    QWidget page;
    auto* field = new QLineEdit(&page);
    // Declared after the page, so it is destroyed before the page and the view in it. The view has
    // to cope with that, as in pasteQuestionOutlivedByNothing().
    TerminalEmulator emulator;
    auto* view = new TerminalView(&emulator, &page);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(field);
    layout->addWidget(view);
    page.resize(640, 480);
    page.show();
    page.activateWindow();
    // A widget has the focus only inside the active window, so without this wait the focus checks
    // below would say nothing.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QVERIFY(!view->hasFocus()); // not by itself

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(view->viewport()->cursor().shape(), Qt::IBeamCursor);

    // Tab goes to the shell, not to the next widget.
    QByteArray sent;
    connect(&emulator, &TerminalEmulator::outputReady, [&sent](const QByteArray& b) { sent += b; });
    // Qt normally uses Tab to move the focus, here back to the line edit, so the view has to take
    // the key before that happens.
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(sent, QByteArray("\t"));
    QVERIFY(view->hasFocus());
}

void TerminalViewTest::paintsWithThePalette()
{
    Rig rig;
    // Red background cells, a blank, a reversed green cell, then the cursor on a blank cell.
    rig.emulator.feed("\x1b[41m  \x1b[m \x1b[32;7m \x1b[m ");
    // Cells 0 to 2 are taken; column 4 stays outside and is compared below as the plain neighbour.
    // The press also gives the view the focus, which the filled cursor needs (see
    // cursorIsHollowWithoutFocus).
    rig.drag(rig.boundary(0, 1), rig.boundary(3, 1)); // selects three empty cells of row 1
    rig.settle();
    const QImage image = rig.viewport()->grab().toImage();
    // The cells sampled hold blanks, so the pixel in the middle is the cell's fill and not part of
    // a letter. A widget point is used directly as an image pixel, which presumes a device pixel
    // ratio of 1.
    const auto at = [&](int column, int row) { return image.pixel(rig.cellCentre(column, row)); };

    const TerminalPalette& p = rig.emulator.palette();
    QCOMPARE(channelDistance(at(0, 0), 0xFFCD3131), 0);
    QCOMPARE(channelDistance(at(1, 0), 0xFFCD3131), 0);
    QCOMPARE(channelDistance(at(2, 0), p.background), 0);
    QCOMPARE(channelDistance(at(3, 0), 0xFF0DBC79), 0); // reverse: the green foreground is the fill
    // Five cells were written: two red ones, a blank, the reversed one and a last blank. The
    // cursor stands after them, at column 5.
    QCOMPARE(rig.emulator.cursorPosition(), QPoint(5, 0));
    QVERIFY(channelDistance(at(5, 0), over(p.cursor, p.background)) <= 2);
    QVERIFY(channelDistance(at(1, 1), over(p.selection, p.background)) <= 2);
    QCOMPARE(channelDistance(at(4, 1), p.background), 0);

    // The cursor disappears when the host hides it.
    rig.emulator.feed("\x1b[?25l");
    rig.settle();
    const QImage hidden = rig.viewport()->grab().toImage();
    QCOMPARE(channelDistance(hidden.pixel(rig.cellCentre(5, 0)), p.background), 0);
}

void TerminalViewTest::repaintsAreBatched()
{
    Rig rig;
    // Lets the paints caused by showing the window pass before the counter is attached.
    rig.settle();
    PaintCounter paints(rig.viewport());
    // Output arriving on every turn of the event loop, much faster than a repaint interval.
    QElapsedTimer clock;
    clock.start();
    const int turns = 300;
    for (int i = 0; i < turns; ++i) {
        rig.emulator.feed("output " + QByteArray::number(i) + "\r\n");
        QCoreApplication::processEvents();
    }
    // Time and count are read together right after the loop, so the repaint still pending does not
    // count against the limit. If ten whole intervals have passed, 12 paints are allowed.
    const qint64 elapsed = clock.elapsed();
    const int duringOutput = paints.count;
    qInfo("%d turns of output in %lld ms gave %d paints", turns, elapsed, duringOutput);
    // One paint per interval at most (timers never fire early; one spare for rounding at each end).
    QVERIFY2(duringOutput <= elapsed / TerminalView::RepaintIntervalMs + 2, qPrintable(QString::number(duringOutput)));
    QVERIFY(duringOutput >= 1); // the first change after a quiet spell shows at once

    // The last change is not lost: it is drawn once the interval has passed.
    QTRY_VERIFY(paints.count > duringOutput);
}

void TerminalViewTest::floodKeepsInputResponsive()
{
    Rig rig(QSize(800, 600));
    rig.view->setFocus();

    // Coloured output like a busy build log, handed over in 16 KiB chunks as a session would.
    QByteArray block;
    // The block is built from whole lines, so when the feeder wraps from its end to its start the
    // text goes on cleanly. Colours repeat after 8 lines and module names after 97.
    for (int i = 0; block.size() < 256 * 1024; ++i)
        block += "\x1b[3" + QByteArray::number(i % 8) + "m[" + QByteArray::number(i) + "]\x1b[m compiling src/module_" +
                 QByteArray::number(i % 97) + ".cpp \xe2\x9c\x93 ok\r\n";
    const qint64 total = 50LL * 1024 * 1024;
    const qsizetype chunk = 16 * 1024;
    qint64 fed = 0;
    qsizetype offset = 0;

    PaintCounter paints(rig.viewport());

    // Input: a key press posted every 25 ms like a real one; its latency is the time until the
    // host-bound bytes come out.
    QList<qint64> latencies;
    QElapsedTimer clock;
    // -1 means that no key is under way. There is one at a time, so a single time stamp is enough
    // to match a key with its bytes.
    qint64 keyPostedAt = -1;
    QObject::connect(&rig.emulator, &TerminalEmulator::outputReady, [&](const QByteArray& b) {
        if (b == "k" && keyPostedAt >= 0) {
            latencies << clock.elapsed() - keyPostedAt;
            keyPostedAt = -1;
        }
    });
    QTimer typist;
    typist.setInterval(25);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // While the event loop is held up, the waiting key's latency grows instead of further keys
        // piling up behind it.
        if (keyPostedAt >= 0)
            return; // the previous one is still waiting
        keyPostedAt = clock.elapsed();
        // The key has to go through the event queue and wait behind other work, because that wait
        // is what is measured; sendEvent() as in Rig::key() would bypass it. The queue takes
        // ownership of the event, hence the new.
        QCoreApplication::postEvent(rig.view.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
    });

    QTimer feeder;
    // A zero interval fires once the event loop gets round to it, so after each chunk the loop can
    // also deliver keys and repaints.
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // mid() returns less than a chunk at the end of the block; adding its real size brings the
        // offset to the block's size, and the modulo back to 0. Cuts at 16 KiB may fall inside an
        // escape sequence or the UTF-8 check mark, as in a real session.
        QByteArray piece = block.mid(offset, chunk);
        offset = (offset + piece.size()) % block.size();
        rig.emulator.feed(piece);
        fed += piece.size();
        // However fast the emulator, the flood lasts until enough keys went through it.
        if (fed >= total && latencies.size() >= 10)
            feeder.stop();
    });

    clock.start();
    typist.start();
    feeder.start();
    QTRY_VERIFY_WITH_TIMEOUT(!feeder.isActive(), 240000);
    // Taken before settle(), so the paints made while settling are not covered by it and fall
    // under the spare 10 in the limit below.
    const qint64 elapsed = clock.elapsed();
    typist.stop();
    rig.settle();

    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. The index is p times the size, cut to an integer and held at the last
    // entry: with 10 samples 0.5 takes index 5, 0.95 index 9, and 1.0 would give 10 and is held at
    // 9. An empty list gives -1.
    const auto percentile = [&](double p) {
        return latencies.isEmpty()
                   ? -1
                   : latencies[std::min<qsizetype>(latencies.size() - 1, qsizetype(p * latencies.size()))];
    };
    qInfo("flood: %.1f MB in %lld ms (%.1f MB/s), %d paints (%.1f/s), %lld keys answered; key latency "
          "median %lld ms, p95 %lld ms, max %lld ms",
          fed / 1048576.0, elapsed, fed / 1048576.0 / (elapsed / 1000.0), paints.count,
          paints.count / (elapsed / 1000.0), qint64(latencies.size()), percentile(0.5), percentile(0.95),
          percentile(1.0));

    // Every key typed during the flood reached the host while the flood went on.
    QVERIFY(latencies.size() >= 10);
    // The batching lets through at most one repaint per interval (plus the few the window
    // system asks for), however fast the output comes.
    QVERIFY2(paints.count <= elapsed / TerminalView::RepaintIntervalMs + 10, qPrintable(QString::number(paints.count)));
    // What is on screen is the end of the flood.
    QVERIFY(rig.emulator.lineText(rig.emulator.lineCount() - 2).endsWith(QStringLiteral(".cpp \u2713 ok")));
    // Nobody scrolled up, so the view must have followed the output to the end.
    QCOMPARE(rig.view->topLine(), rig.emulator.scrollbackLines());
}

// The same keys in the two keyboard modes, through the view's own key handling and its default
// translation: what reaches the host, and what the view does itself.
void TerminalViewTest::keyboardModes_data()
{
    QTest::addColumn<bool>("terminal"); // the keyboard mode "terminal", else "standard"
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("effect"); // "select all", "scroll up", "scroll down", "copy" or ""

    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto row = [](const char* name, bool terminal, int key, Qt::KeyboardModifiers m, const char* text,
                        QByteArray sent, const char* effect = "") {
        QTest::newRow(name) << terminal << key << m << QString::fromUtf8(text) << sent << QString::fromLatin1(effect);
    };
    // The clipboard holds "clip" in every row.
    row("default: ctrl+a selects all", false, Qt::Key_A, ctrl, "\x01", "", "select all");
    // In terminal mode the plain Ctrl letter goes to the host as its control byte, and the view's
    // own action moves to Ctrl+Shift, as the rows below show for A, C and V.
    row("terminal: ctrl+a is line start", true, Qt::Key_A, ctrl, "\x01", "\x01");
    row("default: ctrl+v pastes", false, Qt::Key_V, ctrl, "\x16", "clip");
    row("terminal: ctrl+v is quoted insert", true, Qt::Key_V, ctrl, "\x16", "\x16");
    row("terminal: ctrl+shift+v pastes", true, Qt::Key_V, ctrlShift, "\x16", "clip");
    row("terminal: shift+insert pastes", true, Qt::Key_Insert, Qt::ShiftModifier, "", "clip");
    row("terminal: ctrl+shift+a selects all", true, Qt::Key_A, ctrlShift, "\x01", "", "select all");
    row("terminal: ctrl+shift+c copies", true, Qt::Key_C, ctrlShift, "\x03", "", "copy");
    row("terminal: ctrl+c interrupts", true, Qt::Key_C, ctrl, "\x03", "\x03");
    // Here the typed text goes out and Alt is lost; in terminal mode Alt puts an ESC before the
    // text.
    row("default: alt+. types the dot", false, Qt::Key_Period, Qt::AltModifier, ".", ".");
    row("terminal: alt+. is ESC .", true, Qt::Key_Period, Qt::AltModifier, ".", "\x1b.");
    row("default: alt+x", false, Qt::Key_X, Qt::AltModifier, "x", "\x1bX");
    row("terminal: alt+x keeps the case", true, Qt::Key_X, Qt::AltModifier, "x", "\x1bx");
    // The keyboard's text already carries the Ctrl: 'x' is 0x78, and its low five bits are 0x18.
    // Alt then adds the ESC in front.
    row("terminal: ctrl+alt+x", true, Qt::Key_X, ctrl | Qt::AltModifier, "\x18", "\x1b\x18");
    row("default: shift+page up scrolls", false, Qt::Key_PageUp, Qt::ShiftModifier, "", "", "scroll up");
    row("terminal: shift+page up scrolls", true, Qt::Key_PageUp, Qt::ShiftModifier, "", "", "scroll up");
    row("terminal: page up goes to the host", true, Qt::Key_PageUp, Qt::NoModifier, "", "\x1b[5~");
}

void TerminalViewTest::keyboardModes()
{
    QFETCH(bool, terminal);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QFETCH(QString, effect);

    Rig rig;
    rig.view->setKeyboardMode(terminal ? KeyboardMode::Terminal : KeyboardMode::Standard);
    // 200 lines give a scrollback, so that scrolling up is possible and "select all" differs from
    // what is on screen.
    rig.emulator.feed(numberedLines(1, 200));
    rig.settle();
    rig.drag(rig.boundary(0, 0), rig.boundary(4, 0)); // "line" of the top row
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    const int top = rig.view->topLine();

    rig.key(key, modifiers, text);
    QCOMPARE(rig.sent, sent);
    // The dragged selection is just "line", so this start, with the first line's number and break,
    // can only come from selecting the whole text. The three comparisons run in both directions: a
    // row also fails if an effect it does not name takes place.
    const bool allSelected = rig.view->selectedText().startsWith(QStringLiteral("line 1\n"));
    QCOMPARE(allSelected, effect == QLatin1String("select all"));
    QCOMPARE(rig.view->topLine() < top, effect == QLatin1String("scroll up"));
    QCOMPARE(QGuiApplication::clipboard()->text() == QLatin1String("line"), effect == QLatin1String("copy"));
    if (effect == QLatin1String("scroll up")) { // and back down again, still without a byte sent
        // The view started at the bottom, so a page up and a page down must cancel out exactly.
        rig.key(Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(rig.view->topLine(), top);
        QCOMPARE(rig.sent, QByteArray());
    }
}

// Clicks, drags and the wheel as the host asked for them; Shift keeps the selection.
void TerminalViewTest::mouseGoesToTheHostWhenAsked_data()
{
    QTest::addColumn<QByteArray>("modes");
    QTest::addColumn<QString>("action"); // click, shift-drag, wheel-up, wheel-down
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("selects");
    QTest::addColumn<bool>("scrolls");

    const auto row = [](const char* name, QByteArray modes, const char* action, QByteArray sent, bool selects = false,
                        bool scrolls = false) {
        QTest::newRow(name) << modes << QString::fromLatin1(action) << sent << selects << scrolls;
    };
    const QByteArray sgr = "\x1b[?1000h\x1b[?1006h";
    row("click reported", sgr, "click", "\x1b[<0;4;3M\x1b[<0;4;3m");
    // Cell (3, 2) counts from 1 as column 4, row 3: 32 + 4 = 36 is '$' and 32 + 3 = 35 is '#'. The
    // first '#' of the release is the button code 3 + 32.
    row("click as X10", "\x1b[?1000h", "click", "\x1b[M $#\x1b[M#$#");
    row("drag reported with 1002", "\x1b[?1002h\x1b[?1006h", "drag", "\x1b[<0;4;3M\x1b[<32;7;3M\x1b[<0;7;3m");
    row("shift drag selects", sgr, "shift-drag", "", true);
    row("no mouse mode: a drag selects", "", "drag", "", true);
    row("wheel reported", sgr, "wheel-up", "\x1b[<64;4;3M");
    // One notch becomes three presses of the cursor key, so a pager on the alternate screen can
    // scroll by itself. With application cursor keys on, the next row expects the ESC O form.
    row("alternate screen: wheel is cursor keys", "\x1b[?1049h", "wheel-up", "\x1b[A\x1b[A\x1b[A");
    row("alternate screen, application keys", "\x1b[?1049h\x1b[?1h", "wheel-down", "\x1bOB\x1bOB\x1bOB");
    row("main screen: the wheel scrolls", "", "wheel-up", "", false, true);
}

void TerminalViewTest::mouseGoesToTheHostWhenAsked()
{
    QFETCH(QByteArray, modes);
    QFETCH(QString, action);
    QFETCH(QByteArray, sent);
    QFETCH(bool, selects);
    QFETCH(bool, scrolls);

    Rig rig;
    // The modes come last, so the numbered lines have gone to the main screen and its scrollback
    // before a row switches to the alternate screen.
    rig.emulator.feed(numberedLines(1, 100) + "some text on the screen" + modes);
    rig.settle();
    // Read after the modes have taken effect, so that switching screens is not mistaken for
    // scrolling.
    const int top = rig.view->topLine();
    const QPoint from = rig.cellCentre(3, 2);
    const QPoint to = rig.cellCentre(6, 2);
    if (action == QLatin1String("click")) {
        QTest::mouseClick(rig.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    } else if (action.endsWith(QLatin1String("drag"))) {
        const Qt::KeyboardModifiers m = action.startsWith(QLatin1String("shift")) ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(rig.viewport(), Qt::LeftButton, m, from);
        // Built by hand because QTest::mouseMove() takes no modifiers, and the Shift drag needs
        // them on the move too. A move names no button as its cause; the held one goes into the
        // buttons argument.
        QMouseEvent move(QEvent::MouseMove, to, rig.viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, m);
        QApplication::sendEvent(rig.viewport(), &move);
        QTest::mouseRelease(rig.viewport(), Qt::LeftButton, m, to);
    } else {
        // 120 is one notch of a common wheel, positive for turning it away from the user. The
        // pixel delta is left empty, so the view has to work from the angle.
        const int delta = action == QLatin1String("wheel-up") ? 120 : -120;
        QWheelEvent wheel(from, rig.viewport()->mapToGlobal(from), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rig.viewport(), &wheel);
    }
    QCOMPARE(rig.sent, sent);
    QCOMPARE(rig.view->hasSelection(), selects);
    QCOMPARE(rig.view->topLine() < top, scrolls);
}

void TerminalViewTest::cursorIsHollowWithoutFocus()
{
    Rig rig;
    rig.emulator.feed("ab");
    const TerminalPalette& p = rig.emulator.palette();
    const QSize cell = rig.view->cellSize();
    const QPoint centre = rig.cellCentre(2, 0);
    // "ab" leaves the cursor in column 2. This point is the first pixel column of that cell at
    // half height, where the outline runs; the centre lies inside the frame.
    const QPoint edge(2 * cell.width(), cell.height() / 2); // the cell's left edge
    const QRgb filled = over(p.cursor, p.background);

    rig.view->setFocus();
    rig.settle();
    QImage image = rig.viewport()->grab().toImage();
    QVERIFY(channelDistance(image.pixel(centre), filled) <= 2);

    rig.view->clearFocus();
    rig.settle();
    image = rig.viewport()->grab().toImage();
    // The centre must be plain background while the edge keeps the cursor colour: together they
    // tell a hollow cursor from a filled one and from none at all.
    QCOMPARE(channelDistance(image.pixel(centre), p.background), 0);
    QVERIFY(channelDistance(image.pixel(edge), filled) <= 2);
}

// One line now and then (a clock, a log) must not cost a whole screen's paint.
void TerminalViewTest::slowOutputRepaintsItsRowOnly()
{
    Rig rig;
    // The sequence puts the cursor at the start of the fifth row, index 4, away from the text, so
    // the expected rectangle begins at 4 * height.
    rig.emulator.feed("first\r\nsecond\r\n\x1b[5;1H");
    rig.settle();
    QList<QRect> painted;
    struct Recorder : QObject {
        QList<QRect>* rects;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *rects << static_cast<QPaintEvent*>(e)->rect();
            return false;
        }
    } recorder;
    // Set before the filter is installed, because eventFilter() writes through this pointer at the
    // first paint.
    recorder.rects = &painted;
    rig.viewport()->installEventFilter(&recorder);

    rig.emulator.feed("12:00:01");
    rig.settle();
    const int height = rig.view->cellSize().height();
    // The list is compared as a whole: exactly one paint event, one row high, across the full
    // width and not just the eight cells that changed.
    QCOMPARE(painted, QList<QRect>({QRect(0, 4 * height, rig.viewport()->width(), height)}));

    painted.clear();
    rig.emulator.feed("\r\n"); // the cursor leaves for the next row: both are drawn again
    rig.settle();
    // Rows 4 and 5 touch, so they arrive as one rectangle of double height in one paint event.
    QCOMPARE(painted, QList<QRect>({QRect(0, 4 * height, rig.viewport()->width(), 2 * height)}));
}

// Widgets and the clipboard need a QApplication, which this main creates; the guiless one would
// not do.
QTEST_MAIN(TerminalViewTest)
#include "tst_terminal_view.moc"
