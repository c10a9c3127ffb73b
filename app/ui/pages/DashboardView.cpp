#include "ui/pages/DashboardView.h"

#include "models/AppError.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "services/NavigationService.h"
#include "ui/dialogs/ConexionModal.h"
#include "ui/dialogs/HostCardActions.h"
#include "ui/dialogs/SshConfigImportModal.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/WindowWidthWatcher.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/CenteredFlowLayout.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DashboardView::DashboardView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth,
                             QWidget* parent)
    : QScrollArea(parent), m_sessions(sessions), m_catalogue(catalogue), m_auth(auth)
{
    setObjectName(QStringLiteral("DashboardView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    m_page = new QWidget;
    m_page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_page);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Host View"), m_page);
    CustomLabels::h1().applyTo(title);
    column->addWidget(title);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(20);
    m_newHost = new CustomIconButton(QStringLiteral("Nuevo Host"), FaGlyph::plus, content);
    m_newHost->setOnPressed([this] { ConexionModal::open(window(), m_catalogue, m_auth); });
    m_import = new CustomIconButton(QStringLiteral("Importar de ~/.ssh/config"), FaGlyph::server, content);
    m_import->setOnPressed([this] { SshConfigImportModal::open(window(), m_catalogue, m_auth); });
    m_buttonRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttonRow->addWidget(m_newHost);
    m_buttonRow->addWidget(m_import);
    m_buttonRow->addStretch();
    contentColumn->addLayout(m_buttonRow);

    m_cardArea = new QWidget(content);
    m_flow = new CenteredFlowLayout(m_cardArea, cardGap);
    contentColumn->addWidget(m_cardArea);

    m_card = new WhiteCard(content, QString(), QMargins(), m_page);
    column->addWidget(m_card);
    column->addStretch();
    setWidget(m_page);

    m_width = new WindowWidthWatcher(this);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, &DashboardView::followWindowWidth);
    followWindowWidth();

    connect(&m_catalogue, &sshConexionProvider::changed, this, &DashboardView::redraw);
    connect(&m_auth, &AuthProvider::changed, this, [this] {
        redraw();
        loadHosts();
    });
    redraw();
}

void DashboardView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    loadHosts();
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The two page actions side by side while both fit the card, one under the other otherwise.
    const QMargins page = m_page->layout()->contentsMargins();
    const int room = viewport()->width() - page.left() - page.right() - 2 * WhiteCard::padding;
    const int both = m_newHost->sizeHint().width() + m_buttonRow->spacing() + m_import->sizeHint().width();
    m_buttonRow->setDirection(room >= both ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DashboardView::loadHosts()
{
    // Only a page somebody sees asks: a route below the top of the stack may build this page
    // hidden, and that would be one more request for the same list. Once per user: moving the
    // page into another frame (the sign-in frame gives way to the dashboard frame) shows it again.
    if (!isVisible() || m_auth.authStatus() != AuthStatus::authenticated || !m_auth.user())
        return;
    const QString userId = m_auth.user()->_id;
    if (userId == m_loadedFor)
        return;
    m_loadedFor = userId;
    m_catalogue.getconexionesHost(userId).onFailed(this, [this](const AppError& error) {
        // The page stays as it is; the next time it is shown it asks again.
        m_loadedFor.clear();
        qDebug("The host list did not load: %s", qPrintable(error.text()));
    });
}

int DashboardView::pageMargin() const
{
    return m_width->windowWidth() > wideWindowWidth ? wideMargin : 0;
}

void DashboardView::followWindowWidth()
{
    const int margin = pageMargin();
    m_page->layout()->setContentsMargins(margin, margin, margin, margin);
}

void DashboardView::redraw()
{
    for (HostCard* card : std::exchange(m_cards, {})) {
        m_flow->removeWidget(card);
        card->hide();
        // A card may be the sender of what led here (its dialog's reload): let it finish first.
        card->deleteLater();
    }
    for (const Conexiones& host : m_catalogue.conexiones()) {
        auto* card = new HostCard(
            host, [this, host] { m_sessions.openHost(host); }, m_cardArea);
        HostCardActions::attach(card, m_catalogue, m_auth);
        card->offerKeySetup();
        m_flow->addWidget(card);
        m_cards.append(card);
    }
}
