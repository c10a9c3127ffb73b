/*
 * Keeps a stack of pages as child widgets and switches between them, at once or with an opacity
 * fade. Each change of the stack first ends a running fade, then updates the entries, then shows
 * or fades the pages, and finally announces the new top. So at most one fade runs at a time, and
 * its clean-up, held in m_animationDone, has run before the next change starts. Pages that leave
 * the stack stay children until their deferred deletion.
 */
#include "platform/navigator/PageNavigator.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <utility>

PageNavigator::PageNavigator(QWidget* parent) : QWidget(parent) {}

PageNavigator::~PageNavigator()
{
    // The pages and a running animation are children and go with us; a pending completion
    // must not run against half-destroyed pages.
    m_animationDone = {};
    if (m_animation)
        m_animation->disconnect(this);
}

void PageNavigator::setRouteResolver(RouteResolver resolver)
{
    m_resolver = std::move(resolver);
}

void PageNavigator::setInitialRoute(const QString& path, const QVariantMap& arguments)
{
    finishTransitions();
    // The old entries are set aside, so the stack is empty while the resolver runs, and the old
    // pages are discarded only once the new one exists.
    const QList<Entry> old = std::exchange(m_entries, {});
    m_entries.append(resolve(path, arguments));
    for (const Entry& entry : old)
        discard(entry.page);
    showOnly(currentPage());
    announceTop();
}

void PageNavigator::push(const QString& route, const QVariantMap& arguments)
{
    finishTransitions();
    QWidget* covered = currentPage();
    m_entries.append(resolve(route, arguments));
    enter(m_entries.last(), covered, false);
    announceTop();
}

void PageNavigator::replace(const QString& route, const QVariantMap& arguments)
{
    finishTransitions();
    if (m_entries.isEmpty()) {
        push(route, arguments);
        return;
    }
    // The new page is built before the old one goes, and the old one leaves the stack for good:
    // popping afterwards lands on the page that was below it.
    Entry entry = resolve(route, arguments);
    // The old page is out of the stack before enter() runs, so showOnly() will not find it;
    // enter() gets it separately and discards it, after the fade if there is one.
    const Entry replaced = m_entries.takeLast();
    m_entries.append(entry);
    enter(entry, replaced.page, true);
    announceTop();
}

void PageNavigator::pop()
{
    finishTransitions();
    // Also covers an empty stack, so currentPage() below has an entry to return.
    if (m_entries.size() <= 1)
        return;
    const Entry removed = m_entries.takeLast();
    QWidget* below = currentPage();
    below->setGeometry(rect());
    below->show();
    // The transition the page came in with also decides how it goes. It is no longer in the stack
    // but is raised above the page below, which shows through as it fades.
    if (removed.transition == RouteTransition::Fade && removed.page) {
        removed.page->raise();
        QPointer<QWidget> leaving = removed.page;
        fade(removed.page, 1.0, 0.0, [this, leaving] { discard(leaving); });
    } else {
        discard(removed.page);
    }
    announceTop();
}

void PageNavigator::leave(const QString& route, const QObject* from)
{
    const QWidget* top = currentPage();
    const auto* widget = qobject_cast<const QWidget*>(from);
    // From a button on the top page this replaces that page; from a widget on a covered page, or
    // with a null or non-widget `from`, it pushes, so the page the user is looking at is not
    // removed.
    if (top && widget && (widget == top || top->isAncestorOf(widget))) {
        replace(route, {});
    } else {
        push(route, {});
    }
}

QStringList PageNavigator::paths() const
{
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.path);
    return list;
}

QString PageNavigator::currentPath() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().path;
}

QWidget* PageNavigator::currentPage() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

QWidget* PageNavigator::pageAt(int index) const
{
    // Index 0 is the bottom of the stack. An index out of range gives nullptr, as does a page that
    // was deleted elsewhere, since QPointer clears itself.
    return index >= 0 && index < m_entries.size() ? m_entries[index].page.data() : nullptr;
}

QVariantMap PageNavigator::argumentsAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].arguments : QVariantMap();
}

RouteTransition PageNavigator::transitionAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].transition : RouteTransition::None;
}

bool PageNavigator::isAnimating() const
{
    return !m_animation.isNull();
}

