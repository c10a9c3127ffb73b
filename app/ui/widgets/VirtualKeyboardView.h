#pragma once

#include <QWidget>

class QPushButton;
class VirtualKeyboard;

// The row of on-screen modifier toggles "Ctrl", "Alt", "Shift". It keeps no state: each button
// shows its flag, pressing it flips the flag, and any announcement of the keyboard redraws the
// row (so a reset after a key press shows at once).
class VirtualKeyboardView : public QWidget {
    Q_OBJECT
public:
    explicit VirtualKeyboardView(VirtualKeyboard& keyboard, QWidget* parent = nullptr);

    QPushButton* ctrlButton() const { return m_ctrl; }
    QPushButton* altButton() const { return m_alt; }
    QPushButton* shiftButton() const { return m_shift; }

private:
    void redraw();

    VirtualKeyboard& m_keyboard;
    QPushButton* m_ctrl;
    QPushButton* m_alt;
    QPushButton* m_shift;
};
