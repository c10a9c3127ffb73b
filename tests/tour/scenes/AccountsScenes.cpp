// Accounts and the application frame: the splash, the sign-in, registration, verification and
// not-found pages in the sign-in frame, and the dashboard frame with its side menu. The signed-in
// pictures use a real account on a reference backend started for the tour.
#include "TourScene.h"

#include "BackendProcess.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "providers/AuthProvider.h"
#include "providers/SideMenuProvider.h"
#include "services/LocalStorage.h"
#include "services/Startup.h"
#include "ui/layouts/auth/AuthLayout.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/dashboard/DrawerPanel.h"
#include "ui/layouts/dashboard/FrameKey.h"
#include "ui/layouts/splash/SplashLayout.h"
#include "ui/pages/LoginView.h"
#include "ui/pages/NoPageFoundView.h"
#include "ui/pages/PlaceholderView.h"
#include "ui/pages/RegisterView.h"
#include "ui/pages/VerificationView.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CodeEntry.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A signed-in developer on a backend of the tour's own, made on first use and kept until the
// tour ends. Without a backend the pictures still come, with nobody in the user row.
struct Session {
    // Holds the env file and the preferences folder that Startup::prepare is pointed at.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<BackendProcess> backend;
    // Set by session() with or without a backend, because dashboardScene dereferences it
    // unchecked.
    std::unique_ptr<AuthProvider> auth;
    // Shared by the dashboard pictures, so each build sets the current page again before it
    // creates its frame.
    SideMenuProvider sideMenu;
    FrameKey frameKey;
};

Session& session()
{
    // The lambda runs on the first call only, which comes from a dashboard scene's build; a tour
    // filtered to other scenes starts no backend here. The object is never deleted, so its Qt
    // members are not torn down after the QApplication in main has gone.
    static Session* s = [] {
        auto* made = new Session;
        made->dir = std::make_unique<QTemporaryDir>();
        made->backend = std::make_unique<BackendProcess>();
        bool ready = made->backend->start();
        if (ready) {
            const QString env = made->dir->filePath(QStringLiteral("env"));
            QFile file(env);
            ready = file.open(QIODevice::WriteOnly);
            file.write("API_URL=" + made->backend->baseUrl().toUtf8() + "\n");
            // Closing flushes the line to disk before Startup::prepare is given the path.
            file.close();
            Startup::Options options;
            options.envPath = env;
            options.prefsFolder = made->dir->filePath(QStringLiteral("prefs"));
            // A start-up error is turned into a warning and a false ready, so the tour goes on
            // along the same path as when the backend does not start.
            try {
                Startup::prepare(options);
            } catch (const StartupError& error) {
                qWarning("Tour: %s", qPrintable(error.text()));
                ready = false;
            }
        }
        // Created after Startup::prepare, and outside the ready test, so both outcomes leave a
        // provider for the frame to use.
        made->auth = std::make_unique<AuthProvider>();
        if (ready) {
            const QString email = QStringLiteral("ana.garcia@example.com");
            // Registration finishes in the event loop, which qWaitFor keeps running for up to 10
            // seconds. Its result is dropped: after a timeout the set-up simply carries on.
            made->auth->registerUser(email, QStringLiteral("Tour#2024clave"), QStringLiteral("Ana García"));
            (void)QTest::qWaitFor([&] { return made->auth->authStatus() == AuthStatus::authenticated; }, 10000);
            // The role is granted by email, so this has to follow the registration of that
            // address.
            made->backend->grantDev(email);
            // A fresh check reads the new role, as the next start of the program would.
            made->auth = std::make_unique<AuthProvider>();
            (void)QTest::qWaitFor([&] { return made->auth->authStatus() != AuthStatus::checking; }, 10000);
        } else {
            qWarning("Tour: no backend, the signed-in pictures show nobody");
        }
        return made;
    }();
    return *s;
}

// The sign-in frame around a page, with its own window-size rules.
QWidget* inAuthFrame(QWidget* page)
{
    return new AuthLayout(page);
}

// Takes a factory instead of a widget because build runs once per width and each run needs a page
// of its own: the four widths below call page() four times. The lambda copies the factory, since
// the scene outlives this call.
TourScene authScene(const QString& name, std::function<QWidget*()> page)
{
    TourScene scene;
    scene.name = name;
    scene.build = [page](QSize) { return inAuthFrame(page()); };
    // Defaults for the sign-in frame; a scene that needs fewer pictures overwrites them on the
    // returned value, as the two error scenes do.
    scene.widths = {600, 700, 1000, 1400};
    scene.height = 820;
    return scene;
}

