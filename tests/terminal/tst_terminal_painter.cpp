// The painter's own drawing of cells. Frame lines and blocks are drawn edge to edge: a vertical
// line down three rows, a horizontal one along five cells, a crossing and a full block leave no
// gap between cells at any font size and device pixel ratio. Dim, concealed and blinking cells
// (a full block shows their exact colour) in both phases of the blink.
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

struct Picture {
    QImage image;
    QSize cell;
    qreal dpr = 1;

    // The device pixels of a cell's column span or row span, as the painter rounds them.
    int deviceLeft(int column) const { return static_cast<int>(std::lround(column * cell.width() * dpr)); }
    int deviceTop(int row) const { return static_cast<int>(std::lround(row * cell.height() * dpr)); }
    bool ink(int x, int y, QRgb colour) const { return (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF); }
};

Picture paint(const QByteArray& screen, int pixelSize, qreal dpr, bool blinkOff = false, bool* blinking = nullptr)
{
    TerminalEmulator emulator;
    emulator.resize(12, 5);
    emulator.feed(screen);
    TerminalPainter painter;
    QFont font = TerminalPainter::defaultFont();
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    const QSize size(painter.cellSize().width() * emulator.columns(), painter.cellSize().height() * emulator.rows());
    Picture picture{
        QImage(QSize(std::lround(size.width() * dpr), std::lround(size.height() * dpr)), QImage::Format_ARGB32),
        painter.cellSize(), dpr};
    picture.image.setDevicePixelRatio(dpr);
    QPainter p(&picture.image);
    TerminalPainter::Frame frame;
    frame.cursorShown = false;
    frame.blinkOff = blinkOff;
    const bool anyBlinking = painter.paint(p, emulator, frame, QRect(QPoint(0, 0), size));
    if (blinking)
        *blinking = anyBlinking;
    return picture;
}

} // namespace

class TerminalPainterTest : public QObject {
    Q_OBJECT

private slots:
    void linesJoin_data();
    void linesJoin();
    void attributes_data();
    void attributes();
};

void TerminalPainterTest::attributes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("blinkOff");
    QTest::addColumn<QRgb>("colour"); // at the middle of the first cell
    QTest::addColumn<bool>("blinking");

    const TerminalPalette p;
    const QRgb halfway = qRgb((0xCC + 0x1E) / 2, (0xCC + 0x1E) / 2, (0xCC + 0x1E) / 2);
    QTest::newRow("plain") << QByteArray("█") << false << p.foreground << false;
    QTest::newRow("dim: halfway to the background") << QByteArray("\x1b[2m█") << false << halfway << false;
    QTest::newRow("concealed: background only") << QByteArray("\x1b[8m█") << false << p.background << false;
    QTest::newRow("concealed on red") << QByteArray("\x1b[8;41m█") << false << p.ansi[1] << false;
    QTest::newRow("blinking, shown") << QByteArray("\x1b[5m█") << false << p.foreground << true;
    QTest::newRow("blinking, hidden") << QByteArray("\x1b[5m█") << true << p.background << true;
    QTest::newRow("no blinking text, either phase") << QByteArray("█") << true << p.foreground << false;
}

void TerminalPainterTest::attributes()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, blinkOff);
    QFETCH(QRgb, colour);
    QFETCH(bool, blinking);

    bool anyBlinking = !blinking;
    const Picture picture = paint(input, 13, 1.0, blinkOff, &anyBlinking);
    const QPoint middle(picture.cell.width() / 2, picture.cell.height() / 2);
    QCOMPARE(picture.image.pixel(middle) & 0xFFFFFF, colour & 0xFFFFFF);
    QCOMPARE(anyBlinking, blinking);
}

void TerminalPainterTest::linesJoin_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qreal>("dpr");
    for (const int size : {9, 13, 16, 21})
        for (const qreal dpr : {1.0, 1.25, 1.5, 2.0})
            QTest::addRow("%d px at %.2f", size, dpr) << size << dpr;
}

void TerminalPainterTest::linesJoin()
{
    QFETCH(int, pixelSize);
    QFETCH(qreal, dpr);
    // │ down column 1 of rows 0-2, ─ along row 3 from column 0 to 4 with ┼ in column 1, and
    // ║ (double) down column 6, █ down column 9, both over rows 0-2.
    const QByteArray screen = "\x1b[1;2H│\x1b[2;2H│\x1b[3;2H│\x1b[4;1H─┼───"
                              "\x1b[1;7H║\x1b[2;7H║\x1b[3;7H║"
                              "\x1b[1;10H█\x1b[2;10H█\x1b[3;10H█";
    const Picture picture = paint(screen, pixelSize, dpr);
    const QRgb ink = TerminalPalette().foreground;

    // The x of the vertical line is found in the first device row and must hold in all of them,
    // through row 3's crossing too.
    const auto columnsWithInk = [&](int column, int y) {
        QList<int> xs;
        for (int x = picture.deviceLeft(column); x < picture.deviceLeft(column + 1); ++x) {
            if (picture.ink(x, y, ink))
                xs << x;
        }
        return xs;
    };
    for (const int column : {1, 6}) {
        const QList<int> first = columnsWithInk(column, 0);
        QCOMPARE(first.size() > 0, true);
        const int end = picture.deviceTop(column == 1 ? 4 : 3);
        for (int y = 0; y < end; ++y) {
            if (column == 1 && y >= picture.deviceTop(3))
                break; // the crossing: the arm goes on past the centre only
            QVERIFY2(columnsWithInk(column, y) == first,
                     qPrintable(QStringLiteral("column %1, device row %2").arg(column).arg(y)));
        }
        if (column == 6)
            QCOMPARE(first.size() >= 2, true); // two lines, not one
    }

    // The horizontal line: one device row of row 3 has ink in every device column of five cells.
    bool joined = false;
    for (int y = picture.deviceTop(3); y < picture.deviceTop(4) && !joined; ++y) {
        joined = true;
        for (int x = 0; x < picture.deviceLeft(5) && joined; ++x)
            joined = picture.ink(x, y, ink);
    }
    QVERIFY(joined);

    // The full block fills its three cells to the last device pixel.
    for (int y = 0; y < picture.deviceTop(3); ++y)
        for (int x = picture.deviceLeft(9); x < picture.deviceLeft(10); ++x)
            QVERIFY2(picture.ink(x, y, ink), qPrintable(QStringLiteral("block pixel %1,%2").arg(x).arg(y)));
}

QTEST_MAIN(TerminalPainterTest)
#include "tst_terminal_painter.moc"
