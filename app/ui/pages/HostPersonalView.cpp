#include "ui/pages/HostPersonalView.h"

#include "platform/terminal/TerminalEmulator.h"
#include "providers/SessionManager.h"
#include "providers/TerminalProvider.h"
#include "services/NavigationService.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/WindowWidthWatcher.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

HostPersonalView::HostPersonalView(SessionManager& sessions, sshConexionProvider& catalogue, const QString& hostId,
                                   const QString& ownerId, QWidget* parent)
    : QWidget(parent), m_sessions(sessions), m_catalogue(catalogue), m_hostId(hostId), m_ownerId(ownerId)
{
    setObjectName(QStringLiteral("HostPersonalView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new QWidget(this);
    outer->addWidget(m_page);
    auto* column = new QVBoxLayout(m_page);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Terminal View"), m_page);
    CustomLabels::h1().applyTo(title);
    column->addWidget(title);

    auto* content = new QWidget;
    // The terminal takes all the height the title leaves; the card only grows with content that asks to.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_tabBar = new QTabBar(content);
    m_tabBar->setObjectName(QStringLiteral("hostTabs"));
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setDrawBase(true);
    contentColumn->addWidget(m_tabBar);
    m_stack = new QStackedWidget(content);
    m_empty = new QWidget(m_stack);
    m_stack->addWidget(m_empty);
    contentColumn->addWidget(m_stack, 1);

    m_card = new WhiteCard(content, QString(), QMargins(), m_page);
    column->addWidget(m_card, 1);

    m_width = new WindowWidthWatcher(this);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, &HostPersonalView::followWindowWidth);
    followWindowWidth();

    connect(m_tabBar, &QTabBar::currentChanged, this, &HostPersonalView::_handleTabSelection);
    connect(&m_sessions, &SessionManager::changed, this, &HostPersonalView::followSessions);

    // The first tab is selected whichever host was opened; the opened host's page is made anyway
    // so its connection starts even while its tab is hidden.
    m_selected = 0;
    rebuildTabs();
    createHostView(m_hostId);
    if (!tabs().isEmpty())
        createHostView(tabs().at(m_selected));
    showSelected();
}

HostPersonalView::~HostPersonalView()
{
    // The pages go with the workspace; the sessions stay in the session manager.
    disconnect(&m_sessions, nullptr, this, nullptr);
}

const QStringList& HostPersonalView::tabs() const
{
    return m_sessions.openHostIds();
}

QString HostPersonalView::selectedId() const
{
    return m_selected >= 0 && m_selected < tabs().size() ? tabs().at(m_selected) : QString();
}

TerminalViewPage* HostPersonalView::view(const QString& id) const
{
    return m_views.value(id);
}

QWidget* HostPersonalView::closeButton(const QString& id) const
{
    const int index = m_shownTabs.indexOf(id);
    if (index < 0)
        return nullptr;
    QWidget* holder = m_tabBar->tabButton(index, QTabBar::RightSide);
    return holder ? holder->findChild<QToolButton*>() : nullptr;
}

int HostPersonalView::pageMargin() const
{
    return m_width->windowWidth() > wideWindowWidth ? wideMargin : 0;
}

void HostPersonalView::createHostView(const QString& id)
{
    if (m_views.value(id) || !tabs().contains(id))
        return;
    if (!m_sessions.terminal(id))
        return;
    auto* page = new TerminalViewPage(id, m_sessions, m_catalogue, m_stack);
    m_stack->addWidget(page);
    m_views.insert(id, page);
}

void HostPersonalView::selectTab(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void HostPersonalView::_handleTabSelection(int index)
{
    if (m_rebuilding || index < 0)
        return;
    m_selected = index;
    createHostView(selectedId());
    showSelected();
}

void HostPersonalView::_closeTab(const QString& id)
{
    const int position = tabs().indexOf(id);
    if (position < 0)
        return;
    const bool closedSelected = position == m_selected;
    // The new selection is worked out before the session manager announces, so the page follows
    // the closing rules rather than the general catch-up of followSessions().
    const int remaining = int(tabs().size()) - 1;
    if (remaining > 0)
        m_selected = closedSelected ? std::min(position, remaining - 1) : 0;
    m_closing = true;
    if (TerminalViewPage* page = m_views.take(id))
        page->deleteLater();
    m_sessions.closeTerminal(id);
    m_closing = false;
    if (tabs().isEmpty()) {
        m_selected = 0;
        rebuildTabs();
        showSelected();
        // Nothing brings an empty workspace back: it goes rather than wait below the hosts page.
        NavigationService::leaveTo(QStringLiteral("/dashboard"), this);
        return;
    }
    // A tab selected by closing gets its page at once rather than an empty area.
    rebuildTabs();
    createHostView(selectedId());
    showSelected();
}

void HostPersonalView::followSessions()
{
    if (m_closing || m_shownTabs == tabs())
        return;
    const QString previous = m_shownTabs.value(m_selected);
    const int previousPosition = m_selected;
    // Hosts that left the open hosts (their session ended or failed) lose their page.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!tabs().contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    if (tabs().isEmpty()) {
        m_selected = 0;
    } else if (tabs().contains(previous)) {
        m_selected = int(tabs().indexOf(previous));
    } else {
        m_selected = std::min(previousPosition, int(tabs().size()) - 1);
    }
    rebuildTabs();
    createHostView(selectedId());
    showSelected();
}

void HostPersonalView::rebuildTabs()
{
    m_rebuilding = true;
    while (m_tabBar->count() > 0)
        m_tabBar->removeTab(m_tabBar->count() - 1);
    m_shownTabs = tabs();
    for (const QString& id : m_shownTabs) {
        const int index = m_tabBar->addTab(QStringLiteral("Servidor ") + id);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(closeIconGap, 0, 0, 0);
        auto* close = new QToolButton(holder);
        close->setObjectName(QStringLiteral("closeTab"));
        close->setAutoRaise(true);
        close->setIcon(IconFont::icon(FaGlyph::xmark, AppColors::darkGrey()));
        close->setIconSize(QSize(closeIconSize, closeIconSize));
        close->setCursor(Qt::PointingHandCursor);
        close->setToolTip(QStringLiteral("Cerrar"));
        // Closing rebuilds the tab bar, which deletes this button: wait until its click is over.
        connect(
            close, &QToolButton::clicked, this, [this, id] { _closeTab(id); }, Qt::QueuedConnection);
        row->addWidget(close);
        m_tabBar->setTabButton(index, QTabBar::RightSide, holder);
        // The program's title (OSC 0/2) shows as the tab's tooltip; the label stays the host's.
        if (const TerminalProviderRef session = m_sessions.terminal(id)) {
            m_tabBar->setTabToolTip(index, session->terminal().title());
            connect(&session->terminal(), &TerminalEmulator::titleChanged, holder, [this, id](const QString& title) {
                const qsizetype at = m_shownTabs.indexOf(id);
                if (at >= 0 && at < m_tabBar->count())
                    m_tabBar->setTabToolTip(static_cast<int>(at), title);
            });
        }
    }
    m_tabBar->setVisible(!m_shownTabs.isEmpty());
    if (!m_shownTabs.isEmpty())
        m_tabBar->setCurrentIndex(m_selected);
    m_rebuilding = false;
}

void HostPersonalView::showSelected()
{
    TerminalViewPage* page = m_views.value(selectedId());
    m_stack->setCurrentWidget(page ? static_cast<QWidget*>(page) : m_empty);
}

void HostPersonalView::followWindowWidth()
{
    const int margin = pageMargin();
    m_page->layout()->setContentsMargins(margin, margin, margin, margin);
}