// Describes a picture of the dashboard frame around a placeholder page. It runs while static
// objects are initialised, before main has created the QApplication, so it may only fill in the
// description; widgets and the backend session have to wait until build is called.
TourScene dashboardScene(const QString& name, const QString& currentPage, bool drawerOpen = false)
{
    TourScene scene;
    scene.name = name;
    scene.build = [currentPage](QSize) -> QWidget* {
        Session& s = session();
        // Set before the frame is created, because the menu provider still holds the page of the
        // previous picture.
        s.sideMenu.setCurrentPageUrl(currentPage);
        auto* page = new PlaceholderView(QStringLiteral("DashboardView"));
        // The palette's window colour is painted behind a child widget only when auto-fill is on,
        // so both settings are needed for the grey.
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
        page->setPalette(palette);
        return new DashboardLayout(page, s.frameKey, *s.auth, s.sideMenu);
    };
    if (drawerOpen) {
        scene.afterShow = [](QWidget* root) {
            // The cast relies on build returning the DashboardLayout itself as the root.
            auto* frame = qobject_cast<DashboardLayout*>(root);
            frame->openDrawer();
            // Called after openDrawer, so there is an opening animation to complete; the picture
            // then does not depend on how far it got during the settle time.
            frame->drawerPanel()->finishAnimation();
        };
        scene.widths = {600};
    } else {
        scene.widths = {600, 700, 1300, 1400};
    }
    scene.height = 760;
    // Past the side menu's delayed announcement, so the highlight shows.
    scene.settleMs = 250;
    return scene;
}

// One provider serves the sign-in, registration and verification pages. It is created by the first
// build that needs it, when the QApplication exists, and is never deleted, so it outlives the
// pages that refer to it.
AuthProvider& signedOut()
{
    // Never signed in: no preference store is needed to settle on "not signed in".
    static AuthProvider* auth = new AuthProvider;
    return *auth;
}

TourSceneRegistrar splash({
    .name = QStringLiteral("accounts-splash"),
    .build = [](QSize) -> QWidget* {
        auto* layout = new SplashLayout;
        // A fixed phase makes the splash come out the same in each run; a running animation would
        // depend on timing.
        layout->indicator()->setFrozenPhase(0.3);
        return layout;
    },
    .afterShow = {},
    .widths = {600, 1000},
    .height = 700,
    .settleMs = 50,
});

TourSceneRegistrar signIn(authScene(QStringLiteral("accounts-sign-in"), [] { return new LoginView(signedOut()); }));

// The lambda is called on the spot so that the scene can be adjusted before the registrar receives
// it.
TourSceneRegistrar signInErrors([] {
    TourScene scene = authScene(QStringLiteral("accounts-sign-in-errors"), [] {
        auto* view = new LoginView(signedOut());
        view->emailField()->lineEdit()->setText(QStringLiteral("ana@example.c"));
        // Submitted while the page is being built, after the email is filled in and with the
        // password left untouched, so no afterShow step is needed.
        view->onFormSubmit();
        return view;
    });
    scene.widths = {700, 1400};
    return scene;
}());

TourSceneRegistrar registration(authScene(QStringLiteral("accounts-register"),
                                          [] { return new RegisterView(signedOut()); }));

TourSceneRegistrar registrationErrors([] {
    TourScene scene = authScene(QStringLiteral("accounts-register-errors"), [] {
        auto* view = new RegisterView(signedOut());
        view->nameField()->lineEdit()->setText(QStringLiteral("Ana"));
        view->emailField()->lineEdit()->setText(QStringLiteral("ana@example.com"));
        view->passwordField()->lineEdit()->setText(QStringLiteral("Abcdef1_"));
        view->togglePasswordVisible();
        // The fields have to be filled before this call, since it submits what they hold at that
        // moment.
        view->onFormSubmit();
        return view;
    });
    scene.widths = {1000};
    return scene;
}());

TourSceneRegistrar verification(authScene(QStringLiteral("accounts-verification"), [] {
    auto* view = new VerificationView(signedOut(), QStringLiteral("ana.garcia@example.com"));
    view->codeEntry()->boxes()->setText(QStringLiteral("4821"));
    return view;
}));

TourSceneRegistrar notFound(authScene(QStringLiteral("accounts-not-found"), [] { return new NoPageFoundView; }));

// The drawer argument is left at false, so this gives four pictures, from
// accounts-dashboard-frame-600.png to accounts-dashboard-frame-1400.png.
TourSceneRegistrar dashboardHosts(dashboardScene(QStringLiteral("accounts-dashboard-frame"),
                                                 QStringLiteral("/dashboard")));
// With the drawer open there is a single picture, accounts-dashboard-drawer-600.png.
TourSceneRegistrar dashboardDrawer(dashboardScene(QStringLiteral("accounts-dashboard-drawer"),
                                                  QStringLiteral("/dashboard/icons"), true));

} // namespace
