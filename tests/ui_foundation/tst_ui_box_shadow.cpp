// The soft shadow drawn behind cards and side panels: full strength under the box, nothing past
// its reach, a fall-off that only decreases outward, the same on both sides of a centred box, and
// moved by its offset.
#include "ui/widgets/BoxShadow.h"

#include <QPainter>
#include <QTest>

class TestBoxShadow : public QObject {
    Q_OBJECT
private slots:
    void shapeOfTheShadow_data();
    void shapeOfTheShadow();
};

namespace {

constexpr int canvasSize = 200;

QImage drawn(BoxShadow& shadow, const QRect& box)
{
    QImage canvas(canvasSize, canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    shadow.paint(painter, box);
    return canvas;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

void TestBoxShadow::shapeOfTheShadow_data()
{
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<qreal>("spread");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("alpha");
    // The sizes the program uses: the sign-in card, the user editor and the host editor.
    QTest::newRow("card") << 10.0 << 2.0 << QPoint(0, 0) << 0x50;
    QTest::newRow("user editor") << 16.0 << 0.0 << QPoint(0, 0) << 0x33;
    QTest::newRow("host editor") << 12.0 << 0.0 << QPoint(0, 0) << 0x1F;
    QTest::newRow("moved down and right") << 10.0 << 2.0 << QPoint(10, 10) << 0x50;
    QTest::newRow("sharp") << 0.0 << 0.0 << QPoint(0, 0) << 0xFF;
}

void TestBoxShadow::shapeOfTheShadow()
{
    QFETCH(qreal, blur);
    QFETCH(qreal, spread);
    QFETCH(QPoint, offset);
    QFETCH(int, alpha);
    BoxShadow shadow(QColor(0, 0, 0, alpha), offset, blur, spread);
    const QRect box(50, 50, 100, 100); // centred in the canvas
    const QImage image = drawn(shadow, box);
    const QPoint centre = box.center() + offset;
    const int reach = int(std::ceil(blur + spread)) + 2;

    // Under the middle of the box the shadow is at the colour's full strength.
    QCOMPARE(alphaAt(image, centre.x(), centre.y()), alpha);
    // Past its reach there is nothing, on every side.
    const QRect shadowBox = box.translated(offset);
    QCOMPARE(alphaAt(image, shadowBox.left() - reach - 1, centre.y()), 0);
    QCOMPARE(alphaAt(image, shadowBox.right() + reach + 1, centre.y()), 0);
    QCOMPARE(alphaAt(image, centre.x(), shadowBox.top() - reach - 1), 0);
    QCOMPARE(alphaAt(image, centre.x(), shadowBox.bottom() + reach + 1), 0);

    // Along the middle row and column, strength never rises moving out from the centre, and a
    // pixel and its mirror image across the centre line match.
    const int left = shadowBox.left(), right = shadowBox.right();
    const int top = shadowBox.top(), bottom = shadowBox.bottom();
    for (int d = 0; d < box.width() / 2 + reach; ++d) {
        const int x = centre.x() + d;
        const int mirrorX = (left + right) - x;
        const int y = centre.y() + d;
        const int mirrorY = (top + bottom) - y;
        if (x + 1 < canvasSize)
            QVERIFY2(alphaAt(image, x + 1, centre.y()) <= alphaAt(image, x, centre.y()),
                     qPrintable(QString::number(x)));
        if (y + 1 < canvasSize)
            QVERIFY2(alphaAt(image, centre.x(), y + 1) <= alphaAt(image, centre.x(), y),
                     qPrintable(QString::number(y)));
        if (x < canvasSize && mirrorX >= 0)
            QCOMPARE(alphaAt(image, x, centre.y()), alphaAt(image, mirrorX, centre.y()));
        if (y < canvasSize && mirrorY >= 0)
            QCOMPARE(alphaAt(image, centre.x(), y), alphaAt(image, centre.x(), mirrorY));
    }
    // A blurred shadow fades gradually: at the box's own edge it is partly there.
    if (blur > 0) {
        const int edge = alphaAt(image, right + int(spread) + 1, centre.y());
        QVERIFY2(edge > 0 && edge < alpha, qPrintable(QString::number(edge)));
    }
}

QTEST_MAIN(TestBoxShadow)
#include "tst_ui_box_shadow.moc"
