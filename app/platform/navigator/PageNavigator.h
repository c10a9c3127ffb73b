#pragma once

#include "platform/interfaces/Navigator.h"
#include "platform/navigator/RouteResult.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The application's page stack. Every route opened through NavigationService becomes one entry
// (path, arguments, page widget, transition); only the top page is shown, except while a fade
// runs, when the page below shows through.
//
// Pages come from the route resolver that the route table installs (`setRouteResolver`). The
// navigator owns them: a page removed by pop or replace is hidden at once and deleted from the
// event loop, so a page may safely trigger its own removal from one of its own slots.
//
// The navigator is an ordinary widget: the root moves it between layouts (sign-in frame,
// dashboard frame, nothing while the splash shows) without touching the stack or the pages.
class PageNavigator : public QWidget, public Navigator {
    Q_OBJECT
public:
    static constexpr int fadeDurationMs = 250;

    explicit PageNavigator(QWidget* parent = nullptr);
    ~PageNavigator() override;

    void setRouteResolver(RouteResolver resolver);

    // Empties the stack and shows `path` as its only page, without a transition (the first page
    // of the window does not animate in).
    void setInitialRoute(const QString& path, const QVariantMap& arguments = {});

    void push(const QString& route, const QVariantMap& arguments) override;
    void replace(const QString& route, const QVariantMap& arguments) override;
    // Does nothing on the last page: the window never shows an empty stack.
    void pop() override;
    void leave(const QString& route, const QObject* from) override;

    int depth() const { return int(m_entries.size()); }
    // Paths from the bottom of the stack to the top.
    QStringList paths() const;
    QString currentPath() const;
    QWidget* currentPage() const;
    QWidget* pageAt(int index) const;
    QVariantMap argumentsAt(int index) const;
    RouteTransition transitionAt(int index) const;
    // True while a page fades in or out.
    bool isAnimating() const;
    // Ends a running fade at once, in its final state.
    void finishTransitions();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The top of the stack changed (first route, push, replace, pop); `page` is the new top page.
    void currentPageChanged(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QString path;
        QVariantMap arguments;
        QPointer<QWidget> page;
        RouteTransition transition = RouteTransition::None;
    };

    Entry resolve(const QString& path, const QVariantMap& arguments);
    QWidget* adopt(QWidget* page);
    void discard(QWidget* page);
    void enter(const Entry& entry, QWidget* covered, bool removeCovered);
    void fade(QWidget* page, qreal from, qreal to, std::function<void()> done);
    void showOnly(QWidget* page);
    void announceTop();

    RouteResolver m_resolver;
    QList<Entry> m_entries;
    QPointer<QVariantAnimation> m_animation;
    std::function<void()> m_animationDone;
};
