#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QToolButton;
class TerminalSearch;

// The small bar that searches a terminal: the text to find, the count ("3 de 12", "Sin
// resultados"), previous and next, whether case matters, and close. Enter goes to the next match,
// Shift+Enter to the previous one, Esc closes. Every key pressed in the bar stays in it: none
// may fall through to the terminal behind, which would send it to the host.
class TerminalSearchBar : public QFrame {
    Q_OBJECT

public:
    explicit TerminalSearchBar(TerminalSearch* search, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* caseButton() const { return m_case; }
    QToolButton* closeButton() const { return m_close; }

    // Puts the keyboard focus in the field with its text selected, ready for a new search.
    void focusField();

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateCount();

    QPointer<TerminalSearch> m_search;
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_case = nullptr;
    QToolButton* m_close = nullptr;
};
