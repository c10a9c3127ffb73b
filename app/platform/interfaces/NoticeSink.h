#pragma once

#include <QString>

#include <functional>

enum class NoticeKind { Success, Error };

// A button on a notice ("Reconectar") and what pressing it does; the notice goes with the press.
struct NoticeAction {
    QString label;
    std::function<void()> run;
};

// Where notices end up: the notice area of the window, or a recording sink in tests.
class NoticeSink {
public:
    virtual ~NoticeSink() = default;
    virtual void showNotice(NoticeKind kind, const QString& text) = 0;
    // The notice with a button that does something about it; a sink without buttons shows the
    // text alone.
    virtual void showNoticeWithAction(NoticeKind kind, const QString& text, const NoticeAction& action)
    {
        (void)action;
        showNotice(kind, text);
    }
};
