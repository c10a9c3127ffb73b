#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;
class SessionManager;

// The question put before quitting or signing out would cut work off: the running file transfers
// (cancelled by quitting; a sign-out lets them finish) and the live terminal sessions (closed by
// either). One question covers everything one action would cut off, so the user is never asked
// twice in a row.
class LeaveQuestion {
public:
    enum class Leaving { quit, signOut };

    // What leaving now would cut off.
    struct Cut {
        int transfers = 0;
        int sessions = 0;
    };

    // What `leaving` would cut off right now, as the session manager counts it: the running
    // transfers (only quitting stops them) and the live terminal sessions.
    static Cut current(Leaving leaving, const SessionManager* sessions);
    static bool needsAsking(const Cut& cut) { return cut.transfers > 0 || cut.sessions > 0; }

    static QString title(Leaving leaving);
    static QString text(Leaving leaving, const Cut& cut);

    // Opens the question, modal to `parent`'s window, and deletes it when answered; `confirmed`
    // runs when the user chooses to leave. Cancelling leaves everything as it was.
    static QMessageBox* open(QWidget* parent, Leaving leaving, const Cut& cut, std::function<void()> confirmed);
};
