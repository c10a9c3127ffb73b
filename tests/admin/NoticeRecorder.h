#pragma once

#include "platform/interfaces/NoticeSink.h"
#include "services/NotificationsService.h"

#include <QList>
#include <QPair>
#include <QString>

// Takes the place of the window's notice area for the life of a test and keeps what was shown.
class NoticeRecorder : public NoticeSink {
public:
    NoticeRecorder() { NotificationsService::setMessengerKey(this); }
    ~NoticeRecorder() override { NotificationsService::setMessengerKey(nullptr); }

    void showNotice(NoticeKind kind, const QString& text) override { notices << qMakePair(kind, text); }

    QStringList errors() const { return texts(NoticeKind::Error); }
    QStringList successes() const { return texts(NoticeKind::Success); }
    void clear() { notices.clear(); }

    QList<QPair<NoticeKind, QString>> notices;

private:
    QStringList texts(NoticeKind kind) const
    {
        QStringList result;
        for (const auto& notice : notices) {
            if (notice.first == kind)
                result << notice.second;
        }
        return result;
    }
};
