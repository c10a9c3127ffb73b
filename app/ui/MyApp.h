#pragma once

#include "platform/navigator/RouteResult.h"
#include "ui/dialogs/LeaveQuestion.h"
#include "ui/layouts/dashboard/FrameKey.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class AppState;
class NoticeArea;
class PageNavigator;

// The application window ("Admin dashboard"). It holds the one page navigator and the notice
// area, installs both as the process-wide navigation and notice handles, and opens route "/".
//
// Every page is shown inside a layout around the navigator. The layout is swapped with
// wrapNavigator(): the navigator (and with it the route stack and the live pages) is moved into
// the new layout, never rebuilt, and the shared state in AppState is untouched. Which layout to
// use is decided in chooseLayout().
class MyApp : public QMainWindow {
    Q_OBJECT
public:
    // Builds a layout around the navigator and returns it. The builder places the navigator in
    // the layout (it becomes the layout's page); a layout that shows no page (a splash) leaves
    // it alone and the navigator waits, hidden, with its pages intact.
    using LayoutBuilder = std::function<QWidget*(PageNavigator* navigator)>;

    explicit MyApp(AppState& state, QWidget* parent = nullptr);
    ~MyApp() override;

    AppState& state() const { return m_state; }
    PageNavigator* navigator() const { return m_navigator; }
    NoticeArea* noticeArea() const { return m_notices; }
    // The layout around the navigator right now.
    QWidget* currentLayout() const { return m_layout; }

    void wrapNavigator(const LayoutBuilder& build);
    // The handle of the dashboard frame, for its side menu.
    FrameKey& frameKey() { return m_frameKey; }

    static QString windowTitleText() { return QStringLiteral("Admin dashboard"); }
    static QString initialRoute() { return QStringLiteral("/"); }
    // Closing while file transfers or terminal sessions run asks first; on "Salir" the transfers
    // are cancelled and their partial files removed before the window closes, waiting at most
    // this long.
    static constexpr int quitCleanupTimeoutMs = 5000;
    // The window's size and position (QWidget::saveGeometry) are kept under this key in
    // windowSettingsPath(), an INI file next to the preferences (needs the store open).
    static constexpr const char* kGeometryKey = "windowGeometry";
    static QString windowSettingsPath();
    static QSize defaultSize() { return {1280, 800}; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Watches the first splash for its first frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Size and position of the last run, when the store has them and they still fit a screen;
    // otherwise the default size, centred on the primary screen and never larger than it.
    void restoreWindowGeometry();
    void saveWindowGeometry();
    // One line on the "sshdesk.window" log (off by default) naming the page on screen.
    void logShownPage();
    void askBeforeQuitting(const LeaveQuestion::Cut& cut);
    void quitAfterCancellingTransfers();

    // Picks the layout for the current state of the application and wraps the navigator in it.
    void chooseLayout();
    // The route table the navigator asks for pages.
    RouteResolver routes();

    AppState& m_state;
    QWidget* m_root;
    QWidget* m_parking;
    PageNavigator* m_navigator;
    NoticeArea* m_notices;
    QPointer<QWidget> m_layout;
    FrameKey m_frameKey;
    QPointer<QWidget> m_quitQuestion;
    bool m_quitting = false;
    bool m_mayClose = false;
    bool m_firstFrameDrawn = false;
};
