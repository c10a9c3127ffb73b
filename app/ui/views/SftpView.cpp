/*
 * Shows one folder of a remote host over SFTP and runs the user's actions on it: open, create,
 * delete, upload, download and copy to another host. Remote work opens its own SshConnection, goes
 * on in QFuture continuations on the application's thread and closes the connection when done.
 * After a change the folder is listed again through initSFTP(), which refills m_files and calls
 * redraw(). SftpJob counts the running work in m_pending, so that retire() can hold back deletion
 * until the count is zero. whileAlive() keeps a continuation from touching a deleted browser.
 */
#include "ui/views/SftpView.h"

#include "models/AppError.h"
#include "platform/dots/ThreeBounceIndicator.h"
#include "platform/interfaces/NoticeSink.h"
#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshTexts.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/FileChooser.h"
#include "services/LocalFileMove.h"
#include "services/NotificationsService.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/views/SftpConfirmDialog.h"
#include "ui/views/SftpNameDialog.h"
#include "ui/views/SftpProgressPanel.h"
#include "ui/views/SftpRowDelegate.h"
#include "ui/views/SftpTransferDialog.h"
#include "ui/views/SftpTransferTicket.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace {

namespace Glyph {
// These code points lie in Unicode's private use area, so they are pictures only in the font that
// IconFont::icon() draws with; another icon font needs its own numbers.
constexpr char32_t arrowLeft = 0xF060;
constexpr char32_t rotate = 0xF2F9;
constexpr char32_t folderPlus = 0xF65E;
constexpr char32_t filePlus = 0xF477;
constexpr char32_t upload = 0xF093;
constexpr char32_t exit = 0xF2F5;
constexpr char32_t download = 0xF019;
constexpr char32_t trash = 0xF2ED;
constexpr char32_t network = 0xF6FF;
constexpr char32_t folder = 0xF07B;
constexpr char32_t file = 0xF15B;
} // namespace Glyph

const QColor blue(0x21, 0x96, 0xF3);
const QColor green(0x4C, 0xAF, 0x50);
const QColor orange(0xFF, 0x98, 0x00);
const QColor red(0xF4, 0x43, 0x36);
const QColor lightBlue(0x03, 0xA9, 0xF4);
const QColor grey(0x9E, 0x9E, 0x9E);

// Shared by createClient() and initSFTP(), so a host that cannot be reached and a folder that
// cannot be listed end in the same words.
const QString connectFailed = QStringLiteral("Error al conectar con el servidor");

template <typename T> QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Lets work passed to withClient() refuse before it sends anything: the exception arrives in
// withClient()'s failure branch just as an error from the server would.
QFuture<void> failedFuture(const SshError& error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

// Stands for an action that had nothing to do, so callers get a finished future and need no
// special case.
QFuture<void> readyFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// A browser may be deleted while its work is under way (the pane retires a left browser and
// lets its work finish, but whoever deletes it outright, or the program's end, does not wait),
// and Qt 6.4 asserts, or in a release build drops the continuation unfinished, when the context
// object of a continuation is gone by the time its future finishes. So continuations run in the
// application's context and do nothing once their browser is gone; the browser's connections
// are its children and are aborted with it.
QObject* uiContext()
{
    // The application object also fixes the thread: continuations run in the main event loop,
    // where widgets may be touched.
    return QCoreApplication::instance();
}

// Finds the exact argument and return types of a lambda through its call operator. Qt reads a
// handler's argument type to decide which exception onFailed() catches, so the guarding wrapper
// must have the same signature; one taking `auto` arguments would hide it. A lambda that itself
// takes `auto` cannot be used here either.
template <typename F> struct CallSignature : CallSignature<decltype(&F::operator())> {
};
// Matches a const call operator only, which is what a lambda without `mutable` has; a mutable
// lambda does not compile with whileAlive().
template <typename C, typename R, typename... A> struct CallSignature<R (C::*)(A...) const> {
    template <typename Fn> static auto guard(QPointer<SftpView> view, Fn fn)
    {
        // The pointer is tested when the continuation runs, not when it is attached, because the
        // browser can go away in between.
        return [view, fn = std::move(fn)](A... args) -> R {
            if (!view) {
                // A void step can simply do nothing. A step that owes a value has none to give, so
                // it throws Cancelled and the rest of the chain sees a failure.
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
            }
            return fn(std::forward<A>(args)...);
        };
    }
};

// Wraps a continuation that uses the browser. Cleanup that must happen even without the browser,
// such as removing a scratch file, must not be wrapped in this; it tests a QPointer itself
// instead, as downloadFileFromServer() does.
template <typename F> auto whileAlive(SftpView* view, F fn)
{
    return CallSignature<F>::guard(QPointer<SftpView>(view), std::move(fn));
}

// The progress panel's "Cancelar" for one transfer; harmless once the transfer is over.
std::function<void()> cancelOf(const std::shared_ptr<SftpTransferTicket>& ticket)
{
    // The callback holds the ticket weakly, so a row that still offers to cancel does not keep a
    // finished transfer's ticket alive.
    return [weak = std::weak_ptr<SftpTransferTicket>(ticket)] {
        if (const std::shared_ptr<SftpTransferTicket> live = weak.lock())
            live->cancel();
    };
}

} // namespace

