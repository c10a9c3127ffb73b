#pragma once

#include "ui/widgets/BoxShadow.h"

#include <QWidget>

// What the editors that open over the whole window share: a dimmed barrier covering the window
// with the editor's panel on it, the panel's soft shadow, and the ways out without saving (a tap
// on the barrier, Escape). The barrier follows the window's size; each editor says where its
// panel stands. Tab and Shift+Tab go round the panel's controls only. It deletes itself once
// closed.
class ModalBarrier : public QWidget {
    Q_OBJECT
public:
    QWidget* panel() const { return m_panel; }
    // Where the panel stands once it has arrived, in the barrier's coordinates.
    virtual QRect panelRect() const = 0;

    // Closes without saving; later calls do nothing.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    ModalBarrier(QWidget* window, const BoxShadow& shadow);

    // Call at the end of the editor's constructor, once the panel is built.
    void setPanel(QWidget* panel);
    // Places the panel after the window changed size; by default at panelRect().
    virtual void placePanel();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    bool takesTabFocus(const QWidget* widget) const;

    QWidget* m_panel = nullptr;
    BoxShadow m_shadow;
    bool m_dismissed = false;
};
