#include "ui/pages/SftpView.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "providers/AuthProvider.h"
#include "providers/HostSignIn.h"
#include "providers/SessionManager.h"
#include "providers/SftpTransfers.h"
#include "providers/sshConexionProvider.h"
#include "services/TransferRegistry.h"
#include "ui/dialogs/SftpConfirmDialog.h"
#include "ui/dialogs/SftpNameDialog.h"
#include "ui/dialogs/SftpTransferDialog.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/StyleSheets.h"
#include "ui/widgets/PopupMenu.h"
#include "ui/widgets/SftpProgressPanel.h"
#include "ui/widgets/SftpRowDelegate.h"

#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

namespace Glyph {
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

const QColor blue = AppColors::accentBlue();
const QColor green = AppColors::doneGreen();
const QColor orange = AppColors::makeOrange();
const QColor red = AppColors::noticeRed();
const QColor lightBlue = AppColors::transferBlue();
const QColor grey = AppColors::softGrey();

} // namespace

SftpView::SftpView(SessionManager& sessions, const QString& direccionip, qint64 port, const QString& usuario,
                   const QString& password, std::function<void()> onExit, sshConexionProvider* catalogue,
                   const AuthProvider* auth, QWidget* parent, const SshAuthConfig& signIn)
    : QWidget(parent), m_sessions(&sessions),
      m_browser(sessions.openBrowser(direccionip, port, usuario, password, signIn)), m_onExit(std::move(onExit)),
      m_catalogue(catalogue), m_auth(auth)
{
    buildUi();
    redraw();
    connect(m_browser, &SftpBrowser::listingChanged, this, &SftpView::redraw);
    connect(m_browser, &SftpBrowser::changed, this, &SftpView::changed);
    connect(m_browser, &SftpBrowser::exitRequested, this, &SftpView::leave);
    followTransfers();
    followDeliveries();
    m_browser->initSFTP(QStringLiteral("./"));
    // The transfer dialog lists the hosts as freshly loaded.
    if (m_catalogue && m_auth && m_auth->user())
        m_catalogue->getconexionesHost(m_auth->user()->_id);
}

SftpView::~SftpView()
{
    if (m_sessions)
        m_sessions->closeBrowser(m_browser);
}

void SftpView::followTransfers()
{
    SftpTransfers* transfers = m_browser->transfers();
    connect(transfers, &SftpTransfers::transferStarted, this, [this, transfers](int id, const QString& what) {
        const QPointer<SftpTransfers> live = transfers;
        m_transferRows.insert(id, m_progress->start(what, [live, id] {
            if (live)
                live->cancelTransfer(id);
        }));
    });
    connect(transfers, &SftpTransfers::transferProgress, this, [this](int id, qint64 done, qint64 total) {
        if (const auto row = m_transferRows.constFind(id); row != m_transferRows.cend())
            m_progress->update(*row, done, total);
    });
    connect(transfers, &SftpTransfers::transferRenamed, this, [this](int id, const QString& what) {
        if (const auto row = m_transferRows.constFind(id); row != m_transferRows.cend())
            m_progress->rename(*row, what);
    });
    connect(transfers, &SftpTransfers::transferFinished, this, [this](int id) {
        if (const auto row = m_transferRows.constFind(id); row != m_transferRows.cend())
            m_progress->finish(*row);
        m_transferRows.remove(id);
    });
}

void SftpView::followDeliveries()
{
    // A copy from another pane (or another browser) into this one's host: the file belongs in
    // what the user sees here. The copy's folder is relative to the user's home, which the
    // listing may reach by another spelling, so any listing of that host is read again. A
    // retired page lists nothing any more.
    connect(&TransferRegistry::instance(), &TransferRegistry::delivered, this,
            [this](const QString& host, qint64 port, const QString& user, const QObject* origin) {
                if (!m_retired && origin != m_browser && m_browser->listsHost(host, port, user))
                    m_browser->refresh();
            });
}

