#include "ui/MyApp.h"

#include "platform/navigator/PageNavigator.h"
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "providers/AppState.h"
#include "services/FileChooser.h"
#include "services/LocalStorage.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"
#include "services/TransferRegistry.h"
#include "ui/dialogs/LeaveQuestion.h"
#include "ui/dialogs/NativeFileChooser.h"
#include "ui/layouts/auth/AuthLayout.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/splash/SplashLayout.h"
#include "ui/router/RouteResolverBridge.h"
#include "ui/theme/WidgetLooks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

// Silent unless asked (QT_LOGGING_RULES="sshdesk.window.info=true"): one line per page the window
// shows, so an installed program can be watched reaching its first page without a display.
Q_LOGGING_CATEGORY(lcWindow, "sshdesk.window", QtWarningMsg)

MyApp::MyApp(AppState& state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    setWindowTitle(windowTitleText());
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    restoreWindowGeometry();

    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("appRoot"));
    auto* rootLayout = new QVBoxLayout(m_root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    setCentralWidget(m_root);

    // Holds the navigator while no layout shows it (and during a swap), so it is never deleted
    // with an outgoing layout.
    m_parking = new QWidget(this);
    m_parking->hide();

    m_navigator = new PageNavigator(m_parking);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->setRouteResolver(routes());

    m_notices = new NoticeArea(m_root, WidgetLooks::notices());

    NavigationService::setNavigatorKey(m_navigator);
    NotificationsService::setMessengerKey(m_notices);
    // Tests install their own chooser before the window is built.
    if (!FileChooser::installed())
        FileChooser::install(std::make_shared<NativeFileChooser>());

    chooseLayout();
    // The layout follows the authentication status for as long as the window lives.
    connect(&m_state.authProvider(), &AuthProvider::changed, this, &MyApp::chooseLayout);
    connect(m_navigator, &PageNavigator::currentPageChanged, this, &MyApp::logShownPage);
    m_navigator->setInitialRoute(initialRoute());
}

MyApp::~MyApp()
{
    // Nothing may navigate or notify into a window that is gone.
    if (NavigationService::navigatorKey() == m_navigator)
        NavigationService::setNavigatorKey(nullptr);
    if (NotificationsService::messengerKey() == m_notices)
        NotificationsService::setMessengerKey(nullptr);
}

void MyApp::closeEvent(QCloseEvent* event)
{
    const LeaveQuestion::Cut cut = LeaveQuestion::current(LeaveQuestion::Leaving::quit, &m_state.sessionManager());
    if (m_mayClose || !LeaveQuestion::needsAsking(cut)) {
        saveWindowGeometry();
        QMainWindow::closeEvent(event);
        return;
    }
    // Quitting now would cut a transfer off (leaving a partial file) or end a shell the user is
    // working in: ask, without blocking here.
    event->ignore();
    if (!m_quitting)
        askBeforeQuitting(cut);
}

void MyApp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    logShownPage();
}

void MyApp::logShownPage()
{
    if (!isVisible() || !lcWindow().isInfoEnabled())
        return;
    // A page is on screen only while a layout shows the navigator (a splash hides it).
    const bool onScreen = m_navigator->parentWidget() != m_parking;
    qCInfo(lcWindow).noquote() << (onScreen ? "page" : "waiting") << m_navigator->currentPath() << "in"
                               << (m_layout ? m_layout->objectName() : QStringLiteral("-"));
}

void MyApp::restoreWindowGeometry()
{
    if (LocalStorage::isOpen()) {
        const QByteArray saved = QSettings(windowSettingsPath(), QSettings::IniFormat)
                                     .value(QString::fromLatin1(kGeometryKey))
                                     .toByteArray();
        // restoreGeometry moves a window whose screen is gone back onto one that exists; the
        // check below also catches a frame it left where no screen shows it (a smaller desktop).
        if (!saved.isEmpty() && restoreGeometry(saved)) {
            const QRect frame = frameGeometry();
            for (const QScreen* screen : QGuiApplication::screens()) {
                const QRect visible = screen->availableGeometry().intersected(frame);
                if (visible.width() >= 100 && visible.height() >= 50)
                    return;
            }
            setWindowState(Qt::WindowNoState);
        }
    }
    QSize size = defaultSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size());
        resize(size);
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
}