// One operation under way: counted in pendingWork() and finished exactly once, by end() or,
// should a continuation never run (the page went away), when the last copy is dropped.
template <typename T = void> class SftpJob {
public:
    // The work counts from construction, before anything asynchronous starts, so retire() cannot
    // miss it. `counter` must belong to `view`, since the view's life is what decides whether it
    // may still be written.
    explicit SftpJob(SftpView* view, int* counter) : m_view(view), m_counter(counter)
    {
        m_promise.start();
        ++*m_counter;
    }
    // Continuations share the job through a shared_ptr, so this runs when the last of them is
    // gone; whoever waits on future() is then released even if none of them ran.
    ~SftpJob() { end(); }
    QFuture<T> future() { return m_promise.future(); }
    void end()
    {
        if (m_ended)
            return;
        // Set before anything else, because finish() and changed() can run other code that may
        // come back to end().
        m_ended = true;
        m_promise.finish();
        // The counter lives inside the view, so it is touched only while the view exists. It goes
        // down before changed() is emitted: the handler in retire() reads m_pending and would
        // otherwise miss the last job.
        if (m_view) {
            --*m_counter;
            Q_EMIT m_view->changed();
        }
    }
    // The result must be added before the promise finishes. Once the job has ended the value is
    // dropped, so the first outcome wins.
    template <typename U> void endWith(U value)
    {
        if (!m_ended)
            m_promise.addResult(std::move(value));
        end();
    }

private:
    QPointer<SftpView> m_view;
    int* m_counter;
    QPromise<T> m_promise;
    bool m_ended = false;
};

// The order matters: redraw() uses the widgets that buildUi() creates, and the first listing may
// end in redraw() or exitBrowser(). The catalogue and the session may both be null; the browser
// then works but offers no transfer to another host.
SftpView::SftpView(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
                   std::function<void()> onExit, sshConexionProvider* catalogue, const AuthProvider* auth,
                   QWidget* parent)
    : QWidget(parent), m_direccionip(direccionip), m_port(port), m_usuario(usuario), m_password(password),
      m_onExit(std::move(onExit)), m_catalogue(catalogue), m_auth(auth)
{
    buildUi();
    redraw();
    // "./" is the folder the server starts the session in, and it is also the top at which
    // navigateBack() stops.
    initSFTP(QStringLiteral("./"));
    // The transfer dialog lists the hosts as freshly loaded.
    if (m_catalogue && m_auth && m_auth->user())
        m_catalogue->getconexionesHost(m_auth->user()->_id);
}

SftpView::~SftpView() = default;

// Creates the widgets once; afterwards redraw() only shows, hides and refills them. The stack's
// pages are added in a fixed order, waiting page 0 and list page 1, and redraw() picks them by
// these numbers.
void SftpView::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("SFTP Directories"), this);
    title->setObjectName(QStringLiteral("sftpTitle"));
    title->setFont(Fonts::poppins(20, QFont::Medium));
    title->setContentsMargins(16, 12, 16, 12);
    title->setStyleSheet(QStringLiteral("background: #0A7DF3; color: white;"));
    column->addWidget(title);

    m_toolbar = new QWidget(this);
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(8, 6, 8, 6);
    struct Tool {
        QString tip;
        char32_t glyph;
        QColor color;
        std::function<void()> action;
    };
    // The order here is the order on screen and also the index that toolbarButton() takes: 0 is
    // back, 5 is exit. Each action reads m_currentPath when clicked, so it works on the folder
    // shown at that time.
    const QList<Tool> toolList{
        {QStringLiteral("Atrás"), Glyph::arrowLeft, blue, [this] { navigateBack(); }},
        {QStringLiteral("Actualizar"), Glyph::rotate, green,
         [this] { initSFTP(m_currentPath.value_or(QStringLiteral("./"))); }},
        {QStringLiteral("Crear floder"), Glyph::folderPlus, orange, [this] { onAddDirectoryButtonPressed(); }},
        {QStringLiteral("Crear archivo"), Glyph::filePlus, green, [this] { onAddFileButtonPressed(); }},
        {QStringLiteral("Subir archivo"), Glyph::upload, blue,
         [this] { selectAndUploadFile(m_currentPath.value_or(QStringLiteral("./"))); }},
        {QStringLiteral("Salir"), Glyph::exit, red, [this] { exitBrowser(); }},
    };
    for (const Tool& tool : toolList) {
        auto* button = new QToolButton(m_toolbar);
        button->setToolTip(tool.tip);
        button->setIcon(IconFont::icon(tool.glyph, tool.color));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        // connect() keeps its own copy of the action, which is needed because toolList ends with
        // this function.
        connect(button, &QToolButton::clicked, this, tool.action);
        // One stretch before each button and one after the last spread the buttons evenly over the
        // width.
        tools->addStretch();
        tools->addWidget(button);
        m_toolButtons << button;
    }
    tools->addStretch();
    column->addWidget(m_toolbar);

    m_progress = new SftpProgressPanel(this);
    column->addWidget(m_progress);

    m_body = new QStackedWidget(this);
    auto* waiting = new QWidget(m_body);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ThreeBounceIndicator(30, QColor(0x0A, 0x7D, 0xF3), waiting), 0, Qt::AlignCenter);
    m_body->addWidget(waiting);

    auto* panelHolder = new QWidget(m_body);
    auto* holderLayout = new QVBoxLayout(panelHolder);
    holderLayout->setContentsMargins(8, 8, 8, 8);
    m_list = new QListWidget(panelHolder);
    m_list->setItemDelegate(new SftpRowDelegate(m_list));
    // The view measures one row and takes its height for all, which keeps long folders quick; the
    // delegate must therefore give every row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // names are cut with an ellipsis
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: white; border-radius: 10px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(m_list);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    m_list->setGraphicsEffect(shadow);
    // An item view gets its mouse and context menu events on its viewport, so a filter on the list
    // itself would not see the presses.
    m_list->viewport()->installEventFilter(this);
    holderLayout->addWidget(m_list);
    m_body->addWidget(panelHolder);
    column->addWidget(m_body, 1);

    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(longPressMs);
    // Runs when the button is held for longPressMs. The timer is then no longer active, and that
    // is how eventFilter() knows that the coming release must not open the entry as well.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        // The listing may have been replaced during the press, so the remembered row is checked
        // again before it is used. Folders get no menu.
        if (m_pressedRow >= 0 && m_pressedRow < m_files.size() &&
            m_files[m_pressedRow].kind() != SftpFileDetails::Kind::Folder) {
            const SftpFileDetails entry = m_files[m_pressedRow];
            onFileLongPress(entry);
        }
    });
}

