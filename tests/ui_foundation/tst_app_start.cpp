// The start-up path main() takes: an early stop shows the reason and ends non-zero without a
// root; a good start shows the window with the navigator and notices installed; the layout
// around the navigator can be swapped without losing the pages.
#include "platform/navigator/PageNavigator.h"
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"
#include "services/Startup.h"
#include "ui/AppLauncher.h"
#include "ui/MyApp.h"
#include "ui/StartupErrorWindow.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Top-level widgets include hidden ones, so the visibility check keeps a root that was built but
// not yet shown from counting. Returns the first match, or null when no root is on screen.
MyApp* shownRoot()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* app = qobject_cast<MyApp*>(w); app && app->isVisible())
            return app;
    return nullptr;
}

// What the early-stop window showed, read while it is up; then it is closed as a user would.
struct ErrorWindowWatch {
    QString reason;
    bool rootWasShown = false;
    bool sawWindow = false;

    // The zero timer only queues the first poll, which runs once an event loop spins. Call this
    // before the launcher blocks in its modal window. The timers hold a pointer to this object, so
    // it must outlive the polling.
    void arm()
    {
        QTimer::singleShot(0, [this] { poll(); });
    }

    void poll()
    {
        // The cast gives null both when no modal window is up and when the modal one is of another
        // type; either way the poll tries again 20 ms later.
        auto* window = qobject_cast<StartupErrorWindow*>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(20, [this] { poll(); });
            return;
        }
        sawWindow = true;
        // The label is found by its object name, and its text is copied before the window closes,
        // so the test can still read it after the launcher returns.
        reason = window->findChild<QLabel*>(QStringLiteral("startupErrorReason"))->text();
        // Either sign is enough: a visible root, or an application state that already exists
        // without a window.
        rootWasShown = shownRoot() != nullptr || AppState::current() != nullptr;
        // Ends the modal window, which lets the blocked launcher call return to the test.
        window->reject();
    }
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on to the watched widget. True would swallow the paint, and the
        // widget would not be drawn.
        return false;
    }
};

