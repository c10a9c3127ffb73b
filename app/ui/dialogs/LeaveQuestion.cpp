#include "ui/dialogs/LeaveQuestion.h"

#include "providers/SessionManager.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// "1 sesión de terminal abierta", "2 sesiones de terminal abiertas".
QString sessionsOpen(int sessions)
{
    return sessions == 1 ? QStringLiteral("1 sesión de terminal abierta")
                         : QStringLiteral("%1 sesiones de terminal abiertas").arg(sessions);
}

// The sentence that says what leaving does to the sessions, the action named as the user took it
// ("Si sale ahora", "Si cierra sesión ahora").
QString sessionsClosed(const QString& ifNow, int sessions)
{
    return ifNow + (sessions == 1 ? QStringLiteral(" se cerrará.") : QStringLiteral(" se cerrarán."));
}

} // namespace

LeaveQuestion::Cut LeaveQuestion::current(Leaving leaving, const SessionManager* sessions)
{
    Cut cut;
    if (!sessions)
        return cut;
    // A sign-out leaves the file page, whose transfers run to their end all the same.
    if (leaving == Leaving::quit)
        cut.transfers = sessions->runningTransferCount();
    cut.sessions = sessions->liveTerminalCount();
    return cut;
}

QString LeaveQuestion::title(Leaving leaving)
{
    return leaving == Leaving::quit ? QStringLiteral("Salir") : QStringLiteral("Cerrar sesión");
}

QString LeaveQuestion::text(Leaving leaving, const Cut& cut)
{
    if (leaving == Leaving::signOut) {
        return QStringLiteral("Hay ") + sessionsOpen(cut.sessions) + QStringLiteral(". ") +
               sessionsClosed(QStringLiteral("Si cierra sesión ahora"), cut.sessions) +
               QStringLiteral(" ¿Desea cerrar sesión?");
    }
    const QString ask = QStringLiteral(" ¿Desea salir?");
    if (cut.sessions == 0)
        return QStringLiteral("Hay transferencias en curso. Si sale ahora se cancelarán.") + ask;
    if (cut.transfers == 0)
        return QStringLiteral("Hay ") + sessionsOpen(cut.sessions) + QStringLiteral(". ") +
               sessionsClosed(QStringLiteral("Si sale ahora"), cut.sessions) + ask;
    return QStringLiteral("Hay transferencias en curso y ") + sessionsOpen(cut.sessions) +
           QStringLiteral(". Si sale ahora se cancelarán las transferencias y ") +
           (cut.sessions == 1 ? QStringLiteral("se cerrará la sesión.") : QStringLiteral("se cerrarán las sesiones.")) +
           ask;
}

QMessageBox* LeaveQuestion::open(QWidget* parent, Leaving leaving, const Cut& cut, std::function<void()> confirmed)
{
    auto* box =
        new QMessageBox(QMessageBox::Question, title(leaving), text(leaving, cut), QMessageBox::NoButton, parent);
    const bool quitting = leaving == Leaving::quit;
    // The transfers' question keeps its name whatever else it mentions: it is the one that
    // cancels them.
    box->setObjectName(quitting ? (cut.transfers > 0 ? QStringLiteral("quitWhileTransferringDialog")
                                                     : QStringLiteral("quitWithSessionsDialog"))
                                : QStringLiteral("signOutWithSessionsDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* leave = box->addButton(title(leaving), QMessageBox::AcceptRole);
    leave->setObjectName(quitting ? QStringLiteral("quitConfirm") : QStringLiteral("signOutConfirm"));
    QPushButton* stay = box->addButton(QStringLiteral("Seguir aquí"), QMessageBox::RejectRole);
    stay->setObjectName(quitting ? QStringLiteral("quitStay") : QStringLiteral("signOutStay"));
    // Staying is what a stray Enter or Escape does: nothing is cut off by accident.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [leave, confirmed = std::move(confirmed)](QAbstractButton* clicked) {
                         if (clicked == leave && confirmed)
                             confirmed();
                     });
    box->open();
    return box;
}
