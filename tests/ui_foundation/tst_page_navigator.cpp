// The page stack: push keeps what is below, replace leaves no way back, the two transitions, and
// pages rebuilt after a state change.
#include "platform/navigator/PageNavigator.h"
#include "services/NavigationService.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A route table for tests: every path becomes a label named after it; paths listed in `fading`
// fade in, the rest appear at once. Counts the pages it builds.
struct TestRoutes {
    // Read while a path is being resolved, not when the resolver is handed over, so a test may
    // fill it after init() as long as it does so before navigating there.
    QStringList fading;
    int built = 0;
    // Overwritten on every resolve, so it holds the arguments of the latest route built and says
    // nothing about earlier ones.
    QVariantMap lastArguments;

    // The returned closure holds a plain pointer to this object, so the object must stay at its
    // address for as long as a navigator may call the resolver.
    RouteResolver resolver()
    {
        return [this](const QString& path, const QVariantMap& arguments) {
            ++built;
            lastArguments = arguments;
            auto* page = new QLabel(path);
            page->setObjectName(path);
            return RouteResult{page, fading.contains(path) ? RouteTransition::Fade : RouteTransition::None};
        };
    }
};

// deleteLater() only posts an event that normally waits for the event loop. Delivering those
// events here, for all objects, lets a test check at once through a QPointer whether a page was
// really deleted or merely hidden.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page without an effect is painted opaque and counts as 1.0. qobject_cast accepts null, so the
// missing effect needs no test of its own; an effect of another kind also ends up as 1.0.
qreal opacityOf(QWidget* page)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

class TestPageNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts from a fresh window
    // whose stack holds just "/".
    void init()
    {
        m_routes = std::make_unique<TestRoutes>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        auto* layout = new QVBoxLayout(m_window.get());
        // The window is the parent and owns the navigator; m_nav is valid until m_window is reset.
        m_nav = new PageNavigator(m_window.get());
        layout->addWidget(m_nav);
        // The resolver goes in before the initial route, so the test table is already in place
        // when "/" is set.
        m_nav->setRouteResolver(m_routes->resolver());
        m_nav->setInitialRoute(QStringLiteral("/"));
        m_window->show();
        // isVisible() on a page is true only while its window is shown too, so the visibility
        // checks in the tests depend on this.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        NavigationService::setNavigatorKey(m_nav);
    }

    void cleanup()
    {
        // The key goes first: once the window is destroyed, the service would be left with a
        // pointer to a deleted navigator.
        NavigationService::setNavigatorKey(nullptr);
        m_window.reset();
        // Deletes still pending from this case are carried out now instead of in the middle of the
        // next one.
        flushDeletes();
    }

    void pushKeepsEarlierPages()
    {
        // A QPointer turns null when its page is deleted, which is how the check after
        // flushDeletes() tells a page that was kept from one that was dropped.
        QPointer<QWidget> root = m_nav->currentPage();
        NavigationService::navigateTo(QStringLiteral("/a"));
        QPointer<QWidget> a = m_nav->currentPage();
        NavigationService::navigateTo(QStringLiteral("/b"));
        QCOMPARE(m_nav->paths(), (QStringList{"/", "/a", "/b"}));
        flushDeletes();
        QVERIFY(root && a);
        QCOMPARE(m_nav->pageAt(0), root.data());
        QCOMPARE(m_nav->pageAt(1), a.data());
        QVERIFY(!a->isVisible());

        NavigationService::pop();
        QCOMPARE(m_nav->currentPath(), QStringLiteral("/a"));
        QCOMPARE(m_nav->currentPage(), a.data());
        QVERIFY(a->isVisible());
        NavigationService::pop();
        QCOMPARE(m_nav->currentPage(), root.data());
        // The last page stays: the window never shows an empty stack.
        NavigationService::pop();
        QCOMPARE(m_nav->paths(), QStringList{"/"});
        QCOMPARE(m_nav->currentPage(), root.data());
        QVERIFY(root->isVisible());
    }

    void replaceLeavesNoWayBack_data()
    {
        // The paths pushed above "/", the stack expected after the replace, and the path on top
        // after one further pop.
        QTest::addColumn<QStringList>("pushes");
        QTest::addColumn<QStringList>("afterReplace");
        QTest::addColumn<QString>("afterPop");

        QTest::newRow("replace the only page") << QStringList{} << QStringList{"/dashboard"} << "/dashboard";
        QTest::newRow("replace a pushed page") << QStringList{"/a"} << QStringList{"/", "/dashboard"} << "/";
        QTest::newRow("replace on a deep stack")
            << QStringList{"/a", "/b"} << QStringList{"/", "/a", "/dashboard"} << "/a";
    }

    void replaceLeavesNoWayBack()
    {
        QFETCH(QStringList, pushes);
        QFETCH(QStringList, afterReplace);
        QFETCH(QString, afterPop);

        for (const QString& path : pushes)
            NavigationService::navigateTo(path);
        // Taken before the replace, since currentPage() returns the new page afterwards.
        QPointer<QWidget> replaced = m_nav->currentPage();
        QVERIFY(replaced);

        NavigationService::replaceTo(QStringLiteral("/dashboard"));
        QCOMPARE(m_nav->paths(), afterReplace);
        flushDeletes();
        QVERIFY2(replaced.isNull(), "the replaced page must be gone, not kept below");

        NavigationService::pop();
        QCOMPARE(m_nav->currentPath(), afterPop);
        // With no pushes the replaced page is the initial "/"; with {"/a", "/b"} it is "/b", the
        // last one pushed.
        const QString replacedPath = pushes.isEmpty() ? QStringLiteral("/") : pushes.last();
        QVERIFY(!m_nav->paths().contains(replacedPath));
    }

    // A finished page leaves in favour of the next route when it is on top (a widget inside it
    // counts); from a covered page, or from nothing, the next route goes on top as a push does.
    void finishedPageLeaves_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the top page") << QStringLiteral("top") << QStringList{"/", "/a", "/dashboard"};
        QTest::newRow("a widget on the top page") << QStringLiteral("inside") << QStringList{"/", "/a", "/dashboard"};
        QTest::newRow("a covered page") << QStringLiteral("covered") << QStringList{"/", "/a", "/b", "/dashboard"};
        QTest::newRow("nothing") << QString() << QStringList{"/", "/a", "/b", "/dashboard"};
    }

    void finishedPageLeaves()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, after);
        NavigationService::navigateTo(QStringLiteral("/a"));
        QWidget* covered = m_nav->currentPage();
        NavigationService::navigateTo(QStringLiteral("/b"));
        QPointer<QWidget> top = m_nav->currentPage();
        // A child of the top page, so it is deleted along with it; the pointer must not be used
        // after leaveTo().
        auto* inside = new QPushButton(top);
        // Maps the row's word to an object. The "nothing" row has an empty word that is no key
        // here, so value() returns a null pointer for it.
        const QHash<QString, QObject*> sources{{"top", top}, {"inside", inside}, {"covered", covered}};

        NavigationService::leaveTo(QStringLiteral("/dashboard"), sources.value(from));
        // Ends any transition still running, so the old page's fate does not depend on timing.
        m_nav->finishTransitions();
        flushDeletes();

        QCOMPARE(m_nav->paths(), after);
        // Three paths, "/", "/a" and "/dashboard", mean that "/b" left and its page must be gone;
        // four mean that it stays covered and must still exist.
        QCOMPARE(top.isNull(), after.size() == 3);
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("/dashboard"));
    }

    void verificationReplaceHandsTheArguments()
    {
        NavigationService::navigateTo(QStringLiteral("/auth/register"));
        const QVariantMap arguments{{QStringLiteral("correoPersonal"), QStringLiteral("ana@example.com")}};
        NavigationService::verificationReplaceTo(arguments);
        QCOMPARE(m_nav->paths(), (QStringList{"/", "/auth/verification"}));
        // The arguments must arrive in two places: at the resolver that builds the page, and in
        // the stack entry, which is number 1 above "/".
        QCOMPARE(m_routes->lastArguments, arguments);
        QCOMPARE(m_nav->argumentsAt(1), arguments);
    }

    void transitions_data()
    {
        QTest::addColumn<bool>("fade");
        QTest::newRow("none") << false;
        QTest::newRow("fade") << true;
    }

    void transitions()
    {
        QFETCH(bool, fade);
        if (fade)
            m_routes->fading = QStringList{"/next"};
        QWidget* below = m_nav->currentPage();

        QElapsedTimer clock;
        // Started before the push, so the measured time covers the whole fade and can come out
        // longer than it, not shorter.
        clock.start();
        NavigationService::navigateTo(QStringLiteral("/next"));
        QWidget* page = m_nav->currentPage();
        QCOMPARE(m_nav->transitionAt(1), fade ? RouteTransition::Fade : RouteTransition::None);
        QVERIFY(page->isVisible());
        if (!fade) {
            QVERIFY(!m_nav->isAnimating());
            QVERIFY(!below->isVisible());
            QCOMPARE(opacityOf(page), 1.0);
        } else {
            // Fading in over the page below, which shows through until the fade is over.
            QVERIFY(m_nav->isAnimating());
            QVERIFY(below->isVisible());
            // No event loop has run since the push, so the fade is still near its start.
            QVERIFY(opacityOf(page) < 0.5);
            QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isAnimating(), 5000);
            // The 20 ms of slack allow for timers that fire a little early.
            QVERIFY(clock.elapsed() >= PageNavigator::fadeDurationMs - 20);
            QVERIFY(!below->isVisible());
            // The effect must be taken off once the fade is over, not just left at full opacity.
            QVERIFY(page->graphicsEffect() == nullptr);
        }

        // Leaving: the same transition backwards.
        QPointer<QWidget> leaving = page;
        clock.restart();
        NavigationService::pop();
        // The stack changes at once; only the picture lags behind, with the leaving page fading
        // out above the new current one.
        QCOMPARE(m_nav->currentPage(), below);
        QVERIFY(below->isVisible());
        if (!fade) {
            QVERIFY(!leaving->isVisible());
        } else {
            QVERIFY(m_nav->isAnimating());
            QVERIFY(leaving->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isAnimating(), 5000);
            QVERIFY(clock.elapsed() >= PageNavigator::fadeDurationMs - 20);
        }
        flushDeletes();
        QVERIFY(leaving.isNull());
    }

    void replaceFadesOverTheOldPage()
    {
        m_routes->fading = QStringList{"/dashboard"};
        NavigationService::navigateTo(QStringLiteral("/auth/login"));
        QPointer<QWidget> old = m_nav->currentPage();
        NavigationService::replaceTo(QStringLiteral("/dashboard"));
        QVERIFY(m_nav->isAnimating());
        // The old page has left the stack but must live on as the backdrop until the fade ends;
        // the delete is checked after that.
        QVERIFY(old && old->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isAnimating(), 5000);
        flushDeletes();
        QVERIFY(old.isNull());
        QCOMPARE(m_nav->paths(), (QStringList{"/", "/dashboard"}));
    }

    void navigatingDuringAFadeFinishesItFirst()
    {
        m_routes->fading = QStringList{"/a", "/b"};
        NavigationService::navigateTo(QStringLiteral("/a"));
        QVERIFY(m_nav->isAnimating());
        NavigationService::navigateTo(QStringLiteral("/b"));
        QCOMPARE(m_nav->paths(), (QStringList{"/", "/a", "/b"}));
        // The second push cuts the first fade short. Page "/a" must then be in its final state,
        // fully opaque and with the root hidden, or it would come back half transparent on a later
        // pop.
        QCOMPARE(opacityOf(m_nav->pageAt(1)), 1.0);
        QVERIFY(!m_nav->pageAt(0)->isVisible());
        NavigationService::pop();
        NavigationService::pop();
        // Two pops in a row: the first fade-out may not linger, so if anything still animates
        // here, the stack must already be down to the root.
        QVERIFY(!m_nav->isAnimating() || m_nav->depth() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isAnimating(), 5000);
        QCOMPARE(m_nav->paths(), QStringList{"/"});
        QVERIFY(m_nav->currentPage()->isVisible());
    }

    void pageMayRemoveItselfFromItsOwnSlot()
    {
        m_nav->setRouteResolver([](const QString& path, const QVariantMap&) {
            auto* page = new QWidget;
            auto* back = new QPushButton(QStringLiteral("Regresar"), page);
            back->setObjectName(QStringLiteral("back"));
            back->resize(100, 30);
            QObject::connect(back, &QPushButton::clicked, [] { NavigationService::pop(); });
            page->setObjectName(path);
            return RouteResult{page, RouteTransition::None};
        });
        NavigationService::navigateTo(QStringLiteral("/404"));
        QPointer<QWidget> page = m_nav->currentPage();
        // The click is delivered synchronously, so pop() runs inside the button's own clicked
        // signal. Deleting the page right there would destroy the button while it is still
        // emitting, so the delete has to be deferred.
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("back")), Qt::LeftButton);
        QCOMPARE(m_nav->currentPath(), QStringLiteral("/"));
        flushDeletes();
        QVERIFY(page.isNull());
    }

    void routeWithoutPageShowsAnEmptyPage()
    {
        // A default RouteResult carries no page, so the navigator has to supply one itself.
        m_nav->setRouteResolver([](const QString&, const QVariantMap&) { return RouteResult{}; });
        NavigationService::navigateTo(QStringLiteral("/auth/verification"));
        QWidget* page = m_nav->currentPage();
        QVERIFY(page != nullptr);
        QVERIFY(page->isVisible());
        QCOMPARE(page->geometry(), m_nav->rect());
        QVERIFY(page->children().isEmpty());
    }

    void pagesFollowTheNavigatorSize()
    {
        NavigationService::navigateTo(QStringLiteral("/a"));
        m_window->resize(640, 480);
        QTRY_COMPARE(m_nav->currentPage()->size(), m_nav->size());
        // The covered page must follow as well, or a pop would reveal it in the old size.
        QCOMPARE(m_nav->pageAt(0)->size(), m_nav->size());
    }

private:
    // Declared before m_window and so destroyed after it: the resolver inside the navigator points
    // into this object.
    std::unique_ptr<TestRoutes> m_routes;
    std::unique_ptr<QWidget> m_window;
    // Not owned here. It dangles between cleanup() and the next init().
    PageNavigator* m_nav = nullptr;
};

QTEST_MAIN(TestPageNavigator)
#include "tst_page_navigator.moc"
