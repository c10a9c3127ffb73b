// The floating notices: one at a time, in the order asked, each gone after its time or "OK";
// and the two looks.
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "services/NotificationsService.h"
#include "ui/theme/WidgetLooks.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Gives an empty string when no notice is showing, so comparisons fail cleanly instead of
// dereferencing a null pointer.
QString shownText(NoticeArea& area)
{
    return area.currentNotice() ? area.currentNotice()->text() : QString();
}

// The bar drawn over a plain background, so border and fill can be read pixel by pixel.
QImage renderOver(NoticeBar& bar, const QColor& background)
{
    // The image starts out filled with the background colour, so wherever the bar is transparent
    // or doesn't paint, that colour remains and can be tested.
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    // Passing only DrawChildren leaves out DrawWindowBackground. With that flag the widget's
    // window background would be painted first and cover the test colour under the translucent
    // fill and at the rounded corners.
    bar.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

// Compares each colour channel separately and ignores alpha. The default tolerance of 2 absorbs
// rounding from blending; 128 and 130 match, 128 and 131 don't.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Most tests ask for notices through NotificationsService, as the application does, and look at
// the result in the NoticeArea registered with it in init(). Notices appear and follow each other
// synchronously on request or dismissal, so those checks need no waiting; only expiry depends on
// the event loop. looks() examines a NoticeBar directly.
class TestNoticeArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and data row, so each starts with an empty queue and the default
    // duration. The area must be registered last here, once it exists, because the static service
    // sends its notices to it.
    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_area = new NoticeArea(m_host.get(), WidgetLooks::notices());
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        NotificationsService::setMessengerKey(m_area);
    }

    // The service must let go of the area before the host is destroyed, or it would keep a pointer
    // to a widget from a finished test.
    void cleanup()
    {
        NotificationsService::setMessengerKey(nullptr);
        m_host.reset();
    }

    void secondWaitsUntilTheFirstIsGone_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("first ends after its time") << false;
        QTest::newRow("first closed with OK") << true;
    }

    void secondWaitsUntilTheFirstIsGone()
    {
        QFETCH(bool, pressOk);
        // Short enough to keep the test quick, long enough that a click normally falls well within
        // it.
        constexpr auto shortTime = 400ms;
        m_area->setDuration(shortTime);

        QElapsedTimer clock;
        clock.start();
        NotificationsService::showSnackbarError(QStringLiteral("Error en el GET"));
        NotificationsService::showSnackbarError(QStringLiteral("Usuario no verificado"));
        QCOMPARE(shownText(*m_area), QStringLiteral("Error en el GET"));
        // The notice on display isn't counted as pending: two were asked for, one is showing, one
        // waits.
        QCOMPARE(m_area->pendingCount(), 1);
        QVERIFY(m_area->isVisible());

        if (pressOk) {
            // The next text is compared without returning to the event loop, so closing a notice
            // has to bring up its successor within the click itself.
            QTest::mouseClick(m_area->currentNotice()->okButton(), Qt::LeftButton);
            // At once, not after the display time.
            QCOMPARE(shownText(*m_area), QStringLiteral("Usuario no verificado"));
            QVERIFY(clock.elapsed() < shortTime.count());
        } else {
            // After a quarter of the time, 100 ms, the first notice must still be there. The
            // generous 5000 ms limit below only keeps a slow machine from failing the test.
            QTest::qWait(int(shortTime.count() / 4));
            QCOMPARE(shownText(*m_area), QStringLiteral("Error en el GET"));
            QTRY_COMPARE_WITH_TIMEOUT(shownText(*m_area), QStringLiteral("Usuario no verificado"), 5000);
            // Timers may fire a little early (coarse timers allow 5 %), never much.
            QVERIFY2(clock.elapsed() >= shortTime.count() * 0.9, qPrintable(QString::number(clock.elapsed())));
        }
        // Both ways of ending the first notice meet here: the second keeps its kind and the queue
        // is empty.
        QCOMPARE(m_area->currentNotice()->kind(), NoticeKind::Error);
        QCOMPARE(m_area->pendingCount(), 0);

        // The second one gets its own full time, then the area is empty again.
        clock.restart();
        QTRY_VERIFY_WITH_TIMEOUT(m_area->currentNotice() == nullptr, 5000);
        // The clock was restarted when the second notice came up, so it must last at least 360 ms
        // of its 400. Had its time run since it was asked for, it would vanish almost at once in
        // the row where the first one expires.
        QVERIFY(clock.elapsed() >= shortTime.count() * 0.9);
        QVERIFY(!m_area->isVisible());
    }

    void manyNoticesKeepTheirOrder()
    {
        // Long enough that no notice expires during the test; the order is then decided by
        // dismissCurrent() alone.
        m_area->setDuration(10s);
        const QList<QPair<NoticeKind, QString>> asked = {
            {NoticeKind::Success, QStringLiteral("Host creado")},
            {NoticeKind::Error, QStringLiteral("Error en el DELETE")},
            {NoticeKind::Success, QStringLiteral("Host eliminado")},
        };
        // Queues the notices with alternating kinds, so an area that grouped them by kind or put
        // errors first would fail the comparison below.
        for (const auto& [kind, text] : asked) {
            if (kind == NoticeKind::Success)
                NotificationsService::showSnackbar(text);
            else
                NotificationsService::showSnackbarError(text);
        }
        for (const auto& [kind, text] : asked) {
            QVERIFY(m_area->currentNotice());
            QCOMPARE(m_area->currentNotice()->kind(), kind);
            QCOMPARE(m_area->currentNotice()->text(), text);
            // Moves on at once, so the next pass already sees the following notice. After the
            // third call nothing is left and currentNotice() is null.
            m_area->dismissCurrent();
        }
        QVERIFY(m_area->currentNotice() == nullptr);
    }

    void anActionRunsOnceAndTakesTheNoticeAlong()
    {
        m_area->setDuration(400ms);
        // Captured by reference in the action, so it has to outlive the notice's button, which is
        // pressed within this function.
        int runs = 0;
        NotificationsService::showSnackbarErrorWithAction(QStringLiteral("Se perdió la conexión con h:22: eof"),
                                                          {QStringLiteral("Reconectar"), [&runs] { ++runs; }});
        // Queued behind the notice with the action, to show that pressing the action also makes
        // room for the next one.
        NotificationsService::showSnackbar(QStringLiteral("Host creado"));
        NoticeBar* bar = m_area->currentNotice();
        QVERIFY(bar && bar->actionButton());
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("Reconectar"));
        // Longer than plain notices: there must be time to press it.
        QTest::qWait(800);
        // Compares pointers, not texts: after 800 ms, twice the set duration, the very same bar
        // must still be showing.
        QCOMPARE(m_area->currentNotice(), bar);
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(shownText(*m_area), QStringLiteral("Host creado"));
        // The action belongs to its own notice; the plain one that follows has no such button.
        QVERIFY(!m_area->currentNotice()->actionButton());
    }

    void defaultDisplayTimeIsFourSeconds()
    {
        // Relies on init() having made a new area; setDuration() must not be called before this
        // point.
        QCOMPARE(m_area->duration(), 4000ms);
        QElapsedTimer clock;
        clock.start();
        NotificationsService::showSnackbar(QStringLiteral("Guardado"));
        QTest::qWait(3000);
        QCOMPARE(shownText(*m_area), QStringLiteral("Guardado"));
        QTRY_VERIFY_WITH_TIMEOUT(m_area->currentNotice() == nullptr, 10000);
        // 3800 ms is the 4000 ms default less the 5 % by which a coarse timer may fire early.
        QVERIFY2(clock.elapsed() >= 3800, qPrintable(QString::number(clock.elapsed())));
    }

    void looks_data()
    {
        QTest::addColumn<NoticeKind>("kind");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("success") << NoticeKind::Success << QColor(0x38, 0x8E, 0x3C);
        QTest::newRow("error") << NoticeKind::Error << QColor(0xF4, 0x43, 0x36);
    }

    void looks()
    {
        QFETCH(NoticeKind, kind);
        QFETCH(QColor, fill);
        // Markup is shown as typed: texts come from the backend.
        const QString text = QStringLiteral("<b>Error</b> con un texto largo que no cabe en una sola línea del aviso");
        const NoticeLook look = WidgetLooks::notices();
        NoticeBar bar(kind, text, look);
        // The bar isn't in a layout, so its height for this width has to be set by hand; otherwise
        // the pixel positions checked below would mean little.
        bar.resize(400, bar.heightForWidth(400));
        auto* label = bar.findChild<QLabel*>(QStringLiteral("noticeText"));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->wordWrap());
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->font().weight(), QFont::Bold);
        QVERIFY(bar.heightForWidth(300) > bar.heightForWidth(1200)); // wraps when narrow
        QCOMPARE(bar.okButton()->text(), QStringLiteral("OK"));

        QCOMPARE(NoticeBar::background(kind, look).rgb(), fill.rgb());
        // An opacity of 90 % on the 0 to 255 scale: 0.9 * 255 = 229.5, rounded to 230.
        QCOMPARE(NoticeBar::background(kind, look).alpha(), 230);

        // Over black: the 2 px border is pure white, the fill is the colour at 90 %.
        const QImage image = renderOver(bar, Qt::black);
        // The middle column stays clear of the rounded corners, so rows 0 and 1 are pure border.
        const int midX = bar.width() / 2;
        QVERIFY(near(image.pixelColor(midX, 0), Qt::white));
        QVERIFY(near(image.pixelColor(midX, 1), Qt::white));
        // Row 4 lies below the 2 px border and still above the text and icon.
        const QColor inside = image.pixelColor(midX, 4);
        // Black adds nothing when blended, so each channel is simply scaled. For the success
        // colour 56, 142, 60 this gives 50, 128, 54.
        const QColor expected(qRound(fill.red() * 0.9), qRound(fill.green() * 0.9), qRound(fill.blue() * 0.9));
        QVERIFY2(near(inside, expected), qPrintable(inside.name() + " vs " + expected.name()));
        // Rounded corners: the very corner is background.
        QVERIFY(near(image.pixelColor(0, 0), Qt::black, 40));

        // The icon is white, 24 px, and tells the kinds apart.
        const QImage icon = NoticeBar::icon(kind, look.ink).toImage();
        QCOMPARE(icon.size(), QSize(24, 24));
        // Counts the solid white pixels. Those with alpha of 200 or less are skipped as soft
        // edges. A solid pixel of another colour subtracts 1000, more than the 576 pixels of the
        // icon could make up, so a single one turns the total negative.
        int white = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (icon.pixelColor(x, y).alpha() > 200)
                    white += near(icon.pixelColor(x, y), Qt::white) ? 1 : -1000;
        // Besides ruling out other colours, this demands more than 40 solid pixels, so an empty
        // icon fails too.
        QVERIFY(white > 40);
        QVERIFY(NoticeBar::icon(NoticeKind::Success, look.ink).toImage() !=
                NoticeBar::icon(NoticeKind::Error, look.ink).toImage());
    }

    void floatsAtTheBottomOfItsHost()
    {
        NotificationsService::showSnackbar(QStringLiteral("Host creado"));
        // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the extra 1.
        // In a host 600 high, a margin of 20 would put it at 579.
        QCOMPARE(m_area->geometry().bottom(), m_host->height() - NoticeArea::bottomMargin - 1);
        QCOMPARE(m_area->geometry().left(), NoticeArea::sideMargin);
        QCOMPARE(m_area->width(), m_host->width() - 2 * NoticeArea::sideMargin);
        m_host->resize(500, 400);
        // Waits for the area to follow the host's new size; the bottom edge is compared only after
        // the width has arrived.
        QTRY_COMPARE(m_area->width(), 500 - 2 * NoticeArea::sideMargin);
        QCOMPARE(m_area->geometry().bottom(), 400 - NoticeArea::bottomMargin - 1);
    }

private:
    // Owns the host and is replaced in init() for each test. m_area is a plain pointer, to be used
    // only between init() and cleanup().
    std::unique_ptr<QWidget> m_host;
    NoticeArea* m_area = nullptr;
};

QTEST_MAIN(TestNoticeArea)
#include "tst_notice_area.moc"
