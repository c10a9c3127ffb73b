#pragma once

#include "ui/dialogs/RoundedDialog.h"

#include <functional>

class CustomInputField;
class QLabel;
class QTimer;

// Asks for the name of a new remote folder or file. "Crear" and Enter hand the text to `submit`,
// which says whether the dialog may close (an empty name keeps it open).
class SftpNameDialog : public RoundedDialog {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString hint;
        QString label;
        char32_t icon;
    };

    SftpNameDialog(const Texts& texts, std::function<bool(const QString&)> submit, QWidget* parent);

    CustomInputField* field() const { return m_field; }
    // While set, an empty field shows `message` beneath it.
    void setEmptyError(std::function<bool()> active, const QString& message);
    // A name refused on submit shows `text` beside the field for a few seconds, as plain red
    // text (not as a notice of the window).
    void setRefusalNotice(const QString& text);
    void submit();

private:
    void refreshError();

    CustomInputField* m_field;
    std::function<bool(const QString&)> m_submit;
    std::function<bool()> m_errorActive;
    QString m_errorMessage;
    QLabel* m_refusal = nullptr;
    QTimer* m_refusalTimer = nullptr;
};
