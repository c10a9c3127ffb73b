/*
 * Shows one file pane or two side by side, depending on the window's width. The width watcher
 * drives followWidth(), which calls build() when the pane count has to change and otherwise
 * adjusts just the margins. A rebuild makes new panes instead of moving the old ones, so anything
 * a pane keeps in itself is lost when the width crosses the limit.
 */
#include "ui/pages/IconsView.h"

#include "ui/pages/VisorHostView.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/StyleSheets.h"
#include "ui/theme/WindowWidthWatcher.h"
#include "ui/widgets/labels/CustomLabels.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

IconsView::IconsView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth, QWidget* parent)
    : QWidget(parent), m_sessions(sessions), m_catalogue(catalogue), m_auth(auth),
      m_width(new WindowWidthWatcher(this)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, &IconsView::followWidth);
    followWidth(m_width->windowWidth());
}

int IconsView::pageMargin() const
{
    return m_twoPanes && m_width->windowWidth() > wideWidth ? wideMargin : 0;
}

void IconsView::followWidth(int width)
{
    const bool two = width > twoPaneWidth;
    // m_built forces the first build, when m_twoPanes does not yet describe anything on screen.
    if (!m_built || two != m_twoPanes)
        build(two);
    // Must come after build(), because pageMargin() reads the m_twoPanes that build() sets.
    const int margin = pageMargin();
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(margin > 0 ? 20 : 0);
}

void IconsView::build(bool twoPanes)
{
    m_built = true;
    m_twoPanes = twoPanes;
    // The old panes are children of the old content and die with it, so their pointers are dropped
    // first.
    m_panes.clear();
    if (m_content) {
        // deleteLater() leaves the old content alive until control returns to the event loop;
        // hiding it keeps it from sharing the layout with its replacement meanwhile.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!twoPanes) {
        m_panes << new VisorHostView(m_sessions, m_catalogue, m_auth, m_content);
        column->addWidget(m_panes.first());
    } else {
        auto* title = new QLabel(QStringLiteral("SFTP View"), m_content);
        title->setObjectName(QStringLiteral("sftpViewTitle"));
        CustomLabels::h1().applyTo(title);
        column->addWidget(title);
        column->setSpacing(20);
        auto* panel = new QWidget(m_content);
        panel->setObjectName(QStringLiteral("sftpPanel"));
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(StyleSheets::iconsPanel());
        auto* shadow = new QGraphicsDropShadowEffect(panel);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(AppColors::panelShadow());
        panel->setGraphicsEffect(shadow);
        auto* row = new QHBoxLayout(panel);
        row->setSpacing(paneGap);
        for (int i = 0; i < 2; ++i) {
            auto* pane = new VisorHostView(m_sessions, m_catalogue, m_auth, panel);
            // Equal stretch splits the panel's width evenly between the panes.
            row->addWidget(pane, 1);
            m_panes << pane;
        }
        column->addWidget(panel, 1);
    }
    m_layout->addWidget(m_content);
}
