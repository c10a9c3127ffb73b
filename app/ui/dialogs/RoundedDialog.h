#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A small modal dialog drawn as a white panel with rounded corners (no window frame), centred
// over the window it belongs to: a title, the content, and a row of text actions at the end.
// Shown window-modal and non-blocking with open(). It opens with the keyboard on the field its
// content gave the focus, or else on its first action.
class RoundedDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int radius = 20;

    RoundedDialog(const QString& title, const QFont& titleFont, const QColor& titleColor, QWidget* parent);

    QLabel* titleLabel() const { return m_title; }

protected:
    // Where subclasses put their content, between the title and the actions.
    QVBoxLayout* contentLayout() const { return m_content; }
    // Adds a flat text action at the end of the action row.
    QPushButton* addAction(const QString& text, const QColor& color, bool bold = false);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_title;
    QVBoxLayout* m_content;
    QHBoxLayout* m_actions;
    QPushButton* m_firstAction = nullptr;
};
