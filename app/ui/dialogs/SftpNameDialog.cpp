/*
 * Asks for a name and hands it to the caller's submit function, which decides whether the dialog
 * may close. A refusal keeps it open with the typed text intact, updates the field's error and, if
 * a notice was set, shows that for four seconds. The field's error is worked out again on every
 * edit.
 */
#include "ui/dialogs/SftpNameDialog.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/TextStyle.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The submit function must be callable, as it is invoked without a check.
SftpNameDialog::SftpNameDialog(const Texts& texts, std::function<bool(const QString&)> submit, QWidget* parent)
    : RoundedDialog(texts.title, Fonts::poppins(20, QFont::Medium), AppColors::titleText(), parent),
      m_field(new CustomInputField(CustomInputs::loginInputDecoration(texts.hint, texts.icon, texts.label), this)),
      m_submit(std::move(submit))
{
    m_field->lineEdit()->setFont(Fonts::poppins(16));
    m_field->setMinimumWidth(300);
    contentLayout()->addWidget(m_field);
    connect(addAction(QStringLiteral("Cancelar"), AppColors::cancelAction()), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addAction(QStringLiteral("Crear"), AppColors::confirmAction()), &QPushButton::clicked, this,
            &SftpNameDialog::submit);
    connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, &SftpNameDialog::submit);
    connect(m_field->lineEdit(), &QLineEdit::textChanged, this, &SftpNameDialog::refreshError);
    m_field->lineEdit()->setFocus();
}

// The condition is kept and asked again at each refresh, so it may change while the dialog is
// open; whatever it captures must live as long as the dialog.
void SftpNameDialog::setEmptyError(std::function<bool()> active, const QString& message)
{
    m_errorActive = std::move(active);
    m_errorMessage = message;
    refreshError();
}

void SftpNameDialog::setRefusalNotice(const QString& text)
{
    // The label and its timer are built once, hidden, directly below the field; later calls only
    // replace the text.
    if (!m_refusal) {
        m_refusal = new QLabel(this);
        m_refusal->setObjectName(QStringLiteral("nameRefusal"));
        m_refusal->setTextFormat(Qt::PlainText);
        m_refusal->setWordWrap(true);
        TextStyle{Fonts::poppins(14), AppColors::errorText()}.applyTo(m_refusal);
        m_refusal->hide();
        contentLayout()->insertWidget(contentLayout()->indexOf(m_field) + 1, m_refusal);
        m_refusalTimer = new QTimer(this);
        m_refusalTimer->setSingleShot(true);
        m_refusalTimer->setInterval(4000);
        connect(m_refusalTimer, &QTimer::timeout, m_refusal, &QWidget::hide);
    }
    m_refusal->setText(text);
}

void SftpNameDialog::submit()
{
    // The text is passed exactly as typed, without trimming, and true means accepted.
    if (m_submit(m_field->lineEdit()->text())) {
        accept();
        return;
    }
    refreshError();
    if (m_refusal) {
        m_refusal->show();
        // Starting a running timer restarts it, so a second refusal after 3 seconds keeps the
        // notice up for another full 4.
        m_refusalTimer->start();
    }
}

void SftpNameDialog::refreshError()
{
    // All three must hold: a condition was set, it is true now, and the field is empty. Typing one
    // character therefore clears the error.
    const bool show = m_errorActive && m_errorActive() && m_field->lineEdit()->text().isEmpty();
    m_field->setErrorText(show ? m_errorMessage : QString());
}
