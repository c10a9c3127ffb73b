#pragma once

#include "providers/VerificationFormProvider.h"

#include <QTimer>
#include <QWidget>

class AuthLink;
class AuthProvider;
class CodeEntry;
class CustomFilledButton;
class QLabel;

// The page that asks for the six-digit code mailed to the address being confirmed. A new code
// can be asked for once a countdown of 90 seconds has run out; at most one countdown runs at a
// time, and it stops with the page.
class VerificationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 90;

    // `correoPersonal` is the address the code went to, handed over with the navigation.
    VerificationView(AuthProvider& auth, const QString& correoPersonal, QWidget* parent = nullptr);

    // The length of one countdown tick; one second unless a test shortens it. Applies to pages
    // made afterwards.
    static void setTickInterval(int milliseconds);
    static int tickInterval();

    void startTimer();
    void verify();
    // The resend link's action: does nothing until the countdown has run out.
    void resendCode();

    int secondsLeft() const { return m_secondsLeft; }
    bool isCountingDown() const { return m_countdown.isActive(); }
    QString correoPersonal() const { return m_correoPersonal; }

    VerificationFormProvider& form() { return *m_form; }
    CodeEntry* codeEntry() const { return m_code; }
    CustomFilledButton* verifyButton() const { return m_verify; }
    AuthLink* resendLink() const { return m_resend; }
    QLabel* addressLine() const { return m_addressLine; }

Q_SIGNALS:
    // The countdown moved (or started again); the link already shows the new state.
    void countdownChanged(int secondsLeft);

private:
    void tick();
    void refreshResendLink();

    AuthProvider& m_auth;
    QString m_correoPersonal;
    VerificationFormProvider* m_form;
    int m_secondsLeft = countdownSeconds;
    QTimer m_countdown;
    QLabel* m_addressLine;
    CodeEntry* m_code;
    CustomFilledButton* m_verify;
    AuthLink* m_resend;
};
