#pragma once

#include "platform/interfaces/NoticeSink.h"
#include "platform/notices/NoticeLook.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One floating notice: a rounded bar with a border, an outlined icon, the text (wrapping) and an
// "OK" action, all in the look's ink. Its fill and icon tell success from failure.
class NoticeBar : public QWidget {
    Q_OBJECT
public:
    NoticeBar(NoticeKind kind, const QString& text, const NoticeLook& look, QWidget* parent = nullptr);

    NoticeKind kind() const { return m_kind; }
    QString text() const;
    QPushButton* okButton() const { return m_ok; }
    // Adds a button before "OK" with the given label; pressing it emits actionPressed().
    void addAction(const QString& label);
    QPushButton* actionButton() const { return m_action; }

    // Fill colour of the bar, translucent (90 % opacity).
    static QColor background(NoticeKind kind, const NoticeLook& look);
    // The 24 px outlined icon: a check mark or an exclamation mark in a circle.
    static QPixmap icon(NoticeKind kind, const QColor& ink, qreal devicePixelRatio = 1.0);

    static constexpr int cornerRadius = 12;
    static constexpr int borderWidth = 2;
    static constexpr int iconSize = 24;
    static constexpr int iconGap = 10;

Q_SIGNALS:
    // The user pressed "OK".
    void dismissed();
    // The user pressed the button added with addAction().
    void actionPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NoticeKind m_kind;
    NoticeLook m_look;
    QLabel* m_text;
    QPushButton* m_ok;
    QPushButton* m_action = nullptr;
};
