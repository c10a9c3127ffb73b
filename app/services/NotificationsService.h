#pragma once

#include <QString>

class NoticeSink;
struct NoticeAction;

// Tells the user what happened through floating notices, from pages and state objects alike.
// The root installs the window's notice area once (`setMessengerKey`); tests install a recorder.
class NotificationsService {
public:
    static void setMessengerKey(NoticeSink* sink);
    static NoticeSink* messengerKey();

    static void showSnackbar(const QString& text);
    static void showSnackbarError(const QString& text);
    // An error notice with a button that offers the way out ("Reconectar").
    static void showSnackbarErrorWithAction(const QString& text, const NoticeAction& action);
};