// A failed QVERIFY returns from this helper only, while the failure is still recorded for the
// running test. The content reaches the disk when the QFile closes at the end of the scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestAppStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void earlyStopsShowTheReasonAndEndNonZero_data()
    {
        QTest::addColumn<QByteArray>("envContent"); // empty: no file at all
        QTest::addColumn<bool>("storeCannotOpen");
        QTest::addColumn<QString>("reasonContains");

        // An empty last column asks only for some reason that is not blank; a filled one must also
        // appear in the text shown.
        QTest::newRow("no .env") << QByteArray() << false << "";
        // A single newline is not an empty byte array, so this row does write a file, one without
        // any settings in it.
        QTest::newRow("empty .env") << QByteArray("\n") << false << "";
        QTest::newRow("no API_URL") << QByteArray("OTRA=1\n") << false << "No esta configurado el url";
        // The address is present here, so the missing-setting stop of the row above does not apply
        // and the preferences folder is what fails.
        QTest::newRow("store cannot open") << QByteArray("API_URL=http://127.0.0.1:9\n") << true << "";
    }

    void earlyStopsShowTheReasonAndEndNonZero()
    {
        QFETCH(QByteArray, envContent);
        QFETCH(bool, storeCannotOpen);
        QFETCH(QString, reasonContains);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Startup::Options options;
        // The path is set even when no file gets written, because a path that leads nowhere is the
        // case of the first row.
        options.envPath = dir.filePath(QStringLiteral("env"));
        if (!envContent.isEmpty())
            writeFile(options.envPath, envContent);
        options.prefsFolder = dir.filePath(QStringLiteral("prefs"));
        if (storeCannotOpen)
            writeFile(options.prefsFolder, "a file where the folder should be"); // cannot become a folder

        QStringList order;
        AppLauncher::Steps steps;
        // The step notes its name before calling prepare, so the name is in the list even when
        // prepare throws.
        steps.prepare = [&] {
            order << QStringLiteral("prepare");
            Startup::prepare(options);
        };
        steps.configureRoutes = [&] { order << QStringLiteral("routes"); };

        ErrorWindowWatch watch;
        watch.arm();
        const int code = AppLauncher::run(steps);

        QVERIFY(code != 0);
        QVERIFY(watch.sawWindow);
        QVERIFY2(!watch.reason.trimmed().isEmpty(), "the window must say why");
        if (!reasonContains.isEmpty())
            QVERIFY2(watch.reason.contains(reasonContains), qPrintable(watch.reason));
        QVERIFY(!watch.rootWasShown);
        QCOMPARE(order, QStringList{"prepare"}); // nothing after the stop runs
        QVERIFY(NavigationService::navigatorKey() == nullptr);
    }

    void anyOtherFailureAlsoStopsCleanly()
    {
        AppLauncher::Steps steps;
        // An ordinary standard exception, not one raised by the start-up code: its what() text
        // must reach the window unchanged. No route step is given, since the throw comes first.
        steps.prepare = [] { throw std::runtime_error("disco lleno"); };
        ErrorWindowWatch watch;
        watch.arm();
        QCOMPARE(AppLauncher::run(steps), AppLauncher::earlyStopExitCode);
        QCOMPARE(watch.reason, QStringLiteral("disco lleno"));
    }

    void goodStartShowsTheRoot()
    {
        QStringList order;
        AppLauncher::Steps steps;
        steps.prepare = [&] { order << QStringLiteral("prepare"); };
        // A root or state that exists too early adds a third entry to the list, so the comparison
        // with "prepare", "routes" fails after the run.
        steps.configureRoutes = [&] {
            order << QStringLiteral("routes");
            if (AppState::current() || shownRoot())
                order << QStringLiteral("root too early");
        };

        // The findings are copied out while the root is alive, because the root is gone once the
        // launcher returns and could not be asked then.
        struct Seen {
            QString title;
            QString path;
            bool navigatorInstalled = false;
            bool noticesInstalled = false;
            bool stateAlive = false;
        } seen;
        // Fires on the first turn of the launcher's event loop. If no root is visible, the fields
        // keep their defaults and the comparisons after the run fail.
        QTimer::singleShot(0, [&] {
            MyApp* root = shownRoot();
            if (root) {
                seen.title = root->windowTitle();
                seen.path = root->navigator()->currentPath();
                seen.navigatorInstalled = NavigationService::navigatorKey() == root->navigator();
                seen.noticesInstalled = NotificationsService::messengerKey() == root->noticeArea();
                seen.stateAlive = AppState::current() == &root->state();
                root->close();
            }
            // Outside the null check on purpose: with no root to close, the loop still ends and
            // the test fails instead of hanging.
            QApplication::quit();
        });
        QCOMPARE(AppLauncher::run(steps), 0);

        QCOMPARE(order, (QStringList{"prepare", "routes"}));
        QCOMPARE(seen.title, QStringLiteral("Admin dashboard"));
        QCOMPARE(seen.path, QStringLiteral("/"));
        QVERIFY(seen.navigatorInstalled);
        QVERIFY(seen.noticesInstalled);
        QVERIFY(seen.stateAlive);
        // Gone with the root: nothing may reach a destroyed window.
        QVERIFY(NavigationService::navigatorKey() == nullptr);
        QVERIFY(NotificationsService::messengerKey() == nullptr);
        QVERIFY(AppState::current() == nullptr);
    }

    void firstFrameIsTheSplashEvenWithoutAToken()
    {
        // Nothing stored: the status is known before the window exists, yet its first frame is
        // the splash, and the sign-in layout follows by itself.
        AppState state;
        QCOMPARE(state.authProvider().authStatus(), AuthStatus::notAuthenticated);
        MyApp window(state);
        // A QPointer turns null when the layout is deleted, so the later swap cannot leave it
        // dangling.
        QPointer<QWidget> splash = window.currentLayout();
        QVERIFY(splash);
        QCOMPARE(splash->objectName(), QStringLiteral("SplashLayout"));
        PaintCounter painted;
        // Installed before show(), otherwise the first paint could be missed.
        splash->installEventFilter(&painted);
        window.resize(900, 600);
        window.show();
        // Keeps the event loop running until the swap has happened; the paint count below then
        // tells whether the splash was drawn before it.
        QTRY_COMPARE(window.currentLayout()->objectName(), QStringLiteral("AuthLayout"));
        QVERIFY(painted.count >= 1);
        QCOMPARE(window.navigator()->currentPath(), QStringLiteral("/"));
    }

    void layoutSwapKeepsTheRouteStack()
    {
        AppState state;
        MyApp window(state);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.currentLayout()->objectName(), QStringLiteral("AuthLayout"));
        PageNavigator* navigator = window.navigator();
        // Two pushes on top of the start page give a stack of three, with indexes 0 to 2.
        NavigationService::navigateTo(QStringLiteral("/auth/register"));
        NavigationService::navigateTo(QStringLiteral("/auth/verification"));
        // Ends running page animations, so the pages are recorded in their settled state.
        navigator->finishTransitions();
        const QList<QWidget*> pages = {navigator->pageAt(0), navigator->pageAt(1), navigator->pageAt(2)};
        QPointer<QWidget> firstLayout = window.currentLayout();

        // A layout without the page (a splash): the navigator waits hidden, pages intact.
        window.wrapNavigator([](PageNavigator*) { return new QLabel(QStringLiteral("Verificando...")); });
        QVERIFY(!navigator->isVisible());
        // Runs the pending deleteLater() calls right here, without waiting for the main event
        // loop, so the null check on the old layout can follow at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstLayout.isNull());

        // A framed layout takes the same navigator with the same pages.
        QPointer<QFrame> frame;
        // The callback must place the navigator itself: addWidget() makes the frame its parent.
        // The frame it returns becomes the window's current layout.
        window.wrapNavigator([&frame](PageNavigator* nav) {
            frame = new QFrame;
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(50, 50, 50, 50);
            layout->addWidget(nav);
            return frame.data();
        });
        QCOMPARE(window.currentLayout(), frame.data());
        QCOMPARE(navigator->parentWidget(), frame.data());
        QTRY_VERIFY(navigator->isVisible());
        QCOMPARE(navigator->depth(), 3);
        // Compares pointers, so pages rebuilt with the same content would fail.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(navigator->pageAt(i), pages[i]);
        QVERIFY(navigator->currentPage()->isVisible());
        // The layout sets its geometry once events run, hence the retry. A frame of 900 x 600
        // would leave the navigator 800 x 500 at (50, 50).
        QTRY_COMPARE(navigator->geometry(), frame->rect().marginsRemoved(QMargins(50, 50, 50, 50)));

        // Notices still float over whatever layout is there, at the window's bottom.
        NotificationsService::showSnackbarError(QStringLiteral("Error en el POST"));
        NoticeArea* notices = window.noticeArea();
        QCOMPARE(notices->currentNotice()->text(), QStringLiteral("Error en el POST"));
        QVERIFY(notices->isVisible());
        // QRect::bottom() is top + height - 1, which explains the extra 1: with a central widget
        // 600 high, the last row of the area is 599 minus the margin.
        QCOMPARE(notices->geometry().bottom(), window.centralWidget()->height() - NoticeArea::bottomMargin - 1);
    }
};

QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