// Null when no menu is open: the menu deletes itself on closing and the guarded pointer follows.
QMenu* SftpView::entryMenu() const
{
    return m_menu.data();
}

// An index outside the toolbar gives null, because QList::value() returns a default value instead
// of failing.
QToolButton* SftpView::toolbarButton(int index) const
{
    return m_toolButtons.value(index);
}

// Brings the widgets in line with m_loaded and m_files. Row n of the list is entry n of m_files,
// and eventFilter() relies on that to turn a click into an entry, so m_files must not be reordered
// or replaced without calling this.
void SftpView::redraw()
{
    m_toolbar->setVisible(m_loaded);
    m_body->setCurrentIndex(m_loaded ? 1 : 0);
    m_list->clear();
    for (const SftpFileDetails& file : m_files) {
        auto* item = new QListWidgetItem(file.name, m_list);
        item->setData(SftpRowDelegate::PermissionsRole, file.permissions);
        item->setData(SftpRowDelegate::KindRole, int(file.kind()));
        item->setToolTip(file.name);
    }
    Q_EMIT changed();
}

// Makes the browser responsible for its own deletion: it leaves its parent and goes at once when
// idle, or when the last job ends. The caller must not delete it afterwards.
void SftpView::retire()
{
    // Work that fails later still calls exitBrowser(); without a callback that no longer reaches
    // the pane which has let this browser go.
    m_onExit = nullptr;
    hide();
    setParent(nullptr);
    if (m_pending == 0) {
        deleteLater();
        return;
    }
    // changed() is also emitted by redraw() and by a refused file name, so the count is tested
    // each time. More than one deleteLater() on the same object does no harm.
    connect(this, &SftpView::changed, this, [this] {
        if (m_pending == 0)
            deleteLater();
    });
}

// Goes back to the waiting page and tells the owner. It serves both the exit button and failed
// connections, so it can be called when m_onExit is already empty; then only the redraw remains.
void SftpView::exitBrowser()
{
    m_loaded = false;
    redraw();
    // The pane retires us from inside the call, which drops m_onExit: call a copy.
    if (const std::function<void()> onExit = m_onExit)
        onExit();
}

