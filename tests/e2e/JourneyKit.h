#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <source_location>

class CustomInputField;
class HostCard;
class QLabel;
class TerminalView;

// What a journey does with the window: find widgets the way a user sees them (visible, by object
// name or by the text they show), click and type with QTest events, and wait for things to
// appear. Helpers report a missing widget as a test failure at the caller's line and return null
// (or false); a journey stops at the first failed step with JOURNEY_STEP.
namespace Journey {

constexpr int defaultTimeoutMs = 30000;

// Records a failure at `where` (the caller of a helper) with `message`.
void fail(const QString& message, std::source_location where = std::source_location::current());

// Where a widget sits: its class and object name, and those of its ancestors.
QString placeOf(const QWidget* widget);

// Every visible widget of type T that passes `accept`.
template <class T> QList<T*> visibleWidgets(const std::function<bool(T*)>& accept = {})
{
    QList<T*> found;
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget* widget : all) {
        auto* typed = qobject_cast<T*>(widget);
        if (typed && typed->isVisible() && (!accept || accept(typed)))
            found << typed;
    }
    return found;
}

// Waits until exactly one visible widget of type T passes `accept`; null (and a failure) when
// none or several do within the time.
template <class T>
T* waitForOne(const QString& what, const std::function<bool(T*)>& accept, int timeoutMs = defaultTimeoutMs,
              std::source_location where = std::source_location::current())
{
    T* result = nullptr;
    QList<T*> found;
    (void)QTest::qWaitFor(
        [&] {
            found = visibleWidgets<T>(accept);
            if (found.size() == 1)
                result = found.first();
            return result != nullptr;
        },
        timeoutMs);
    if (!result) {
        QStringList places;
        for (const T* widget : found)
            places << placeOf(widget);
        fail(QStringLiteral("%1: %2 visible %3").arg(what).arg(found.size()).arg(places.join(QStringLiteral("; "))),
             where);
    }
    return result;
}

// The visible widget with this object name.
QWidget* waitForNamed(const QString& objectName, int timeoutMs = defaultTimeoutMs,
                      std::source_location where = std::source_location::current());
// The visible button (push button, tool button, menu entry, pill button) showing `text`.
QAbstractButton* waitForButton(const QString& text, QWidget* within = nullptr, int timeoutMs = defaultTimeoutMs,
                               std::source_location where = std::source_location::current());
// The visible label showing exactly `text` (links are labels too).
QLabel* waitForLabel(const QString& text, QWidget* within = nullptr, int timeoutMs = defaultTimeoutMs,
                     std::source_location where = std::source_location::current());
// The visible tool button whose tooltip is `tip` (the icon buttons of the file browser).
QAbstractButton* waitForToolTip(const QString& tip, QWidget* within = nullptr, int timeoutMs = defaultTimeoutMs,
                                std::source_location where = std::source_location::current());
// The visible form field labelled `label`.
CustomInputField* waitForField(const QString& label, QWidget* within = nullptr, int timeoutMs = defaultTimeoutMs,
                               std::source_location where = std::source_location::current());
// The visible host card showing the host name `nombre`.
HostCard* waitForHostCard(const QString& nombre, QWidget* within = nullptr, int timeoutMs = defaultTimeoutMs,
                          std::source_location where = std::source_location::current());
// True once `predicate` holds; a failure naming `what` otherwise.
bool waitUntil(const QString& what, const std::function<bool()>& predicate, int timeoutMs = defaultTimeoutMs,
               std::source_location where = std::source_location::current());
// True while no visible widget has this object name during `ms`, checked all along.
bool neverShown(const QString& objectName, int ms);

// Whether `widget` lies inside `within` (or `within` is null).
bool isInside(const QWidget* widget, const QWidget* within);
// Everything a widget shows in text: its labels, buttons and line edits, one per line.
QString shownText(const QWidget* widget);

// A left click in the middle of `widget` (or at `pos`).
void click(QWidget* widget, QPoint pos = {});
void doubleClick(QWidget* widget, QPoint pos = {});
// Clicks into the field and types `text` into it, key by key.
void typeInto(CustomInputField* field, const QString& text);
void typeInto(QWidget* editor, const QString& text);

// What the terminal shows: every line of its store (scrollback and screen).
QString terminalText(const TerminalView* view);
// The terminal's screen rows only, as shown.
QStringList terminalScreen(const TerminalView* view);
// Clicks into the terminal and types `line` followed by Enter.
void typeLine(TerminalView* view, const QString& line);

// Answers a dialog as a user would, also one shown with exec() from inside a click: every
// 50 ms it looks for a visible top-level widget that `matches` and, when it finds one, runs
// `answer` on it once. Lives until destroyed; `answered()` says whether it ran.
class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    using Matcher = std::function<bool(QWidget*)>;
    using Answer = std::function<void(QWidget*)>;

    DialogAnswerer(Matcher matches, Answer answer);

    bool answered() const { return m_answered; }
    // The text the dialog showed when it was answered.
    QString seenText() const { return m_seenText; }

    static Matcher named(const QString& objectName);

private:
    void look();

    Matcher m_matches;
    Answer m_answer;
    QTimer m_timer;
    bool m_answered = false;
    bool m_answering = false;
    QString m_seenText;
};

// Types `path` into a file dialog's name field and presses Enter (the chooser of a file or of a
// folder, whichever is shown).
void answerFileDialog(QWidget* dialog, const QString& path);
// A DialogAnswerer for the next file or folder chooser.
std::unique_ptr<DialogAnswerer> chooseInNextFileDialog(const QString& path);

} // namespace Journey

// Runs one step of a journey; the journey ends at the first step that failed.
#define JOURNEY_STEP(...)                                                                                              \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
