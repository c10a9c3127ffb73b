// The host catalogue's screens: the hosts page with no, one and seven hosts, the host editor in
// both modes, and the delete confirmation. The hosts come from a reference backend of these
// scenes' own, loaded once; the backend client is handed back to whatever it served before.
#include "TourScene.h"

#include "BackendProcess.h"

#include "api/Enviroment.h"
#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/AuthResponse.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "services/LocalStorage.h"
#include "ui/dialogs/ConexionModal.h"
#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/pages/DashboardView.h"
#include "ui/theme/AppColors.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/cards/HostCard.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Draws the host catalogue's screens with data from a backend process of its own. The first scene
// to need a page enters tour(), which starts the backend, registers three users, adds their hosts,
// loads one catalogue for each and then points the REST client back to its earlier address. Later
// scenes reuse that state, so building a page costs no further sign-up. While the data loads,
// g_token links signUp(), which fills it, to the token source that the client reads. The editor
// scenes build the seven-host page and reach the editor by clicking the page's own buttons once it
// is shown.
struct HostsTour {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<AuthProvider> auth; // signed out: the pages only draw
    // Catalogues of three users, with 0, 1 and 7 hosts.
    std::unique_ptr<sshConexionProvider> catalogues[3];
    SessionManager sessions;
};

// Holds the token of the user being set up. The token source installed by tour() reads it at each
// call, so assigning here is enough to change what that source returns.
QString g_token;

// Runs the event loop for up to 15 seconds, so replies that need this thread can still arrive.
// True means finished, not succeeded: an exception stored in the future is rethrown by result(),
// which is why signUp() reads it inside a try.
bool waitFor(const QFuture<QJsonValue>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 15000) && future.isValid();
}

// Writes a single API_URL line, replacing whatever the file held. The QFile closes when the
// function returns, so the content is flushed before Enviroment::initEnviroment() reads the path.
bool writeEnv(const QString& path, const QString& url)
{
    QFile env(path);
    if (!env.open(QIODevice::WriteOnly))
        return false;
    env.write("API_URL=" + url.toUtf8() + "\n");
    return true;
}

// Registers an account and makes it the one the client speaks for; returns its "_id".
QString signUp(const QString& nombre, const QString& correo)
{
    // The previous user's token is dropped first, so the token source yields an empty string while
    // the new account registers.
    g_token.clear();
    restApi::configureDio();
    QFuture<QJsonValue> reply = restApi::post(
        QStringLiteral("/usuarios"), QJsonObject{{QStringLiteral("nombre"), nombre},
                                                 {QStringLiteral("correo"), correo},
                                                 {QStringLiteral("password"), QStringLiteral("Tour#2024clave")}});
    // An empty id reports failure, both here on a timeout and in the catch below when the backend
    // refuses or the reply can't be read.
    if (!waitFor(reply))
        return {};
    try {
        const AuthResponse auth = AuthResponse::fromMap(reply.result());
        // The token is stored before the client is configured again, so the hosts and the
        // catalogue requested next belong to this user's session.
        g_token = auth.token;
        restApi::configureDio();
        return auth.usuario._id;
    } catch (const AppError& error) {
        qWarning("Tour: %s", qPrintable(error.text()));
        return {};
    }
}

// Waits for each reply before returning, so hosts are created one after another in the order of
// the calls. The outcome is not passed on: a host that fails is simply absent from the page.
void addHost(const QString& owner, const QString& nombre, const QString& direccionip, const QString& img)
{
    waitFor(restApi::post(QStringLiteral("/host"), QJsonObject{{QStringLiteral("nombre"), nombre},
                                                               {QStringLiteral("usuario"), QStringLiteral("root")},
                                                               {QStringLiteral("owner"), owner},
                                                               {QStringLiteral("direccionip"), direccionip},
                                                               {QStringLiteral("port"), 22},
                                                               {QStringLiteral("password"), QStringLiteral("secreto")},
                                                               {QStringLiteral("img"), img}}));
}

