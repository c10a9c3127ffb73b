// User administration: the users page at the widths that change its layout, the search at work,
// the user editor sheet, and the three dialogs (state switch, role, date range). A reference
// backend of the tour's own holds a signed-in developer and a few accounts without a role.
#include "TourScene.h"

#include "BackendProcess.h"

#include "api/Enviroment.h"
#include "api/restApi.h"
#include "platform/daterange/DateRangeDialog.h"
#include "providers/AuthProvider.h"
#include "providers/SideMenuProvider.h"
#include "providers/UsuariosSistemaProvider.h"
#include "services/LocalStorage.h"
#include "ui/dialogs/UsuarioEstadoDialog.h"
#include "ui/dialogs/UsuarioModal.h"
#include "ui/dialogs/UsuarioRolDialog.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/dashboard/FrameKey.h"
#include "ui/pages/UsuarioSinRoleView.h"
#include "ui/widgets/inputs/CustomDateRangePicker.h"
#include "ui/widgets/inputs/SearchText.h"
#include "ui/widgets/UsuarioAcciones.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// State shared by the user administration pictures. session() fills it once, and useAdminBackend()
// uses the stored env path and token to point the process-wide client back here before each page
// is built. Changes made to accounts in one scene stay visible to the scenes after it.
struct AdminSession {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<AuthProvider> auth;
    UsuariosSistemaProvider usuarios;
    SideMenuProvider sideMenu;
    FrameKey frameKey;
    QString envPath;
    // Copied from the preference store after sign-up, because that store is shared and another
    // area may replace the token; empty if none was stored.
    QString devToken;
    // Tells that the backend started and the set-up reached the end of the account creation, not
    // that each request succeeded.
    bool ready = false;
};

// Runs the event loop until done() holds, for at most 15 seconds. Callers here ignore the result,
// so a timeout leaves a picture with less data instead of stopping the tour.
template <typename Done> bool waitFor(Done done)
{
    return QTest::qWaitFor(done, 15000);
}

// Points the backend client at this area's backend with the developer's token: other areas of
// the tour run their own backends in the same process.
void useAdminBackend(AdminSession& s)
{
    // Without a backend there is no env file to read, and the preference store may never have been
    // opened.
    if (!s.ready)
        return;
    Enviroment::initEnviroment(s.envPath);
    LocalStorage::prefs().setString(QStringLiteral("token"), s.devToken);
    // Comes last, as in session(), once both the address and the token are in place.
    restApi::configureDio();
}