void MyApp::saveWindowGeometry()
{
    if (!LocalStorage::isOpen())
        return;
    QSettings settings(windowSettingsPath(), QSettings::IniFormat);
    settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
}

QString MyApp::windowSettingsPath()
{
    // Next to the preferences, in a file of its own: the preference store holds only the keys
    // the accounts use.
    return QFileInfo(LocalStorage::prefs().filePath()).dir().filePath(QStringLiteral("window.ini"));
}

void MyApp::askBeforeQuitting(const LeaveQuestion::Cut& cut)
{
    // A question answered a moment ago may linger, hidden, until it is deleted.
    if (m_quitQuestion && m_quitQuestion->isVisible()) {
        m_quitQuestion->raise();
        m_quitQuestion->activateWindow();
        return;
    }
    // The sessions need nothing done before the window goes: the end of the program closes them.
    m_quitQuestion =
        LeaveQuestion::open(this, LeaveQuestion::Leaving::quit, cut, [this] { quitAfterCancellingTransfers(); });
}

void MyApp::quitAfterCancellingTransfers()
{
    m_quitting = true;
    // The transfers end on their own threads and remove what they had half written (over their
    // still open connections); the window stays until then, or until the time is up.
    const QPointer<MyApp> self(this);
    const auto closeNow = [self] {
        if (!self || self->m_mayClose)
            return;
        self->m_mayClose = true;
        self->close();
    };
    // The application as context: the window may be gone (the time ran out) before the
    // transfers end, and a continuation must not outlive its context object.
    m_state.sessionManager().cancelAllTransfers().then(QCoreApplication::instance(), closeNow);
    QTimer::singleShot(quitCleanupTimeoutMs, this, closeNow);
}

void MyApp::wrapNavigator(const LayoutBuilder& build)
{
    m_navigator->setParent(m_parking);
    QWidget* old = m_layout;
    m_layout = build(m_navigator);
    if (m_layout) {
        m_root->layout()->addWidget(m_layout);
        m_layout->show();
    }
    if (m_navigator->parentWidget() != m_parking)
        m_navigator->show();
    if (old) {
        m_root->layout()->removeWidget(old);
        old->hide();
        // Later: the swap may be triggered from inside the outgoing layout (its sign-out entry).
        old->deleteLater();
    }
    m_notices->raise();
}

void MyApp::chooseLayout()
{
    // checking: the splash alone; authenticated: the dashboard frame; anything else: the sign-in
    // frame. An announcement that leaves the choice as it is keeps the layout (and its scroll
    // position, its open drawer) as it is.
    //
    // The first frame is the splash whatever the status already is (a first run without a token
    // knows it at once); the status's own layout follows once that frame has been drawn.
    const AuthStatus status = m_firstFrameDrawn ? m_state.authProvider().authStatus() : AuthStatus::checking;
    const QString wanted = status == AuthStatus::checking        ? QStringLiteral("SplashLayout")
                           : status == AuthStatus::authenticated ? QStringLiteral("DashboardLayout")
                                                                 : QStringLiteral("AuthLayout");
    if (m_layout && m_layout->objectName() == wanted)
        return;
    if (status == AuthStatus::checking) {
        wrapNavigator([this](PageNavigator*) {
            auto* splash = new SplashLayout;
            if (!m_firstFrameDrawn)
                splash->installEventFilter(this);
            return splash;
        });
    } else if (status == AuthStatus::authenticated) {
        wrapNavigator([this](PageNavigator* navigator) {
            return new DashboardLayout(navigator, m_frameKey, m_state.authProvider(), m_state.sideMenuProvider(),
                                       &m_state.sessionManager());
        });
    } else {
        wrapNavigator([](PageNavigator* navigator) { return new AuthLayout(navigator); });
    }
    logShownPage();
}

bool MyApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_firstFrameDrawn && watched == m_layout) {
        m_firstFrameDrawn = true;
        watched->removeEventFilter(this);
        // Queued: this frame reaches the screen first.
        QTimer::singleShot(0, this, &MyApp::chooseLayout);
    }
    return QMainWindow::eventFilter(watched, event);
}

RouteResolver MyApp::routes()
{
    return RouteResolverBridge::resolver(m_state);
}