// Tells a short press, which opens an entry, from a long one, which opens its menu. A press starts
// the timer, and a release counts as a tap only while the timer still runs. On a double click the
// second press comes as another event type and starts no timer, so the entry opens once.
bool SftpView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_tapPosition = mouse->globalPosition().toPoint();
        // indexAt() gives row -1 below the last entry; the checks at release and in the timer both
        // refuse it.
        m_pressedRow = m_list->indexAt(mouse->position().toPoint()).row();
        m_longPressFired = false;
        m_longPress->start();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // An inactive timer means that the long press has already fired, or that a context menu
        // stopped it, so this release opens nothing.
        if (mouse->button() != Qt::LeftButton || !m_longPress->isActive())
            break;
        m_longPress->stop();
        const int row = m_list->indexAt(mouse->position().toPoint()).row();
        // The release must be on the row that was pressed, so dragging to another row cancels the
        // tap.
        if (row >= 0 && row == m_pressedRow && row < m_files.size()) {
            // A copy: the listing this starts may replace m_files before the call returns.
            const SftpFileDetails entry = m_files[row];
            openEntry(entry);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        // A right click is the desktop's long press.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // Without this a left press still being held would open a second menu when its time ran
        // out.
        m_longPress->stop();
        m_tapPosition = menuEvent->globalPos();
        const int row = m_list->indexAt(menuEvent->pos()).row();
        if (row >= 0 && row < m_files.size() && m_files[row].kind() != SftpFileDetails::Kind::Folder) {
            const SftpFileDetails entry = m_files[row];
            onFileLongPress(entry);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Drops the last piece: ".//docs/a" gives ".//docs", and ".//docs" gives "./", the top. The double
// slash that joinPath() leaves after "./" is what makes the last step end exactly in "./". A bare
// name such as "docs" leaves nothing, and that becomes "./" too.
QString SftpView::parentPath(const QString& path)
{
    QStringList pieces = path.split(QLatin1Char('/'));
    pieces.removeLast();
    const QString parent = pieces.join(QLatin1Char('/'));
    return parent.isEmpty() ? QStringLiteral("./") : parent;
}

// Adds a slash without looking at the end of `folder`, so "./" and "docs" give ".//docs". POSIX
// systems read repeated slashes as one, and parentPath() undoes this form correctly.
QString SftpView::joinPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// Gives the text after the last slash, or the whole text when there is none: ".//docs/a.txt"
// becomes "a.txt". A path ending in a slash, "." or ".." gives an empty string, which the caller
// must take as a refusal.
QString SftpView::safeLocalName(const QString& remotePath)
{
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

SshConnection* SftpView::newConnection(const QString& host, qint64 port, const QString& user, const QString& password)
{
    // The terminal's defaults carry the known_hosts file and the host-key question.
    SshConnectionParams params = TerminalProvider::sshDefaults();
    params.host = host;
    // Clamped before the cast, because quint16 would wrap: 65558 would silently become port 22,
    // while here it becomes 65535.
    params.port = quint16(std::clamp<qint64>(port, 0, 65535));
    params.user = user;
    params.password = password;
    // The connection is a child of the browser and so ends with it at the latest. Normally
    // closeConnections() ends it sooner.
    return new SshConnection(std::move(params), this);
}

// Opens a connection to the browser's own host. The future has three outcomes: a connected client,
// which the caller must hand to closeConnections(); null, when the host could not be reached and
// the user has already been told; or an SshError, which the caller must report.
QFuture<SshConnection*> SftpView::createClient()
{
    SshConnection* ssh = newConnection(m_direccionip, m_port, m_usuario, m_password);
    // Shared, because both the signal handler and the failure handler use it after this function
    // has returned.
    auto tcpUp = std::make_shared<bool>(false);
    connect(ssh, &SshConnection::tcpConnected, this, [tcpUp] { *tcpUp = true; });
    return ssh->connectToHost()
        .then(uiContext(), whileAlive(this, [ssh] { return ssh; }))
        .onFailed(uiContext(), whileAlive(this, [this, ssh, tcpUp](const SshError& error) -> SshConnection* {
                      closeConnections(ssh);
                      // The host answered but the session failed, for example at login, so the
                      // error goes on to the caller, who knows what was being attempted.
                      if (*tcpUp)
                          throw error;
                      NotificationsService::showSnackbarError(connectFailed);
                      return nullptr;
                  }));
}

// Ends a client's life; the pointer must not be used afterwards. Null is accepted.
void SftpView::closeConnections(SshConnection* client)
{
    if (!client)
        return;
    client->close().onFailed(uiContext(), whileAlive(this, [](const SshError& error) {
                                 NotificationsService::showSnackbarError(
                                     QStringLiteral("Error al cerrar la conexión: ") + error.text());
                             }));
    // Does not wait for close() to finish. The failure notice above uses nothing of the client, so
    // it may come after the client is gone.
    client->deleteLater();
}

// Lists `path` over a connection of its own and shows the result. The old rows stay on screen
// until the answer comes, and a failure leaves the browser altogether. The future finishes without
// an error either way, so callers learn from it only that the work is over.
QFuture<void> SftpView::initSFTP(const QString& path)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    // The common way out of each failure below. The job ends last, so the work still counts while
    // the owner is being told.
    const auto leave = [this, job] {
        m_loaded = false;
        exitBrowser();
        job->end();
    };
    createClient()
        .then(uiContext(),
              whileAlive(this,
                         [this, job, path, leave](SshConnection* ssh) {
                             // Null means that createClient() has already shown its notice, so
                             // none is added here.
                             if (!ssh) {
                                 leave();
                                 return;
                             }
                             ssh->listDirectory(path)
                                 .then(uiContext(),
                                       whileAlive(this,
                                                  [this, job, path, ssh](const SftpEntryList& entries) {
                                                      QList<SftpFileDetails> details;
                                                      details.reserve(entries.size());
                                                      for (const SftpEntry& entry : entries)
                                                          details << SftpFileDetails::fromListing(entry.name,
                                                                                                  entry.longName);
                                                      // The entries, the loaded flag and the path are set
                                                      // before redraw(), which reads the first two and
                                                      // emits changed(); listeners then find all three in
                                                      // agreement.
                                                      m_files = SftpFileDetails::sortedForDisplay(std::move(details));
                                                      m_loaded = true;
                                                      m_currentPath = path;
                                                      redraw();
                                                      closeConnections(ssh);
                                                      job->end();
                                                  }))
                                 .onFailed(uiContext(), whileAlive(this, [ssh, leave, this](const SshError& error) {
                                               // A refused channel is a connection failure, not a listing failure.
                                               if (error.kind() != SshError::Kind::Channel)
                                                   NotificationsService::showSnackbarError(
                                                       QStringLiteral("Error al listar directorios: ") + error.text());
                                               // Shown for a refused channel alone, and after the
                                               // more exact notice for other errors, because both
                                               // cases end with leaving the browser.
                                               NotificationsService::showSnackbarError(connectFailed);
                                               closeConnections(ssh);
                                               leave();
                                           }));
                         }))
        .onFailed(uiContext(), whileAlive(this, [leave](const SshError&) {
                      // Reached when the host answered but no session came about, which
                      // createClient() passes on without a notice.
                      NotificationsService::showSnackbarError(connectFailed);
                      leave();
                  }));
    return job->future();
}

// Asks the server where a link points. It falls back to the link's own path when there is no
// client or the reading fails, so openEntry() always has something to try.
QFuture<QString> SftpView::resolveSymbolicLinkPath(const QString& path)
{
    auto job = std::make_shared<SftpJob<QString>>(this, &m_pending);
    createClient()
        .then(uiContext(), whileAlive(this,
                                      [this, job, path](SshConnection* ssh) {
                                          if (!ssh) {
                                              // createClient() has shown its notice by now; the
                                              // path goes back unchanged.
                                              job->endWith(path);
                                              return;
                                          }
                                          ssh->readLink(path)
                                              .then(uiContext(), whileAlive(this,
                                                                            [this, job, ssh](const QString& target) {
                                                                                closeConnections(ssh);
                                                                                job->endWith(target);
                                                                            }))
                                              .onFailed(uiContext(),
                                                        whileAlive(this, [this, job, ssh, path](const SshError&) {
                                                            closeConnections(ssh);
                                                            job->endWith(path);
                                                        }));
                                      }))
        .onFailed(uiContext(), whileAlive(this, [job, path](const SshError&) { job->endWith(path); }));
    return job->future();
}

// Folders are listed, links are resolved first, and a tap on a plain file does nothing because its
// actions are in the menu.
QFuture<void> SftpView::openEntry(const SftpFileDetails& entry)
{
    const QString path = joinPath(m_currentPath.value_or(QStringLiteral("./")), entry.name);
    switch (entry.kind()) {
    case SftpFileDetails::Kind::Folder:
        return initSFTP(path);
    case SftpFileDetails::Kind::Link: {
        // This job spans both steps, resolving and listing. The two have jobs of their own, but
        // between the first ending and the second starting m_pending could touch zero, and a
        // retired browser would delete itself half way.
        auto job = std::make_shared<SftpJob<>>(this, &m_pending);
        resolveSymbolicLinkPath(path)
            .then(uiContext(), whileAlive(this,
                                          [this, job](const QString& target) {
                                              initSFTP(target).then(uiContext(),
                                                                    whileAlive(this, [job] { job->end(); }));
                                          }))
            .onFailed(uiContext(), whileAlive(this, [job](const SshError& error) {
                          qWarning().noquote() << QStringLiteral("Error: ") + error.text();
                          job->end();
                      }));
        return job->future();
    }
    case SftpFileDetails::Kind::File:
        break;
    }
    return readyFuture();
}

// Does nothing at "./" or before the first listing has succeeded.
QFuture<void> SftpView::navigateBack()
{
    if (!m_currentPath || *m_currentPath == QLatin1String("./"))
        return readyFuture();
    // Set before the listing starts, so a second press during loading goes one level further: from
    // ".//docs/a" the first press asks for ".//docs" and the second for "./".
    m_currentPath = parentPath(*m_currentPath);
    return initSFTP(*m_currentPath);
}

// Runs one piece of remote work on a fresh connection and closes it afterwards, so `work` must not
// close it. `onFailure` gets the error's text, whether connecting or the work failed. The returned
// future finishes normally in both cases; success must be handled inside `work`, as the callers
// do.
QFuture<void> SftpView::withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                                   const std::function<void(const QString&)>& onFailure)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    createClient()
        .then(uiContext(),
              whileAlive(this,
                         [this, job, work, onFailure](SshConnection* ssh) {
                             // No client means that the host cannot be reached; the notice is
                             // already shown, and the browser is left without calling onFailure.
                             if (!ssh) {
                                 exitBrowser();
                                 job->end();
                                 return;
                             }
                             work(ssh)
                                 .then(uiContext(), whileAlive(this,
                                                               [this, job, ssh] {
                                                                   // By now a step inside `work` may have called
                                                                   // initSFTP(), which counts itself at once. Ending
                                                                   // this job after it keeps m_pending above zero in
                                                                   // between.
                                                                   closeConnections(ssh);
                                                                   job->end();
                                                               }))
                                 .onFailed(uiContext(),
                                           whileAlive(this, [this, job, ssh, onFailure](const SshError& error) {
                                               // Here the browser stays open: one refused operation
                                               // does not mean that the host is lost.
                                               onFailure(error.text());
                                               closeConnections(ssh);
                                               job->end();
                                           }));
                         }))
        .onFailed(uiContext(), whileAlive(this, [job, onFailure](const SshError& error) {
                      onFailure(error.text());
                      job->end();
                  }));
    return job->future();
}

