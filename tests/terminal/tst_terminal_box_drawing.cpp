// Frame lines and blocks are drawn edge to edge: a vertical line down three rows, a horizontal
// one along five cells, a crossing and a full block leave no gap between cells at any font size
// and device pixel ratio.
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

Picture paint(const QByteArray& screen, int pixelSize, qreal dpr)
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
    painter.paint(p, emulator, frame, QRect(QPoint(0, 0), size));
    return picture;
}

} // namespace

class BoxDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void linesJoin_data();
    void linesJoin();
};

void BoxDrawingTest::linesJoin_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<qreal>("dpr");
    for (const int size : {9, 13, 16, 21})
        for (const qreal dpr : {1.0, 1.25, 1.5, 2.0})
            QTest::addRow("%d px at %.2f", size, dpr) << size << dpr;
}

void BoxDrawingTest::linesJoin()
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

QTEST_MAIN(BoxDrawingTest)
#include "tst_terminal_box_drawing.moc"
