#pragma once

#include <QWidget>

class CodeBoxes;
class QLabel;

// The verification code field: the six boxes and the message below them. It checks itself when
// the sixth digit arrives and then lets go of the keyboard focus, handing it on to what follows
// (the page's "Verificar", which Enter presses); otherwise its message changes only when the
// form validates it. Enter in the boxes asks for the code to be sent.
class CodeEntry : public QWidget {
    Q_OBJECT
public:
    explicit CodeEntry(QWidget* parent = nullptr);

    CodeBoxes* boxes() const { return m_boxes; }
    QString code() const;
    // Runs the rule, shows or clears the message, says whether the code is complete.
    bool validate();
    QString errorText() const;

Q_SIGNALS:
    void codeChanged(const QString& code);
    // Enter was pressed in the boxes.
    void submitted();

private:
    CodeBoxes* m_boxes;
    QLabel* m_message;
};