void SftpView::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("SFTP Directories"), this);
    title->setObjectName(QStringLiteral("sftpTitle"));
    title->setFont(Fonts::poppins(20, QFont::Medium));
    title->setContentsMargins(16, 12, 16, 12);
    title->setStyleSheet(StyleSheets::sftpTitleBar());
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
    const QList<Tool> toolList{
        {QStringLiteral("Atrás"), Glyph::arrowLeft, blue, [this] { m_browser->navigateBack(); }},
        {QStringLiteral("Actualizar"), Glyph::rotate, green, [this] { m_browser->refresh(); }},
        {QStringLiteral("Crear floder"), Glyph::folderPlus, orange, [this] { onAddDirectoryButtonPressed(); }},
        {QStringLiteral("Crear archivo"), Glyph::filePlus, green, [this] { onAddFileButtonPressed(); }},
        {QStringLiteral("Subir archivo"), Glyph::upload, blue,
         [this] { m_browser->transfers()->selectAndUploadFile(m_browser->folder()); }},
        {QStringLiteral("Salir"), Glyph::exit, red, [this] { m_browser->exitBrowser(); }},
    };
    for (const Tool& tool : toolList) {
        auto* button = new QToolButton(m_toolbar);
        button->setToolTip(tool.tip);
        button->setIcon(IconFont::icon(tool.glyph, tool.color));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, tool.action);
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
    waitingLayout->addWidget(new ThreeBounceIndicator(30, AppColors::brandBlue(), waiting), 0, Qt::AlignCenter);
    m_body->addWidget(waiting);

    auto* panelHolder = new QWidget(m_body);
    auto* holderLayout = new QVBoxLayout(panelHolder);
    holderLayout->setContentsMargins(8, 8, 8, 8);
    m_list = new QListWidget(panelHolder);
    m_list->setItemDelegate(new SftpRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // names are cut with an ellipsis
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(StyleSheets::fileList());
    auto* shadow = new QGraphicsDropShadowEffect(m_list);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(AppColors::fileListShadow());
    m_list->setGraphicsEffect(shadow);
    m_list->viewport()->installEventFilter(this);
    holderLayout->addWidget(m_list);
    m_body->addWidget(panelHolder);
    column->addWidget(m_body, 1);

    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(longPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        if (m_pressedRow >= 0 && m_pressedRow < m_browser->files().size() &&
            m_browser->files()[m_pressedRow].kind() != SftpFileDetails::Kind::Folder) {
            const SftpFileDetails entry = m_browser->files()[m_pressedRow];
            onFileLongPress(entry);
        }
    });
}

QMenu* SftpView::entryMenu() const
{
    return m_menu.data();
}

QToolButton* SftpView::toolbarButton(int index) const
{
    return m_toolButtons.value(index);
}

void SftpView::redraw()
{
    m_toolbar->setVisible(m_browser->loaded());
    m_body->setCurrentIndex(m_browser->loaded() ? 1 : 0);
    m_list->clear();
    for (const SftpFileDetails& file : m_browser->files()) {
        auto* item = new QListWidgetItem(file.name, m_list);
        item->setData(SftpRowDelegate::PermissionsRole, file.permissions);
        item->setData(SftpRowDelegate::KindRole, int(file.kind()));
        item->setToolTip(file.name);
    }
    Q_EMIT changed();
}

void SftpView::retire()
{
    m_retired = true;
    m_onExit = nullptr;
    hide();
    setParent(nullptr);
    if (m_browser->pendingWork() == 0) {
        deleteLater();
        return;
    }
    connect(this, &SftpView::changed, this, [this] {
        if (m_browser->pendingWork() == 0)
            deleteLater();
    });
}

