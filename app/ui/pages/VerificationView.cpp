#include "ui/pages/VerificationView.h"

#include "providers/AuthProvider.h"
#include "ui/pages/AuthPageStyle.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/AuthLink.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/inputs/CodeEntry.h"
#include "ui/widgets/inputs/FirstFieldFocus.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
int g_tickMs = 1000;
} // namespace

void VerificationView::setTickInterval(int milliseconds)
{
    g_tickMs = qMax(1, milliseconds);
}

int VerificationView::tickInterval()
{
    return g_tickMs;
}

VerificationView::VerificationView(AuthProvider& auth, const QString& correoPersonal, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_correoPersonal(correoPersonal), m_form(new VerificationFormProvider(this))
{
    setObjectName(QStringLiteral("VerificationView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(AuthPageStyle::title(QStringLiteral("Verificación"), this));

    m_addressLine = AuthPageStyle::text(
        QStringLiteral("Ingrese el código de verificación enviado a su correo: ") + correoPersonal, this);
    m_addressLine->setObjectName(QStringLiteral("addressLine"));
    column->addWidget(m_addressLine);

    m_code = new CodeEntry(this);
    m_form->formKey().addField([entry = m_code] { return entry->validate(); });
    connect(m_code, &CodeEntry::codeChanged, m_form, &VerificationFormProvider::setCode);
    connect(m_code, &CodeEntry::submitted, this, &VerificationView::verify);
    FirstFieldFocus::install(this, m_code);
    column->addWidget(m_code, 0, Qt::AlignHCenter);

    m_verify = new CustomFilledButton(QStringLiteral("Verificar"), FaGlyph::userLock, this);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_verify->setOnPressed([this] { verify(); });
    column->addWidget(m_verify);

    m_resend = new AuthLink(QString(), [this] { resendCode(); });
    m_resend->setObjectName(QStringLiteral("resendLink"));
    column->addLayout(AuthPageStyle::linkLine(QStringLiteral("¿No recibiste el código?"), m_resend, this));
    column->addStretch(1);

    // The countdown is a child of the page: it cannot outlive it.
    m_countdown.setInterval(g_tickMs);
    connect(&m_countdown, &QTimer::timeout, this, &VerificationView::tick);
    startTimer();
}

void VerificationView::startTimer()
{
    m_countdown.setInterval(g_tickMs);
    m_countdown.start();
    refreshResendLink();
}

void VerificationView::tick()
{
    if (m_secondsLeft > 0)
        --m_secondsLeft;
    if (m_secondsLeft == 0)
        m_countdown.stop();
    refreshResendLink();
}

void VerificationView::verify()
{
    if (!m_form->validateForm())
        return;
    m_auth.verification(m_form->code());
}

void VerificationView::resendCode()
{
    if (m_secondsLeft > 0)
        return;
    m_auth.resend(m_correoPersonal);
    m_secondsLeft = countdownSeconds;
    startTimer();
}

void VerificationView::refreshResendLink()
{
    if (m_secondsLeft > 0) {
        m_resend->setText(QString::number(m_secondsLeft) + QStringLiteral(" segundos"));
        m_resend->setActive(false);
    } else {
        m_resend->setText(QStringLiteral("Reenviar"));
        m_resend->setActive(true);
    }
    m_resend->adjustSize();
    Q_EMIT countdownChanged(m_secondsLeft);
}
