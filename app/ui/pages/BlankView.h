#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPropertyAnimation;

// A page that looks like a terminal but connects to nothing: the user types after a fixed prompt
// and a few commands get fixed answers. Everything it shows lives and dies with the page.
class BlankView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int scrollMs = 200;
    // Share of the window's height that the output takes.
    static constexpr qreal outputHeightShare = 0.7;

    explicit BlankView(QWidget* parent = nullptr);

    static QString prompt() { return QStringLiteral("usuario@servidor:~$ "); }
    static QString lsAnswer();
    static QString lsEscritorioAnswer() { return QStringLiteral("leeme.txt  script.js"); }

    QStringList outputLines() const { return m_lines; }
    QListWidget* output() const { return m_output; }
    QLineEdit* commandField() const { return m_field; }
    QLabel* promptLabel() const { return m_prompt; }

    // Echoes the command after the prompt and answers it.
    void _processCommand(const QString& command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void submit();
    void redraw();
    void scrollToEnd();
    void followWindowHeight();

    QStringList m_lines;
    QListWidget* m_output;
    QLineEdit* m_field;
    QLabel* m_prompt;
    QPropertyAnimation* m_scroll;
    QPointer<QWidget> m_watchedWindow;
};
