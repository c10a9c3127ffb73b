#include "router/Router.h"

#include <QUrl>

namespace {

QStringList segmentsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Fills `params` and returns true when every segment of the path fits the pattern.
bool fits(const QStringList& pattern, const QStringList& path, RouteParams& params)
{
    if (pattern.size() != path.size())
        return false;
    RouteParams found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString& expected = pattern.at(i);
        if (expected.startsWith(QLatin1Char(':'))) {
            found[expected.mid(1)].append(QUrl::fromPercentEncoding(path.at(i).toUtf8()));
        } else if (expected != path.at(i)) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

} // namespace

void Router::define(const QString& pattern, RouteHandler handler, TransitionType transition)
{
    m_routes.push_back({pattern, std::move(handler), transition});
}

void Router::setNotFoundHandler(RouteHandler handler, TransitionType transition)
{
    m_notFound = {QString(), std::move(handler), transition};
}

void Router::clear()
{
    m_routes.clear();
    m_notFound = {};
}

Router::Match Router::match(const QString& path) const
{
    // A query ("?...") is no part of the path: it neither stops a route from matching nor gives
    // parameters. The only parameters are the pattern's own ":name" segments.
    const qsizetype queryStart = path.indexOf(QLatin1Char('?'));
    const QStringList segments = segmentsOf(queryStart < 0 ? path : path.left(queryStart));
    for (const Route& route : m_routes) {
        RouteParams params;
        if (fits(segmentsOf(route.pattern), segments, params))
            return {route, params, true};
    }
    return {m_notFound, {}, false};
}

QStringList Router::patterns() const
{
    QStringList out;
    for (const Route& route : m_routes)
        out << route.pattern;
    return out;
}
