#pragma once

#include <QString>

enum class NoticeKind { Success, Error };

// Where notices end up: the notice area of the window, or a recording sink in tests.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    virtual void showNotice(NoticeKind kind, const QString& text) = 0;
};
