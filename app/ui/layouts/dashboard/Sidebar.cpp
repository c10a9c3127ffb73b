#include "ui/layouts/dashboard/Sidebar.h"

#include "providers/AuthProvider.h"
#include "providers/SideMenuProvider.h"
#include "router/AppRouter.h"
#include "services/NavigationService.h"
#include "ui/dialogs/LeaveQuestion.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/dashboard/FrameKey.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/StyleSheets.h"
#include "ui/widgets/Logo.h"
#include "ui/widgets/MenuItem.h"
#include "ui/widgets/TextSeparator.h"
#include "ui/widgets/ThinRule.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString devRole = QStringLiteral("DEV_ROLE");

QLabel* whiteText(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// The round badge of the user row: a white ring with a person in it.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(60, 60); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 58, 58));
        IconFont::paint(p, QRectF(10, 10, 40, 40), FaGlyph::user, Qt::white);
    }
};

} // namespace

Sidebar::Sidebar(FrameKey& frameKey, AuthProvider& auth, SideMenuProvider& sideMenu, const SessionManager* sessions,
                 QWidget* parent)
    : QWidget(parent), m_frameKey(frameKey), m_auth(auth), m_sessions(sessions), m_sideMenu(sideMenu)
{
    setObjectName(QStringLiteral("Sidebar"));
    setFixedWidth(drawerWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(StyleSheets::clearSidebarScroll());
    scroll->viewport()->setObjectName(QStringLiteral("sidebarViewport"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sidebarContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addWidget(new Logo(content));
    column->addSpacing(10);
    m_entries = new QVBoxLayout;
    m_entries->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_entries);
    column->addStretch(1);
    scroll->setWidget(content);

    connect(&m_auth, &AuthProvider::changed, this, &Sidebar::buildMenuItems);
    connect(&m_sideMenu, &SideMenuProvider::changed, this, &Sidebar::buildMenuItems);
    buildMenuItems();
}

QString Sidebar::roleLabel(const QString& rol)
{
    if (rol == devRole)
        return QStringLiteral("Developer");
    if (rol == QStringLiteral("USER_ROLE"))
        return QStringLiteral("Usuario");
    // Any other role is looked up in vain; the menu shows the text of the missing entry.
    return QStringLiteral("null");
}

void Sidebar::navigateTo(const QString& route)
{
    NavigationService::replaceTo(route);
    if (window()->width() < Breakpoints::narrowWidth) {
        if (DashboardLayout* frame = m_frameKey.currentState())
            frame->closeDrawer();
    }
}

void Sidebar::buildMenuItems()
{
    // Deferred: the entry being pressed may be the reason for this rebuild.
    if (m_entriesBox) {
        m_entriesBox->hide();
        m_entriesBox->deleteLater();
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("menuEntries"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString currentPage = m_sideMenu.currentPage();
    const QString rol = m_auth.user() ? m_auth.user()->rol : QString();
    auto entry = [&](const QString& text, char32_t icon, const QString& route) {
        auto* item = new MenuItem(
            text, icon, currentPage == route, [this, route] { navigateTo(route); }, box);
        column->addWidget(item);
    };

    column->addWidget(new TextSeparator(QStringLiteral("Main"), box));
    column->addSpacing(10);
    entry(QStringLiteral("Hosts"), FaGlyph::compass, AppRouter::dashboardRoute);
    entry(QStringLiteral("SFTP"), FaGlyph::folderOpen, AppRouter::iconsRoute);
    if (rol.contains(devRole))
        entry(QStringLiteral("Usuarios"), FaGlyph::userClock, AppRouter::usuarioSinRolRoute);

    column->addSpacing(50);
    column->addWidget(new TextSeparator(QStringLiteral("Cuenta"), box));
    column->addSpacing(10);
    column->addWidget(userRow(box));

    column->addSpacing(50);
    column->addWidget(new TextSeparator(QStringLiteral("Exit"), box));
    column->addSpacing(10);
    column->addWidget(new MenuItem(
        QStringLiteral("Cerrar sesión"), FaGlyph::rightFromBracket, false, [this] { signOut(); }, box));

    m_entries->addWidget(box);
    // At once, not from the layout's queued show: the old entries are already hidden, and the
    // menu must not be drawn empty in between.
    box->show();
    m_entriesBox = box;
}

void Sidebar::signOut()
{
    const LeaveQuestion::Cut cut = LeaveQuestion::current(LeaveQuestion::Leaving::signOut, m_sessions);
    if (!LeaveQuestion::needsAsking(cut)) {
        m_auth.logout();
        return;
    }
    // A question answered a moment ago may linger, hidden, until it is deleted.
    if (m_signOutQuestion && m_signOutQuestion->isVisible()) {
        m_signOutQuestion->raise();
        return;
    }
    // On the window, not on the menu: a narrow window's drawer may close, or the menu be rebuilt,
    // while the question is open. The sign-out itself swaps this menu's layout away.
    m_signOutQuestion =
        LeaveQuestion::open(window(), LeaveQuestion::Leaving::signOut, cut, [auth = QPointer<AuthProvider>(&m_auth)] {
            if (auth)
                auth->logout();
        });
}

QWidget* Sidebar::userRow(QWidget* parent) const
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("userRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new Avatar(row));

    auto* column = new QWidget(row);
    column->setFixedHeight(60);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    const std::optional<Usuario>& user = m_auth.user();
    QLabel* name = whiteText(user ? user->nombre : QString(), Fonts::poppins(16, QFont::Normal), column);
    name->setObjectName(QStringLiteral("userName"));
    lines->addWidget(name);
    auto* rule = new ThinRule(0.5, AppColors::ruleOnBlue(), column);
    rule->setObjectName(QStringLiteral("userRule"));
    lines->addWidget(rule);
    QLabel* role = whiteText(roleLabel(user ? user->rol : QString()), Fonts::poppins(14, QFont::ExtraLight), column);
    role->setObjectName(QStringLiteral("userRole"));
    lines->addWidget(role);
    layout->addWidget(column, 1);
    return row;
}

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::brandBlue());
}