// Opens the menu and returns at once; the choice arrives later through triggered(). m_tapPosition
// must hold the press in screen coordinates, which eventFilter() sets before it gets here.
void SftpView::onFileLongPress(const SftpFileDetails& entry)
{
    // Only one menu exists at a time. A menu that has closed has already cleared this pointer.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setFont(Fonts::poppins(14));
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 10px; }"
                                         "QMenu::icon { padding-left: 10px; }"));
    struct Item {
        char32_t glyph;
        QString label;
        QString key;
        QColor color;
    };
    const QList<Item> items{
        {Glyph::folderPlus, QStringLiteral("Crear carpeta"), QStringLiteral("createDirectory"), orange},
        {Glyph::filePlus, QStringLiteral("Crear archivo"), QStringLiteral("create"), green},
        {Glyph::upload, QStringLiteral("Subir archivo"), QStringLiteral("upload"), blue},
        {Glyph::download, QStringLiteral("Descargar"), QStringLiteral("download"), lightBlue},
        {Glyph::trash, QStringLiteral("Eliminar"), QStringLiteral("delete"), red},
        {Glyph::network, QStringLiteral("Transferir"), QStringLiteral("showConexiones"), grey},
    };
    for (const Item& item : items) {
        QAction* action = m_menu->addAction(IconFont::icon(item.glyph, item.color), item.label);
        action->setData(item.key);
    }
    // The entry is captured by value, so the choice applies to the row that was pressed even if a
    // new listing has replaced m_files meanwhile.
    connect(m_menu, &QMenu::triggered, this,
            [this, entry](QAction* action) { handleMenuAction(action->data().toString(), entry); });
    // Against a 40 x 40 square whose top-left corner is the press: the menu opens at the press
    // (the toolkit moves it back on screen near an edge).
    m_menu->popup(m_tapPosition);
}

// The keys are the strings that onFileLongPress() stores in its actions, so both places must
// change together. No key, or one not listed here, does nothing.
void SftpView::handleMenuAction(const std::optional<QString>& key, const SftpFileDetails& entry)
{
    if (!key)
        return;
    // The entry's path is built from the folder shown when the choice is made, and a copy is kept
    // because the actions below can change m_currentPath.
    const QString folder = m_currentPath.value_or(QStringLiteral("./"));
    const QString entryPath = joinPath(folder, entry.name);
    if (*key == QLatin1String("create"))
        onAddFileButtonPressed();
    else if (*key == QLatin1String("createDirectory"))
        onAddDirectoryButtonPressed();
    else if (*key == QLatin1String("upload"))
        // A file or link cannot take an upload inside it; the folder the user is looking at can.
        selectAndUploadFile(folder);
    else if (*key == QLatin1String("download"))
        downloadFileFromServer(entryPath);
    else if (*key == QLatin1String("delete"))
        confirmDelete(entry);
    else if (*key == QLatin1String("showConexiones"))
        _mostrarListaConexiones(entryPath);
}