void PageNavigator::finishTransitions()
{
    if (!m_animation)
        return;
    // Runs both when a fade ends by itself and when it is cut short. m_animation is cleared and
    // the finished signal disconnected first, so that the jump to the end below cannot enter this
    // method again. The link from the animation to the opacity effect stays, so the effect still
    // receives its final value.
    QVariantAnimation* animation = m_animation;
    m_animation = nullptr;
    animation->disconnect(this);
    animation->setCurrentTime(animation->duration());
    animation->stop();
    animation->deleteLater();
    // The callback is moved out before it runs, so it runs once and the member is already empty if
    // the callback starts something new.
    if (auto done = std::exchange(m_animationDone, {}))
        done();
}

QSize PageNavigator::sizeHint() const
{
    QWidget* page = currentPage();
    return page ? page->sizeHint() : QWidget::sizeHint();
}

QSize PageNavigator::minimumSizeHint() const
{
    QWidget* page = currentPage();
    return page ? page->minimumSizeHint() : QWidget::minimumSizeHint();
}

void PageNavigator::resizeEvent(QResizeEvent* event)
{
    // Pages fading out have already left the stack but still need to cover the area.
    const QRect area(QPoint(0, 0), event->size());
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setGeometry(area);
    QWidget::resizeEvent(event);
}

PageNavigator::Entry PageNavigator::resolve(const QString& path, const QVariantMap& arguments)
{
    RouteResult result;
    // Without a resolver the result keeps its null page, for which adopt() supplies an empty
    // widget, so the stack still gains an entry.
    if (m_resolver)
        result = m_resolver(path, arguments);
    else
        qWarning("No route table is installed; %s shows an empty page", qPrintable(path));
    Entry entry;
    entry.path = path;
    entry.arguments = arguments;
    entry.page = adopt(result.page);
    entry.transition = result.transition;
    return entry;
}

QWidget* PageNavigator::adopt(QWidget* page)
{
    if (!page)
        page = new QWidget; // a route that answers nothing shows an empty page
    // Reparenting makes the navigator the owner. The page stays hidden until enter() or showOnly()
    // shows it, so it does not appear before its transition.
    page->setParent(this);
    page->setGeometry(rect());
    page->hide();
    return page;
}

void PageNavigator::discard(QWidget* page)
{
    if (!page)
        return;
    page->hide();
    // Deferred: the page may be the one whose slot asked to leave it.
    page->deleteLater();
}

void PageNavigator::enter(const Entry& entry, QWidget* covered, bool removeCovered)
{
    QWidget* page = entry.page;
    page->setGeometry(rect());
    if (entry.transition == RouteTransition::Fade) {
        if (covered)
            covered->show();
        page->show();
        page->raise();
        // The callback runs later, when the covered page may be gone; QPointer then gives null,
        // which both branches accept.
        QPointer<QWidget> under = covered;
        fade(page, 0.0, 1.0, [this, under, removeCovered] {
            if (removeCovered)
                discard(under);
            else if (under)
                under->hide();
        });
    } else {
        // showOnly() hides just the pages still in the stack, so a replaced page has to be hidden
        // by discard().
        showOnly(page);
        if (removeCovered)
            discard(covered);
    }
}

void PageNavigator::fade(QWidget* page, qreal from, qreal to, std::function<void()> done)
{
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(from);
    page->setGraphicsEffect(effect);

    auto* animation = new QVariantAnimation(this);
    animation->setDuration(fadeDurationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The effect is the connection's context object, so the connection ends with it and the lambda
    // cannot use a deleted effect.
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, &PageNavigator::finishTransitions);

    QPointer<QWidget> target = page;
    // The page is tracked through a QPointer, as it may be deleted during the fade. Setting a null
    // effect also deletes the old one, which the page owns. Only then does the caller's step run,
    // which hides or discards a page.
    m_animationDone = [target, done = std::move(done)] {
        // The effect costs an offscreen pass per paint; drop it once the page is fully shown.
        if (target)
            target->setGraphicsEffect(nullptr);
        done();
    };
    m_animation = animation;
    animation->start();
}

void PageNavigator::showOnly(QWidget* page)
{
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.page && entry.page != page)
            entry.page->hide();
    }
    if (page) {
        page->setGeometry(rect());
        page->show();
    }
}

void PageNavigator::announceTop()
{
    // The size hints come from the top page, so a surrounding layout has to ask for them again.
    // With a fade, the signal goes out while it is still running.
    updateGeometry();
    Q_EMIT currentPageChanged(currentPage());
}
