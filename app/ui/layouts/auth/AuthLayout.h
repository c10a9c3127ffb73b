#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class WindowWidthWatcher;

// The frame around the sign-in, registration and verification pages. Its body follows the
// window width: the narrow body up to 700 px (700 itself is narrow), the card above that, the
// wide card above 1300 px. The page is moved between bodies, never rebuilt.
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    enum class Body { mobile, desktop, desktopWide };

    explicit AuthLayout(QWidget* page, QWidget* parent = nullptr);

    static Body bodyFor(int windowWidth);
    Body body() const { return m_body; }
    QWidget* bodyWidget() const;
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void follow(int windowWidth);

    QPointer<QWidget> m_page;
    QScrollArea* m_scroll;
    WindowWidthWatcher* m_watcher;
    Body m_body = Body::mobile;
    bool m_built = false;
};