// The dialog hands the typed text to _submitDirectoryName(), whose answer says whether the name
// was accepted.
void SftpView::onAddDirectoryButtonPressed()
{
    auto* dialog = new SftpNameDialog(
        {QStringLiteral("Crear nuevo carpeta"), QStringLiteral("Ingrese el nombre de la carpeta"),
         QStringLiteral("Nombre de la carpeta"), Glyph::folder},
        [this](const QString& text) { return _submitDirectoryName(text); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

bool SftpView::_submitDirectoryName(const QString& text)
{
    // Blanks around the name are dropped, so " docs " creates "docs", and a name of blanks alone
    // is refused as empty.
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        NotificationsService::showSnackbarError(QStringLiteral("El nombre de la carpeta no puede estar vacío"));
        return false;
    }
    createDirectory(joinPath(m_currentPath.value_or(QStringLiteral("./")), name));
    return true;
}

// The folder shown is listed again only after the server has confirmed. That listing uses its own
// connection and is not waited for, so the returned future may finish before the new row appears.
QFuture<void> SftpView::createDirectory(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            return ssh->makeDirectory(path).then(uiContext(), whileAlive(this, [this] {
                                                     initSFTP(m_currentPath.value_or(QStringLiteral("./")));
                                                     NotificationsService::showSnackbar(
                                                         QStringLiteral("Carpeta creada"));
                                                 }));
        },
        [](const QString&) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al crear la carpeta,Ya existe"));
        });
}

