// A transfer's line in a pane of any width: what each label shows fits the label, the figures
// are always whole, and only the name gives way (in its middle, so the kind of transfer and its
// phase stay readable).

#include "ui/widgets/SftpProgressPanel.h"

#include <QLabel>
#include <QTest>

#include <algorithm>

namespace {

// The line's labels as drawn, left to right.
QList<QLabel*> shownLabels(const SftpProgressPanel& panel)
{
    // The panel must be on screen already, as isVisible() is false for the labels of a window not
    // yet shown. Empty labels are left out because they would add stray spaces to the joined text.
    QList<QLabel*> labels;
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            labels << label;
    }
    // findChildren() follows the object tree, not the drawing. Mapping each label's origin into
    // the panel makes the x positions comparable even when the labels have different parents.
    std::sort(labels.begin(), labels.end(), [&panel](const QLabel* a, const QLabel* b) {
        return a->mapTo(&panel, QPoint()).x() < b->mapTo(&panel, QPoint()).x();
    });
    return labels;
}

} // namespace

class TestSftpProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresStayWhole_data();
    void figuresStayWhole();
};

// The long name is too wide for both 280 and 460 pixels and must be shortened; the short one must
// come through whole at 640.
void TestSftpProgress::figuresStayWhole_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<bool>("elided");

    const QString longName = QStringLiteral(
        "Transfiriendo informe-trimestral-de-ventas-2026-version-final-revisada-y-aprobada.tar.gz (lectura)");
    QTest::newRow("long name, narrow pane, cancellable") << longName << 280 << true << true;
    QTest::newRow("long name, narrow pane") << longName << 280 << false << true;
    QTest::newRow("long name, two-pane width") << longName << 460 << true << true;
    QTest::newRow("short name, two-pane width")
        << QStringLiteral("Transfiriendo a.txt (escritura)") << 640 << true << false;
}

void TestSftpProgress::figuresStayWhole()
{
    QFETCH(QString, what);
    QFETCH(int, width);
    QFETCH(bool, cancellable);
    QFETCH(bool, elided);

    QWidget pane;
    pane.resize(width, 120);
    auto* panel = new SftpProgressPanel(&pane);
    // Passing a callback is what makes the line cancellable.
    const int id = cancellable ? panel->start(what, [] {}) : panel->start(what);
    // The figures divide by 1024 twice, so these bytes read as 30.0 MB of 300.0 MB, and 30 of 300
    // is 10 %.
    panel->update(id, 30 * 1024 * 1024, 300 * 1024 * 1024);
    // No layout manages the panel, so it gets its size by hand, and only after start(), when its
    // height hint can include the line.
    panel->setGeometry(0, 0, width, panel->sizeHint().height());
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::processEvents();

    const QList<QLabel*> labels = shownLabels(*panel);
    QVERIFY(!labels.isEmpty());
    QStringList texts;
    for (const QLabel* label : labels) {
        // Measured with the label's own font: a text wider than the contents rectangle would be
        // cut off when drawn.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->contentsRect().width(), qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                                                         .arg(label->text())
                                                                         .arg(needed)
                                                                         .arg(label->contentsRect().width())));
        texts << label->text();
    }
    const QString shown = texts.join(QLatin1Char(' '));
    QVERIFY2(shown.endsWith(QStringLiteral("30.0 MB de 300.0 MB (10 %)")), qPrintable(shown));
    // shownLines() gives the line as drawn, with the name shortened, while lines() keeps the full
    // name whatever the width.
    QCOMPARE(panel->shownLines(), QStringList{shown});
    QCOMPARE(panel->lines(), QStringList{what + QStringLiteral(": 30.0 MB de 300.0 MB (10 %)")});
    if (elided) {
        // What is left of the name is its start and its end around one "…".
        const QString name = labels.first()->text();
        QVERIFY2(name.endsWith(QStringLiteral(":")), qPrintable(name));
        // The closing colon goes first, then the split at the ellipsis must give exactly two
        // parts. The first has to begin the full name and the second has to end it.
        const QStringList around = name.chopped(1).split(QChar(0x2026));
        QCOMPARE(around.size(), 2);
        QVERIFY2(what.startsWith(around.at(0)) && what.endsWith(around.at(1)), qPrintable(name));
    } else {
        // A name that fits is drawn unchanged, so the drawn line and the full one are equal.
        QCOMPARE(shown, panel->lines().value(0));
    }
}

QTEST_MAIN(TestSftpProgress)
#include "tst_sftp_progress.moc"
