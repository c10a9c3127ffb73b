#pragma once

#include <QWidget>

class CodeBoxes;
class QLabel;

// The verification code field: the six boxes and the message below them. It checks itself when
// the sixth digit arrives and then lets go of the keyboard focus; otherwise its message changes
// only when the form validates it.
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

private:
    CodeBoxes* m_boxes;
    QLabel* m_message;
};
