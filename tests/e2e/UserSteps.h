#pragma once

#include <QString>

#include <memory>

#include <source_location>

namespace Journey {
class DialogAnswerer;
}

class BackendProcess;
class HostCard;
class QWidget;
class RunningProgram;
class TerminalView;

// The steps a user takes again and again, through the window only: the sign-in and registration
// forms, the verification code, the side menu, the host editor, a terminal tab. Each reports a
// failure at the journey's line and returns null/false when the window did not do its part.
namespace UserSteps {

struct Account {
    QString nombre;
    QString correo;
    QString password;
};

struct HostEntry {
    QString nombre;
    QString direccionip;
    quint16 port = 22;
    QString usuario;
    QString password;
};

// An account whose address no other journey of this run uses.
Account newAccount(const QString& nombre);

// Waits for the page with this object name ("LoginView", "DashboardView", ...).
QWidget* waitForPage(const QString& objectName, std::source_location where = std::source_location::current());

// From the sign-in page: "Registrarse", the form, "Registrar"; ends on the hosts page.
bool registerAccount(const Account& account, std::source_location where = std::source_location::current());
// Types the address and password on the sign-in page and presses "Ingresar" (where it leads is
// the caller's to check).
bool submitSignIn(const Account& account, std::source_location where = std::source_location::current());
// Types `code` into the verification page's boxes and presses "Verificar".
bool submitCode(const QString& code, std::source_location where = std::source_location::current());
// Signs in an account, through the verification page when the backend asks for it (the code
// comes from the backend's outbox); ends on the hosts page.
bool signIn(RunningProgram& program, const BackendProcess& backend, const Account& account,
            std::source_location where = std::source_location::current());
// "Cerrar sesión" in the side menu; ends on the sign-in page.
bool signOut(std::source_location where = std::source_location::current());
// Presses an entry of the side menu.
bool openMenuEntry(const QString& text, std::source_location where = std::source_location::current());

// "Nuevo Host" on the hosts page; returns the host editor once it shows.
QWidget* openHostEditor(std::source_location where = std::source_location::current());
// Types the host into the editor's fields: name, address, port, user and, when it has one, the
// password (a host without one leaves that field as it is).
bool fillHostFields(QWidget* editor, const HostEntry& host,
                    std::source_location where = std::source_location::current());
// "Guardar" in the host editor, then the success notice; returns the saved host's card.
HostCard* saveHost(RunningProgram& program, QWidget* editor, const QString& nombre,
                   std::source_location where = std::source_location::current());
// "Nuevo Host", the editor's five fields, "Guardar"; returns the new host's card.
HostCard* addHost(RunningProgram& program, const HostEntry& host,
                  std::source_location where = std::source_location::current());

// The backend's log lines of host listings it refused (a request sent with a stale token).
QStringList refusedHostListings(const BackendProcess& backend);

// Accepts the host key question of a first connection for as long as it lives.
std::unique_ptr<Journey::DialogAnswerer> acceptingHostKeys();
// Double-clicks a host card (accepting its key if asked) and waits for the tab's live terminal.
TerminalView* openTerminal(HostCard* card, std::source_location where = std::source_location::current());
// Waits for the live terminal of the tab page that shows (the connecting view gone).
TerminalView* waitForLiveTerminal(int timeoutMs = 60000, std::source_location where = std::source_location::current());
// Waits until the terminal shows `text` anywhere in its store.
bool waitForTerminalText(TerminalView* view, const QString& text, int timeoutMs = 30000,
                         std::source_location where = std::source_location::current());

} // namespace UserSteps