// Starts the backend, registers the accounts and loads the list on the first call, then returns
// the same object. The order matters: the environment and the preference store have to be ready
// before the first request, and the accounts have to exist before the list is loaded. Never
// deleted, so nothing in it is destroyed after the QApplication.
AdminSession& session()
{
    static AdminSession* s = [] {
        auto* made = new AdminSession;
        made->dir = std::make_unique<QTemporaryDir>();
        made->backend = std::make_unique<BackendProcess>();
        if (!made->backend->start()) {
            qWarning("Tour: no backend for the users page: %s", qPrintable(made->backend->errorString()));
            // The scenes dereference auth even when there is no backend, so it is created on this
            // path too.
            made->auth = std::make_unique<AuthProvider>();
            return made;
        }
        made->envPath = made->dir->filePath(QStringLiteral("env"));
        QFile env(made->envPath);
        env.open(QIODevice::WriteOnly);
        env.write("API_URL=" + made->backend->baseUrl().toUtf8() + "\n");
        env.close();
        Enviroment::initEnviroment(made->envPath);
        // The preference store is common to the whole process; if another area has already opened
        // it, that one is used.
        if (!LocalStorage::isOpen())
            LocalStorage::configurePrefs(made->dir->filePath(QStringLiteral("prefs")));
        // The token is looked up at the time of the call, so later changes to the store take
        // effect without setting the source again.
        restApi::setTokenSource(
            [] { return LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString()); });
        // Drops a token another area may have left, so the sign-up below starts with none.
        LocalStorage::prefs().remove(QStringLiteral("token"));
        restApi::configureDio();

        // The developer signs up, gets the role, and is checked again as the next start would.
        const QString email = QStringLiteral("marta.diaz@example.com");
        // Used for the sign-up only and destroyed when the lambda returns; the provider that is
        // kept is created after the role has been granted.
        auto signUp = std::make_unique<AuthProvider>();
        signUp->registerUser(email, QStringLiteral("Tour#2024clave"), QStringLiteral("Marta Díaz"));
        waitFor([&] { return signUp->authStatus() == AuthStatus::authenticated; });
        made->backend->grantDev(email);
        const QStringList names{QStringLiteral("Lucía Fernández"), QStringLiteral("Pedro Gómez"),
                                QStringLiteral("Sofía Martín"),    QStringLiteral("Javier Ruiz"),
                                QStringLiteral("Carmen López"),    QStringLiteral("Andrés Molina"),
                                QStringLiteral("Elena Sanz"),      QStringLiteral("Tomás Herrera")};
        for (const QString& nombre : names) {
            QString local = nombre.section(u' ', 0, 0).toLower();
            const QJsonObject body{{QStringLiteral("nombre"), nombre},
                                   {QStringLiteral("correo"), local + QStringLiteral("@Example.com")},
                                   {QStringLiteral("password"), QStringLiteral("Tour#2024clave")}};
            QFuture<QJsonValue> reply = restApi::post(QStringLiteral("/usuarios"), body);
            // Waiting inside the loop sends the requests one after another, so the accounts are
            // created in the order of the list.
            waitFor([&] { return reply.isFinished(); });
        }
        made->devToken = LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString());
        // Has to be set before the next call, because useAdminBackend returns at once while ready
        // is false.
        made->ready = true;
        useAdminBackend(*made);
        made->auth = std::make_unique<AuthProvider>();
        waitFor([&] { return made->auth->authStatus() != AuthStatus::checking; });

        QFuture<void> load = made->usuarios.getSinRoles();
        // The rows are picked by index below, so the list has to be loaded first.
        waitFor([&] { return load.isFinished(); });
        // Two accounts switched off, so both states show.
        for (int row : {1, 4}) {
            // Guards against a list shorter than expected: with four users, row 1 is switched off
            // and row 4 is skipped.
            if (row < made->usuarios.usuarios().size()) {
                QFuture<void> flip = made->usuarios.desactivarUsuario(made->usuarios.usuarios().at(row)->_id);
                waitFor([&] { return flip.isFinished(); });
            }
        }
        return made;
    }();
    return *s;
}

// Finds the users page inside the dashboard frame. The scenes use the result unchecked, so the
// root has to come from usersScene.
UsuarioSinRoleView* pageIn(QWidget* root)
{
    return root->findChild<UsuarioSinRoleView*>();
}

// The page in the dashboard frame, as a developer sees it.
TourScene usersScene(const QString& name, QList<int> widths, std::function<void(QWidget*)> afterShow = {})
{
    TourScene scene;
    scene.name = name;
    scene.build = [](QSize) -> QWidget* {
        AdminSession& s = session();
        // Repeated for each build and before the page is created, because the page loads its data
        // from whichever backend the client points to at that time.
        useAdminBackend(s);
        s.sideMenu.setCurrentPageUrl(QStringLiteral("/dashboard/usuarios/sinroles"));
        auto* page = new UsuarioSinRoleView(s.usuarios, *s.auth);
        return new DashboardLayout(page, s.frameKey, *s.auth, s.sideMenu);
    };
    scene.afterShow = [afterShow](QWidget* root) {
        // Let the page's own load come back before the picture.
        QTest::qWait(300);
        if (afterShow)
            afterShow(root);
    };
    scene.widths = std::move(widths);
    scene.height = 820;
    // Added to the 300 ms wait above, so at least 700 ms pass between showing the page and taking
    // the picture.
    scene.settleMs = 400;
    return scene;
}

