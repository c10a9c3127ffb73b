#pragma once

#include "HttpAnswer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest;

// What a route answers on success: a status and a JSON body, either as a document or, on routes
// that write their answer with JsonWriter, as the finished text (then `body` is not used).
struct Reply {
    int status = 200;
    nlohmann::ordered_json body;
    std::string text;
    // Extra answer headers, beyond the ones every answer has.
    std::vector<std::pair<std::string, std::string>> headers;
};

// The routes: a method and a path pattern (a regular expression over the whole path, whose
// groups the route reads from request.matches) each. Every handler runs inside one guard that
// turns an ApiError or a service's refusal into its status with {"msg"}, and anything unexpected into a 500 whose
// details stay in the log. A path no route takes is a 404.
class ApiRouter {
public:
    using Route = std::function<Reply(const HttpRequest&)>;

    void get(const std::string& pattern, Route route);
    void post(const std::string& pattern, Route route);
    void put(const std::string& pattern, Route route);
    void remove(const std::string& pattern, Route route);

    // Fills request.matches for the route that takes the request and runs it.
    HttpAnswer dispatch(HttpRequest& request) const;

    // Invalid UTF-8 cannot come out of here: it is replaced rather than thrown at send time.
    static std::string serialise(const nlohmann::ordered_json& body);

private:
    struct Entry {
        std::string method;
        std::regex pattern;
        Route route;
    };
    void add(std::string method, const std::string& pattern, Route route);

    std::vector<Entry> m_routes;
};

} // namespace server
