#pragma once

#include <QObject>

class QWidget;

// For a smoke run of the program (scripts/run.sh --smoke): once the window's first frame has been
// painted, prints `kLine` on standard output and ends the event loop with code 0. Switched on by
// the environment variable `kVariable`, so a normal start knows nothing of it.
class FirstFrameQuit : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVariable = "SSHDESK_QUIT_AFTER_FIRST_FRAME";
    static constexpr const char* kLine = "first frame drawn";

    static bool requested();
    // Watches `window`, which must outlive the event loop; the watcher belongs to it.
    static void install(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstFrameQuit(QWidget& window);

    bool m_seen = false;
};
