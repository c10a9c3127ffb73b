#include "router/Router.h"

#include <QUrl>
#include <QUrlQuery>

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
    // Path segments come before query items of the same name: they are what the route is about.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        params[it.key()] = it.value() + params.value(it.key());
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
    const qsizetype queryStart = path.indexOf(QLatin1Char('?'));
    const QString pathPart = queryStart < 0 ? path : path.left(queryStart);
    RouteParams queryParams;
    if (queryStart >= 0) {
        const QUrlQuery query(path.mid(queryStart + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            queryParams[key].append(value);
    }

    const QStringList segments = segmentsOf(pathPart);
    for (const Route& route : m_routes) {
        RouteParams params = queryParams;
        if (fits(segmentsOf(route.pattern), segments, params))
            return {route, params, true};
    }
    return {m_notFound, queryParams, false};
}

QStringList Router::patterns() const
{
    QStringList out;
    for (const Route& route : m_routes)
        out << route.pattern;
    return out;
}