void SftpView::leave()
{
    // The pane retires us from inside the call, which drops m_onExit: call a copy.
    if (const std::function<void()> onExit = m_onExit)
        onExit();
}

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
        m_pressedRow = m_list->indexAt(mouse->position().toPoint()).row();
        m_longPressFired = false;
        m_longPress->start();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_longPress->isActive())
            break;
        m_longPress->stop();
        const int row = m_list->indexAt(mouse->position().toPoint()).row();
        if (row >= 0 && row == m_pressedRow && row < m_browser->files().size()) {
            // A copy: the listing this starts may replace the files before the call returns.
            const SftpFileDetails entry = m_browser->files()[row];
            m_browser->openEntry(entry);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        // A right click is the desktop's long press.
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        m_longPress->stop();
        m_tapPosition = menuEvent->globalPos();
        const int row = m_list->indexAt(menuEvent->pos()).row();
        if (row >= 0 && row < m_browser->files().size() &&
            m_browser->files()[row].kind() != SftpFileDetails::Kind::Folder) {
            const SftpFileDetails entry = m_browser->files()[row];
            onFileLongPress(entry);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SftpView::onFileLongPress(const SftpFileDetails& entry)
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new PopupMenu(this);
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
    connect(m_menu, &QMenu::triggered, this,
            [this, entry](QAction* action) { handleMenuAction(action->data().toString(), entry); });
    // Against a 40 x 40 square whose top-left corner is the press: the menu opens at the press
    // (the toolkit moves it back on screen near an edge).
    m_menu->popup(m_tapPosition);
}

void SftpView::handleMenuAction(const std::optional<QString>& key, const SftpFileDetails& entry)
{
    if (!key)
        return;
    const QString folder = m_browser->folder();
    const QString entryPath = SftpBrowser::joinPath(folder, entry.name);
    if (*key == QLatin1String("create"))
        onAddFileButtonPressed();
    else if (*key == QLatin1String("createDirectory"))
        onAddDirectoryButtonPressed();
    else if (*key == QLatin1String("upload"))
        // A file or link cannot take an upload inside it; the folder the user is looking at can.
        m_browser->transfers()->selectAndUploadFile(folder);
    else if (*key == QLatin1String("download"))
        m_browser->transfers()->downloadFileFromServer(entryPath);
    else if (*key == QLatin1String("delete"))
        confirmDelete(entry);
    else if (*key == QLatin1String("showConexiones"))
        _mostrarListaConexiones(entryPath);
}

void SftpView::onAddDirectoryButtonPressed()
{
    auto* dialog = new SftpNameDialog(
        {QStringLiteral("Crear nuevo carpeta"), QStringLiteral("Ingrese el nombre de la carpeta"),
         QStringLiteral("Nombre de la carpeta"), Glyph::folder},
        [this](const QString& text) { return m_browser->submitDirectoryName(text); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SftpView::onAddFileButtonPressed()
{
    auto* dialog = new SftpNameDialog(
        {QStringLiteral("Crear nuevo archivo"), QStringLiteral("Ingrese el nombre del archivo"),
         QStringLiteral("Nombre del archivo"), Glyph::file},
        [this](const QString& text) { return m_browser->submitFileName(text); }, this);
    dialog->setEmptyError([this] { return m_browser->fileNameError(); },
                          QStringLiteral("El nombre no puede estar vacío"));
    dialog->setRefusalNotice(SftpBrowser::emptyFileNameNotice());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SftpView::confirmDelete(const SftpFileDetails& entry)
{
    auto* dialog = new SftpConfirmDialog(entry.name, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = SftpBrowser::joinPath(m_browser->folder(), entry.name);
    connect(dialog, &QDialog::accepted, this, [this, path] { m_browser->deleteFile(path); });
    dialog->open();
}

void SftpView::_mostrarListaConexiones(const QString& sourcePath)
{
    if (!m_catalogue || !m_auth)
        return;
    auto* dialog = new SftpTransferDialog(
        *m_catalogue, *m_auth,
        [this, sourcePath](const Conexiones& host) {
            m_browser->transfers()->transferFileBetweenServers(sourcePath, host.direccionip, host.usuario,
                                                               host.password, host.port, HostSignIn::configFor(host));
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