// Dialogs are windows of their own; the picture shows one over the dimmed page, where it opens.
void pictureDialogOverPage(QWidget* root, QWidget* dialog)
{
    (void)QTest::qWaitForWindowExposed(dialog);
    QApplication::processEvents();
    // The page is grabbed before the overlay label exists, so the picture holds the plain page.
    QPixmap picture = root->grab();
    const QPixmap front = dialog->grab();
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&picture);
        // An alpha of 0x8A is 138 of 255, about 54 percent black.
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 0x8A));
        // Centres the dialog: on a page 700 px wide, a dialog 400 px wide starts at x = 150.
        painter.drawPixmap((picture.width() - front.width()) / 2, (picture.height() - front.height()) / 2, front);
    }
    dialog->close();
    // The tour renders only the root widget, and a separate dialog window would be left out. A
    // child label covering the whole root puts the composed picture into that render, and it is
    // deleted together with the root.
    auto* shot = new QLabel(root);
    shot->setPixmap(picture);
    shot->setGeometry(root->rect());
    shot->show();
    shot->raise();
}

TourSceneRegistrar usersPage(usersScene(QStringLiteral("admin-users"), {500, 700, 1400}));

TourSceneRegistrar usersSearch(usersScene(QStringLiteral("admin-users-search"), {1000}, [](QWidget* root) {
    UsuarioSinRoleView* page = pageIn(root);
    page->searchText()->lineEdit()->setFocus();
    // Typed as key events, so the field reacts as it does to a user; setText would not emit
    // textEdited.
    QTest::keyClicks(page->searchText()->lineEdit(), QStringLiteral("ma"));
}));

TourSceneRegistrar usersEditor(usersScene(QStringLiteral("admin-users-editor"), {500, 1000}, [](QWidget* root) {
    UsuarioSinRoleView* page = pageIn(root);
    // A null result leaves the page as it is, so an empty list still gives a picture, without the
    // editor.
    if (UsuarioAcciones* actions = page->acciones(0))
        actions->editButton()->click();
}));

TourSceneRegistrar usersConfirm(usersScene(QStringLiteral("admin-users-confirm-dialog"), {700}, [](QWidget* root) {
    UsuarioSinRoleView* page = pageIn(root);
    if (UsuarioAcciones* actions = page->acciones(0)) {
        actions->switchButton()->click();
        // Looked up directly after click(), which works only while the dialog opens without
        // blocking that call.
        if (auto* dialog = page->findChild<UsuarioEstadoDialog*>())
            pictureDialogOverPage(root, dialog);
    }
}));

TourSceneRegistrar usersRole(usersScene(QStringLiteral("admin-users-role-dialog"), {700}, [](QWidget* root) {
    UsuarioSinRoleView* page = pageIn(root);
    if (UsuarioAcciones* actions = page->acciones(0)) {
        actions->privilegeButton()->click();
        if (auto* dialog = page->findChild<UsuarioRolDialog*>()) {
            // Changed before the grab, so that the picture shows the second entry selected.
            dialog->selector()->setCurrentIndex(1);
            pictureDialogOverPage(root, dialog);
        }
    }
}));

TourSceneRegistrar usersDates(usersScene(QStringLiteral("admin-users-date-dialog"), {700}, [](QWidget* root) {
    UsuarioSinRoleView* page = pageIn(root);
    page->dateButton()->openDialog();
    if (DateRangeDialog* dialog = page->dateButton()->dialog()) {
        const QDate today = QDate::currentDate();
        dialog->calendar()->setSelectedDate(today);
        // Two picks make the range: on the 10th of a month these are the 7th and the 10th. They
        // follow the current date, so the picture differs from day to day.
        dialog->chooseDay(today.addDays(-3));
        dialog->chooseDay(today);
        pictureDialogOverPage(root, dialog);
    }
}));

} // namespace
