#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Tells a widget when the width of the window it sits in changes, so it can follow the width
// breakpoints. Follows the widget when it is moved into another window (reparenting), which is
// common here: layouts are swapped around pages at run time.
class WindowWidthWatcher : public QObject {
    Q_OBJECT
public:
    explicit WindowWidthWatcher(QWidget* owner);

    // The current width of the owner's top-level window (its own width when it is top-level).
    int windowWidth() const;

Q_SIGNALS:
    void windowWidthChanged(int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void check();

    QWidget* m_owner;
    QPointer<QWidget> m_window;
    int m_lastWidth = -1;
};
