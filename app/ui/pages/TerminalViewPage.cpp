#include "ui/pages/TerminalViewPage.h"

#include "platform/terminalview/TerminalSearchBar.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/TerminalController.h"
#include "services/NavigationService.h"
#include "services/TerminalPreferences.h"
#include "ui/theme/StyleSheets.h"
#include "ui/widgets/ConnectingView.h"
#include "ui/widgets/VirtualKeyboardView.h"

#include <QApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

TerminalViewPage::TerminalViewPage(const QString& hostId, SessionManager& sessions, sshConexionProvider& catalogue,
                                   QWidget* parent)
    : QWidget(parent), m_controller(new TerminalController(hostId, sessions, catalogue, this))
{
    setObjectName(QStringLiteral("TerminalViewPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);

    m_keyboardView = new VirtualKeyboardView(m_controller->keyboard(), this);
    column->addWidget(m_keyboardView);

    m_body = new QStackedWidget(this);
    m_connecting = new ConnectingView(m_body);
    m_terminalView = new TerminalView(m_controller->emulator(), m_body);
    // The on-screen modifiers join every key press that the view's own shortcuts leave over.
    m_terminalView->setKeyTranslator([translate = m_controller->keyTranslator()](const TerminalView::KeyPress& press) {
        return translate(press.key, press.modifiers, press.mode, press.text);
    });
    m_terminalView->setKeyboardMode(TerminalPreferences::keyboardMode());
    m_terminalView->searchBar()->setStyleSheet(StyleSheets::terminalSearchBar());
    m_body->addWidget(m_connecting);
    m_body->addWidget(m_terminalView);
    column->addWidget(m_body, 1);

    connect(m_controller, &TerminalController::changed, this, &TerminalViewPage::redraw);
    connect(m_controller, &TerminalController::left, this, [this](bool wasLast) {
        if (wasLast)
            NavigationService::leaveTo(QStringLiteral("/dashboard"), this);
    });
    redraw();
    m_controller->start();
}

TerminalViewPage::~TerminalViewPage() = default;

QString TerminalViewPage::hostId() const
{
    return m_controller->hostId();
}

bool TerminalViewPage::showsTerminal() const
{
    return m_body->currentWidget() == m_terminalView;
}

void TerminalViewPage::redraw()
{
    QWidget* wanted = m_controller->isConnected() ? static_cast<QWidget*>(m_terminalView) : m_connecting;
    const bool terminalArrives = wanted == m_terminalView && m_body->currentWidget() != m_terminalView;
    m_body->setCurrentWidget(wanted);
    if (terminalArrives)
        focusTerminal();
}

void TerminalViewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusTerminal();
}

void TerminalViewPage::focusTerminal()
{
    // Not behind a dialog, and not from a tab the user is not looking at.
    if (showsTerminal() && isVisible() && !QApplication::activeModalWidget())
        m_terminalView->setFocus(Qt::OtherFocusReason);
}