// The lambda runs once, on the first call, and later calls return the same object. It is not
// deleted, so the pages can use its providers for as long as the process lives.
HostsTour& tour()
{
    static HostsTour* made = [] {
        auto* t = new HostsTour;
        t->dir = std::make_unique<QTemporaryDir>();
        t->backend = std::make_unique<BackendProcess>();
        for (auto& catalogue : t->catalogues)
            catalogue = std::make_unique<sshConexionProvider>();
        // Read before initEnviroment() below changes the address, since it is what the client is
        // given back at the end.
        const QString before = restApi::baseUrl();
        const QString ours = t->dir->filePath(QStringLiteral("env"));
        // This early return happens before the client is touched, so there is nothing to restore.
        // The AuthProvider is still created because hostsPage() dereferences it; the catalogues
        // stay as constructed.
        if (!t->backend->start() || !writeEnv(ours, t->backend->baseUrl())) {
            qWarning("Tour: no backend, the hosts pages show no hosts");
            t->auth = std::make_unique<AuthProvider>();
            return t;
        }
        Enviroment::initEnviroment(ours);
        restApi::setTokenSource([] { return g_token; });
        g_token.clear();
        restApi::configureDio();
        // Without a token the start-up check is refused here, touching no stored token.
        t->auth = std::make_unique<AuthProvider>();
        (void)QTest::qWaitFor([&] { return t->auth->authStatus() != AuthStatus::checking; }, 10000);

        const QStringList icons = ConexionModal::iconPaths();
        const QList<QPair<QString, QString>> hosts{
            {QStringLiteral("Servidor web"), QStringLiteral("192.168.1.10")},
            {QStringLiteral("Base de datos"), QStringLiteral("db.interna.example.org")},
            {QStringLiteral("Escritorio remoto"), QStringLiteral("10.0.0.25")},
            {QStringLiteral("Copias de seguridad"), QStringLiteral("backup.example.org")},
            {QStringLiteral("Integración continua"), QStringLiteral("ci.example.org")},
            {QStringLiteral("Audio"), QStringLiteral("172.16.4.2")},
            {QStringLiteral("Hojas de cálculo"), QStringLiteral("10.10.10.10")},
        };
        // User n gets the first counts[n] entries of the list: none, then only "Servidor web",
        // then all seven. No count may exceed the length of the list, because at() does not accept
        // an index past the end.
        const int counts[3] = {0, 1, 7};
        for (int user = 0; user < 3; ++user) {
            const QString id =
                signUp(QStringLiteral("Usuario %1").arg(user), QStringLiteral("hosts%1@example.com").arg(user));
            // Icons start from the second and wrap round. With five icons, host 0 would take index
            // 1, host 3 index 4 and host 4 index 0 again. The remainder needs at least one icon in
            // the list.
            for (int i = 0; i < counts[user]; ++i)
                addHost(id, hosts.at(i).first, hosts.at(i).second, icons.at((i + 1) % icons.size()));
            // The load has to finish within this turn of the loop, while g_token is still this
            // user's; the next signUp() clears it.
            QFuture<void> loaded = t->catalogues[user]->getconexionesHost(id);
            (void)QTest::qWaitFor([&] { return loaded.isFinished(); }, 15000);
        }

        // Hand the client back the way start-up had set it.
        if (!before.isEmpty() && writeEnv(t->dir->filePath(QStringLiteral("env-before")), before)) {
            Enviroment::initEnviroment(t->dir->filePath(QStringLiteral("env-before")));
            // From here the token comes from local storage again instead of g_token, looked up at
            // each call. Closed storage or an absent key gives an empty string, and prefs() is
            // reached only when storage is open.
            restApi::setTokenSource([] {
                return LocalStorage::isOpen() ? LocalStorage::prefs()
                                                    .getString(QString::fromLatin1(LocalStorage::kTokenKey))
                                                    .value_or(QString())
                                              : QString();
            });
            restApi::configureDio();
        }
        return t;
    }();
    return *made;
}

// The page on the application's light background, as the dashboard frame shows it.
QWidget* hostsPage(int hosts)
{
    HostsTour& t = tour();
    auto* root = new QWidget;
    // Without this the widget would not paint its palette's Window colour, and the background set
    // below would not show.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, AppColors::pageBackground());
    root->setPalette(palette);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    // Turns the number of hosts into a catalogue index: 0 gives 0, 1 gives 1 and any other number
    // gives 2, so hostsPage(7) shows the third user.
    column->addWidget(new DashboardView(t.sessions, *t.catalogues[hosts == 0 ? 0 : hosts == 1 ? 1 : 2], *t.auth));
    return root;
}

// The number ends up in the name, so pageScene(7) is "hosts-page-7". The lambda captures it by
// value because it runs after this function has returned.
TourScene pageScene(int hosts)
{
    TourScene scene;
    scene.name = QStringLiteral("hosts-page-%1").arg(hosts);
    scene.build = [hosts](QSize) { return hostsPage(hosts); };
    scene.widths = {600, 1000, 1400};
    scene.height = 800;
    return scene;
}

// The scene's root is the plain widget made by hostsPage(), so the page has to be searched for
// among its children; the result is null when there is none.
DashboardView* pageIn(QWidget* root)
{
    return root->findChild<DashboardView*>();
}

// Both modes start from the same seven-host page and differ only in the button clicked after it is
// shown.
TourScene editorScene(bool edit)
{
    TourScene scene;
    scene.name = edit ? QStringLiteral("hosts-editor-edit") : QStringLiteral("hosts-editor-create");
    scene.build = [](QSize) { return hostsPage(7); };
    scene.afterShow = [edit](QWidget* root) {
        DashboardView* page = pageIn(root);
        // The check keeps first() off an empty list. When no hosts were loaded, the edit scene
        // opens the editor for a new host instead.
        if (edit && !page->cards().isEmpty())
            page->cards().first()->editButton()->click();
        else
            page->newHostButton()->click();
    };
    scene.widths = {600, 1000};
    scene.height = 800;
    return scene;
}

// These are set up during static initialisation. The arguments only describe the scenes, and
// tour() is entered from inside the build lambdas, so composing them starts no backend.
TourSceneRegistrar noHosts(pageScene(0));
TourSceneRegistrar oneHost(pageScene(1));
TourSceneRegistrar sevenHosts(pageScene(7));
TourSceneRegistrar editorCreate(editorScene(false));
TourSceneRegistrar editorEdit(editorScene(true));

// The confirmation is a window of its own, so its picture is the dialog alone.
TourSceneRegistrar deleteDialog({
    .name = QStringLiteral("hosts-delete-dialog"),
    .build = [](QSize) -> QWidget* {
        return new DeleteHostDialog(*tour().catalogues[1], QStringLiteral("0"), QStringLiteral("0"));
    },
    .widths = {380},
    .height = 170,
});

} // namespace