void SftpView::onAddFileButtonPressed()
{
    auto* dialog = new SftpNameDialog(
        {QStringLiteral("Crear nuevo archivo"), QStringLiteral("Ingrese el nombre del archivo"),
         QStringLiteral("Nombre del archivo"), Glyph::file},
        [this](const QString& text) { return _submitFileName(text); }, this);
    // The dialog gets a function instead of a value, so it can read m_fileNameError after
    // _submitFileName() has set it.
    dialog->setEmptyError([this] { return m_fileNameError; }, QStringLiteral("El nombre no puede estar vacío"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// True means that the creation was started, not that it succeeded; a failure on the server is
// reported later by createFile().
bool SftpView::_submitFileName(const QString& text)
{
    if (text.isEmpty()) {
        m_fileNameError = true;
        // Straight to the notice area: this one is a plain notice of the dialog, not a report.
        if (NoticeSink* sink = NotificationsService::messengerKey())
            sink->showNotice(NoticeKind::Error, QStringLiteral("El nombre del archivo no puede estar vacío"));
        Q_EMIT changed();
        return false;
    }
    createFile(joinPath(m_currentPath.value_or(QStringLiteral("./")), text));
    return true;
}

// Works like createDirectory(): a new listing follows success, and a failure is shown with the
// server's text.
QFuture<void> SftpView::createFile(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            return ssh->createFile(path).then(uiContext(), whileAlive(this, [this] {
                                                  initSFTP(m_currentPath.value_or(QStringLiteral("./")));
                                                  NotificationsService::showSnackbar(QStringLiteral("Archivo creado"));
                                              }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al crear el archivo: ") + error);
        });
}

// The deletion hangs on the dialog's accepted() signal, so closing or refusing the dialog leaves
// the file alone.
void SftpView::confirmDelete(const SftpFileDetails& entry)
{
    auto* dialog = new SftpConfirmDialog(entry.name, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Fixed before the question is asked, so the file named in the dialog is the one deleted even
    // if another folder has been listed by then.
    const QString path = joinPath(m_currentPath.value_or(QStringLiteral("./")), entry.name);
    connect(dialog, &QDialog::accepted, this, [this, path] { deleteFile(path); });
    dialog->open();
}

QFuture<void> SftpView::deleteFile(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            return ssh->removeFile(path).then(uiContext(), whileAlive(this, [this] {
                                                  initSFTP(m_currentPath.value_or(QStringLiteral("./")));
                                                  NotificationsService::showSnackbar(
                                                      QStringLiteral("Archivo eliminado"));
                                              }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al eliminar el archivo: ") + error);
        });
}

// A missing chooser and a cancelled choice are treated alike: a notice is shown and nothing is
// sent. Otherwise the file keeps its own name, so "/home/u/a.txt" sent to ".//docs" becomes
// ".//docs/a.txt".
QFuture<void> SftpView::selectAndUploadFile(const QString& folder)
{
    const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
    const std::optional<QString> local = chooser ? chooser->chooseFile() : std::nullopt;
    if (!local) {
        NotificationsService::showSnackbarError(QStringLiteral("No se seleccionó ningún archivo"));
        return readyFuture();
    }
    return uploadFileToServer(*local, joinPath(folder, QFileInfo(*local).fileName()));
}

// Follows one upload through three things that must end together: the ticket, the progress row and
// the job inside withClient(). The last step closes the row and the ticket on success and on
// failure, because withClient()'s future finishes in both cases.
QFuture<void> SftpView::uploadFileToServer(const QString& localPath, const QString& remotePath)
{
    const QString what = QStringLiteral("Subiendo ") + QFileInfo(localPath).fileName();
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int row = m_progress->start(what, cancelOf(ticket));
    // The panel is a child of the browser and may be gone by the final step, which runs without
    // the browser's guard.
    const QPointer<SftpProgressPanel> panel = m_progress;
    QFuture<void> finished = withClient(
        [this, localPath, remotePath, row, ticket](SshConnection* ssh) {
            // The user may cancel while the connection is still being set up, before the ticket
            // has a connection to follow. This stops the upload from starting and sends it down
            // the usual failure path.
            if (ticket->cancelled())
                return failedFuture(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
            connect(ssh, &SshConnection::transferProgress, m_progress,
                    [bar = m_progress, row](qint64 done, qint64 total) { bar->update(row, done, total); });
            QFuture<void> upload = ssh->uploadFile(localPath, remotePath);
            // The ticket gets the connection right after the transfer was requested; the download
            // and the host-to-host copy keep the same order.
            ticket->follow(ssh);
            return upload.then(uiContext(), whileAlive(this, [this] {
                                   initSFTP(m_currentPath.value_or(QStringLiteral("./")));
                                   NotificationsService::showSnackbar(QStringLiteral("Archivo subido con éxito"));
                               }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo: ") + error);
        });
    // Not tied to the browser: the registry hears of the end even when the browser is gone.
    finished.then(uiContext(), [panel, row, ticket] {
        if (panel)
            panel->finish(row);
        ticket->end();
    });
    return finished;
}

// Uses the application's cache folder, or the system's temporary folder when the platform names
// none. The folder may not exist yet, so the caller creates it.
QString SftpView::downloadScratchFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/descargas");
}

// Does not go through withClient(), because its cleanup must run even when the browser is gone:
// the continuations hold `self` and test it instead of being wrapped in whileAlive(). A failure is
// reported and the browser stays open.
QFuture<void> SftpView::downloadFileFromServer(const QString& remotePath)
{
    // The desktop has no storage-management permission to ask for: access is granted.
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    const QString what = QStringLiteral("Descargando ") + remotePath.section(QLatin1Char('/'), -1);
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int row = m_progress->start(what, cancelOf(ticket));
    const QPointer<SftpProgressPanel> panel = m_progress;
    SshConnection* ssh = newConnection(m_direccionip, m_port, m_usuario, m_password);
    // The panel is the receiver of this connection, so Qt drops it with the panel and the pointer
    // needs no test here.
    connect(ssh, &SshConnection::transferProgress, m_progress,
            [panel, row](qint64 done, qint64 total) { panel->update(row, done, total); });
    // The file is read first, as before, but straight into a scratch file on the connection's
    // thread; the folder is asked for once it is complete and the file is then moved there.
    // Whatever the outcome, the scratch file does not outlive the download.
    const QString scratchFolder = downloadScratchFolder();
    QDir().mkpath(scratchFolder);
    // A random name keeps two downloads of equally named files from writing into the same scratch
    // file.
    const QString scratch = scratchFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QPointer<SftpView> self(this);
    // The one way out of every branch below. Everything is captured by value because it runs long
    // after this function has returned. After a successful move the scratch file is no longer
    // there, and removing it again merely returns false.
    const auto end = [self, job, ssh, panel, row, ticket, scratch] {
        QFile::remove(scratch);
        if (panel)
            panel->finish(row);
        // Without the browser there is nothing to close: the connection was its child and has gone
        // with it.
        if (self)
            self->closeConnections(ssh);
        ticket->end();
        job->end();
    };
    // Reports and then cleans up. The notice is left out when the browser is gone, but the cleanup
    // is not.
    const auto fail = [self, end](const QString& error) {
        if (self)
            NotificationsService::showSnackbarError(QStringLiteral("Error al descargar archivo: ") + error);
        end();
    };
    QFuture<qint64> download = ssh->downloadToFile(remotePath, scratch);
    ticket->follow(ssh);
    download
        .then(uiContext(),
              [self, remotePath, scratch, ticket, end, fail](qint64) {
                  // The user can still cancel between the last byte and this step, so the ticket
                  // is asked once more before a folder dialog opens.
                  if (!self || ticket->cancelled()) {
                      fail(SshTexts::transferCancelled());
                      return;
                  }
                  const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
                  const std::optional<QString> folder = chooser ? chooser->chooseFolder() : std::nullopt;
                  // Choosing no folder gives up the download: end() removes the file that was
                  // already fetched.
                  if (!folder) {
                      NotificationsService::showSnackbarError(QStringLiteral("No se seleccionó ningún directorio"));
                      end();
                      return;
                  }
                  // The name comes from the server: it must not lead out of the chosen folder.
                  const QString name = safeLocalName(remotePath);
                  if (name.isEmpty()) {
                      fail(QStringLiteral("nombre de archivo no válido: ") + remotePath);
                      return;
                  }
                  // The connection has delivered everything by now, so cancelling must reach the
                  // local move instead; localCancel() passes that on. The job stays open until the
                  // move has succeeded or failed.
                  LocalFileMove::move(scratch, joinPath(*folder, name), ticket->localCancel())
                      .then(uiContext(),
                            [end] {
                                NotificationsService::showSnackbar(QStringLiteral("Archivo descargado"));
                                end();
                            })
                      .onFailed(uiContext(), [fail](const AppError& error) { fail(error.text()); });
              })
        .onFailed(uiContext(), [fail](const SshError& error) { fail(error.text()); });
    return job->future();
}

// Offers the known hosts as targets. The path is captured when the dialog opens, so listing
// another folder meanwhile does not change which file is sent.
void SftpView::_mostrarListaConexiones(const QString& sourcePath)
{
    // The dialog takes both by reference, so neither may be null.
    if (!m_catalogue || !m_auth)
        return;
    auto* dialog = new SftpTransferDialog(
        *m_catalogue, *m_auth,
        [this, sourcePath](const Conexiones& host) {
            transferFileBetweenServers(sourcePath, host.direccionip, host.usuario, host.password, host.port);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Copies a file to another host by way of this machine: it is read whole into memory from the
// browser's host and then written out, so it needs memory for the full size. One row, one ticket
// and one job cover both halves, and `end` closes all three.
QFuture<void> SftpView::transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                                   const QString& usuario, const QString& password, qint64 port)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    // Only the last piece is kept: ".//docs/a.txt" arrives as "a.txt" inside transferFolder() on
    // the other host, whatever folder it came from.
    const QString name = sourcePath.section(QLatin1Char('/'), -1);
    const QString destinationPath = joinPath(transferFolder(), name);
    const QPointer<SftpProgressPanel> panel = m_progress;
    const QString what = QStringLiteral("Transfiriendo ") + name;
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int row = m_progress->start(what + QStringLiteral(" (lectura)"), cancelOf(ticket));
    // Handed on to writeTransferredFile() as its `finish`, so whichever half comes last closes the
    // row, the ticket and the job.
    const auto end = [job, panel, row, ticket] {
        if (panel)
            panel->finish(row);
        ticket->end();
        job->end();
    };
    // Used by both connections in turn, so the second half fills the same row as the first.
    const auto showProgress = [panel, row](qint64 done, qint64 total) {
        if (panel)
            panel->update(row, done, total);
    };

    SshConnection* source = newConnection(m_direccionip, m_port, m_usuario, m_password);
    connect(source, &SshConnection::transferProgress, this, showProgress);
    QFuture<QByteArray> read = source->download(sourcePath);
    ticket->follow(source);
    read.then(uiContext(),
              whileAlive(this,
                         [=, this](const QByteArray& bytes) {
                             // The source is closed before the destination is contacted: one
                             // connection at a time.
                             source->close().then(uiContext(), whileAlive(this, [=, this] {
                                                      // rename() also sets the byte counts back to zero,
                                                      // so the bar is busy until the write reports its
                                                      // first progress.
                                                      if (panel)
                                                          panel->rename(row, what + QStringLiteral(" (escritura)"));
                                                      // The lambda holds its own copy of the bytes, since
                                                      // the argument it came from is gone by the time the
                                                      // source has closed. QByteArray shares its data, so
                                                      // this does not double the memory.
                                                      writeTransferredFile(bytes, destinationPath, direccionip, usuario,
                                                                           password, port, ticket, showProgress, end);
                                                  }));
                             source->deleteLater();
                         }))
        .onFailed(uiContext(), whileAlive(this, [=, this](const SshError& error) {
                      NotificationsService::showSnackbarError(
                          QStringLiteral("Error al descargar el archivo del servidor fuente: ") + error.text());
                      closeConnections(source);
                      end();
                  }));
    return job->future();
}

// The second half of a transfer. It must call `finish` once on each way out, because nothing else
// closes the row and the job by then. The browser stays open on failure, since the other host says
// nothing about the one being shown.
void SftpView::writeTransferredFile(const QByteArray& bytes, const QString& destinationPath, const QString& direccionip,
                                    const QString& usuario, const QString& password, qint64 port,
                                    const std::shared_ptr<SftpTransferTicket>& ticket,
                                    const std::function<void(qint64, qint64)>& progress,
                                    const std::function<void()>& finish)
{
    // Created before the ticket is checked, so that uploadFailed has a connection to close in that
    // case too.
    SshConnection* destination = newConnection(direccionip, port, usuario, password);
    connect(destination, &SshConnection::transferProgress, this, progress);
    // Serves the cancelled ticket, the failed connection and the failed write alike. It captures
    // by value because two of these happen after this function has returned.
    const auto uploadFailed = [=, this](const SshError& error) {
        NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo al servidor destino: ") +
                                                error.text());
        closeConnections(destination);
        finish();
    };
    // Catches a cancel that came between the two halves, when the read was over and no write had
    // begun.
    if (ticket->cancelled()) {
        uploadFailed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
        return;
    }
    destination->connectToHost()
        .then(uiContext(),
              whileAlive(this,
                         [=, this] {
                             // A failure is only logged, because a folder that already exists from
                             // an earlier transfer makes this fail as well. If the folder is
                             // really missing, the upload fails and reports it.
                             destination->makeDirectory(transferFolder())
                                 .onFailed(uiContext(), whileAlive(this, [](const SshError& error) {
                                               qInfo().noquote()
                                                   << QStringLiteral("El directorio ya existe o no se pudo crear: ") +
                                                          error.text();
                                           }));
                             // Nothing here waits for the folder request to finish; the upload is
                             // asked for right behind it and depends on the connection taking
                             // requests in order.
                             QFuture<void> write = destination->uploadData(bytes, destinationPath);
                             ticket->follow(destination);
                             write
                                 .then(uiContext(),
                                       whileAlive(this,
                                                  [=, this] {
                                                      closeConnections(destination);
                                                      initSFTP(m_currentPath.value_or(QStringLiteral("./")));
                                                      NotificationsService::showSnackbar(
                                                          QStringLiteral("Archivo transferido con éxito"));
                                                      qInfo().noquote()
                                                          << QStringLiteral("Archivo transferido con éxito del "
                                                                            "servidor fuente al servidor destino.");
                                                      // Comes last, after initSFTP() has counted its own
                                                      // job, so m_pending does not touch zero in between.
                                                      finish();
                                                  }))
                                 .onFailed(uiContext(), whileAlive(this, uploadFailed));
                         }))
        .onFailed(uiContext(), whileAlive(this, uploadFailed));
}
