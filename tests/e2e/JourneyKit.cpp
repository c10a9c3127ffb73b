/*
 * Finds, waits for, reads and drives Qt widgets on behalf of end-to-end tests. The waitFor lookups
 * hand waitForOne a condition, which it polls over the visible widgets until exactly one passes;
 * the widget then goes to click, doubleClick or typeInto, which send QTest events. A lookup that
 * times out records a failure at the caller's source location and returns null, so the result must
 * be tested before use. Dialogs that block inside a click are served by a DialogAnswerer, whose
 * timer still fires in the dialog's own event loop; it has to exist before that click.
 */
#include "JourneyKit.h"

#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocumentFragment>

namespace Journey {

// qFail records the failure and comes back, so the calling helper still has to return on its own;
// the test function itself ends where JOURNEY_STEP sees the recorded failure.
void fail(const QString& message, std::source_location where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

// Walks from the widget up to its window. Unnamed widgets whose class starts with Q are left out
// as mere layout, so a QLabel named "hostName" in an unnamed QWidget in an unnamed HostCard gives
// "QLabel#hostName < HostCard".
QString placeOf(const QWidget* widget)
{
    QStringList chain;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (!name.isEmpty() || !cls.startsWith(u'Q'))
            chain << (name.isEmpty() ? cls : cls + u'#' + name);
    }
    return chain.join(QStringLiteral(" < "));
}

// isAncestorOf stops at window borders: a dialog whose parent is `within` is a window of its own,
// and its widgets do not count as inside.
bool isInside(const QWidget* widget, const QWidget* within)
{
    return !within || widget == within || within->isAncestorOf(widget);
}

QWidget* waitForNamed(const QString& objectName, int timeoutMs, std::source_location where)
{
    return waitForOne<QWidget>(
        QStringLiteral("widget named \"%1\"").arg(objectName),
        [&](QWidget* widget) { return widget->objectName() == objectName; }, timeoutMs, where);
}

QAbstractButton* waitForButton(const QString& text, QWidget* within, int timeoutMs, std::source_location where)
{
    // The wait runs the event loop, in which the container may be deleted; a plain pointer
    // captured by the condition would then dangle. The other lookups with a scope do the same.
    const QPointer<QWidget> scope(within);
    return waitForOne<QAbstractButton>(
        QStringLiteral("button \"%1\"").arg(text),
        [&](QAbstractButton* button) { return button->text() == text && isInside(button, scope); }, timeoutMs, where);
}

QLabel* waitForLabel(const QString& text, QWidget* within, int timeoutMs, std::source_location where)
{
    const QPointer<QWidget> scope(within);
    return waitForOne<QLabel>(
        QStringLiteral("label \"%1\"").arg(text),
        [&](QLabel* label) { return label->text() == text && isInside(label, scope); }, timeoutMs, where);
}

QAbstractButton* waitForToolTip(const QString& tip, QWidget* within, int timeoutMs, std::source_location where)
{
    const QPointer<QWidget> scope(within);
    return waitForOne<QAbstractButton>(
        QStringLiteral("button with the tip \"%1\"").arg(tip),
        [&](QAbstractButton* button) { return button->toolTip() == tip && isInside(button, scope); }, timeoutMs, where);
}

CustomInputField* waitForField(const QString& label, QWidget* within, int timeoutMs, std::source_location where)
{
    const QPointer<QWidget> scope(within);
    return waitForOne<CustomInputField>(
        QStringLiteral("field \"%1\"").arg(label),
        [&](CustomInputField* field) { return field->decoration().labelText == label && isInside(field, scope); },
        timeoutMs, where);
}

HostCard* waitForHostCard(const QString& nombre, QWidget* within, int timeoutMs, std::source_location where)
{
    const QPointer<QWidget> scope(within);
    return waitForOne<HostCard>(
        QStringLiteral("host card \"%1\"").arg(nombre),
        [&](HostCard* card) {
            // The card is recognised by its child label "hostName"; a card without that label is
            // no match rather than an error.
            const auto* name = card->findChild<QLabel*>(QStringLiteral("hostName"));
            return name && name->text() == nombre && isInside(card, scope);
        },
        timeoutMs, where);
}

bool waitUntil(const QString& what, const std::function<bool()>& predicate, int timeoutMs, std::source_location where)
{
    // qWaitFor handles events between checks, so the program under test keeps running while the
    // predicate is polled.
    if (QTest::qWaitFor(predicate, timeoutMs))
        return true;
    fail(QStringLiteral("gave up waiting: %1").arg(what), where);
    return false;
}

bool neverShown(const QString& objectName, int ms)
{
    // Waits for the opposite: the widget turning up ends the wait early and gives false, while a
    // true result always costs the full `ms`.
    const bool shown = QTest::qWaitFor(
        [&] {
            return !visibleWidgets<QWidget>([&](QWidget* widget) {
                        return widget->objectName() == objectName;
                    }).isEmpty();
        },
        ms);
    return !shown;
}

QString shownText(const QWidget* widget)
{
    QStringList parts;
    // Markup is reduced to what a reader sees, so "<b>Hola</b>" is reported as "Hola" and callers
    // can compare plain words.
    const auto plain = [](const QString& text) {
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    };
    // findChildren leaves out the widget itself, so a label passed in directly has to be read
    // here.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        parts << plain(label->text());
    for (const QObject* child : widget->findChildren<QObject*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child))
            parts << plain(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            parts << button->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(child))
            parts << edit->text();
    }
    // Buttons with only an icon and empty fields would otherwise leave blank lines in the result.
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\n'));
}

// QTest takes a null point as the widget's centre. QPoint(0, 0) is null too, so the top left
// corner cannot be asked for.
void click(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void doubleClick(QWidget* widget, QPoint pos)
{
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void typeInto(CustomInputField* field, const QString& text)
{
    typeInto(field->lineEdit(), text);
}

// With an empty `text` no key follows the select-all: the old content stays, selected, and the
// next key typed replaces it. answerFileDialog relies on this.
void typeInto(QWidget* editor, const QString& text)
{
    click(editor);
    // Whatever the field held is replaced, as selecting it all and typing over it does.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
}

QString terminalText(const TerminalView* view)
{
    const TerminalEmulator* terminal = view->emulator();
    QStringList lines;
    for (int i = 0; i < terminal->lineCount(); ++i)
        lines << terminal->lineText(i);
    return lines.join(QLatin1Char('\n'));
}

QStringList terminalScreen(const TerminalView* view)
{
    const TerminalEmulator* terminal = view->emulator();
    QStringList lines;
    for (int i = terminal->scrollbackLines(); i < terminal->lineCount(); ++i)
        lines << terminal->lineText(i);
    return lines;
}

void typeLine(TerminalView* view, const QString& line)
{
    // The click goes to the viewport, but the keys go to the view itself.
    click(view->viewport());
    QTest::keyClicks(view, line);
    QTest::keyClick(view, Qt::Key_Return);
}

DialogAnswerer::DialogAnswerer(Matcher matches, Answer answer)
    : m_matches(std::move(matches)), m_answer(std::move(answer))
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::look);
    m_timer.start();
}

DialogAnswerer::Matcher DialogAnswerer::named(const QString& objectName)
{
    // The name is captured by value because the matcher outlives this call.
    return [objectName](QWidget* widget) { return widget->objectName() == objectName; };
}

void DialogAnswerer::look()
{
    // An answer may run the event loop itself, as answerFileDialog does, and the timer then calls
    // this again. Without m_answering the same dialog would be answered a second time from within
    // the first answer.
    if (m_answered || m_answering)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || !m_matches(window))
            continue;
        m_answering = true;
        // Read before the answer runs, since the answer may close or delete the dialog.
        m_seenText = shownText(window);
        m_answer(window);
        m_answering = false;
        // Set only once the answer has returned, so answered() is still false while it runs. The
        // answer must not destroy this object, whose members are used here.
        m_answered = true;
        m_timer.stop();
        return;
    }
}

namespace {

// Picks the button by its role, so the wording on it does not matter; null when the dialog has no
// button box or no accept button.
QAbstractButton* acceptButton(QWidget* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!buttons)
        return nullptr;
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button;
    }
    return nullptr;
}

} // namespace

// Closes an open completion list (a popup) with Escape, which gives the focus back to the field.
void dismissCompletion()
{
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        // windowType() is compared as a whole, so menus and completion lists match while dialogs
        // and tooltips do not.
        if (popup->isVisible() && popup->windowType() == Qt::Popup)
            QTest::keyClick(popup, Qt::Key_Escape);
    }
}

void answerFileDialog(QWidget* widget, const QString& path)
{
    // Guarded because the waits below run the event loop, where the chooser may close and be
    // deleted at any point.
    const QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(widget);
    // "fileNameEdit" is the name Qt's own, non-native chooser gives its name field.
    auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    QAbstractButton* open = dialog ? acceptButton(dialog) : nullptr;
    if (!edit || !open) {
        fail(QStringLiteral("the file chooser has no name field or no accept button"));
        // Closed, so that a chooser run from inside a click lets the journey go on to its end.
        widget->close();
        return;
    }
    // A warning the chooser raises over itself (a path it does not take) is read and closed.
    QStringList warnings;
    // One attempt: types `text`, clicks accept and returns true if the chooser is gone or hidden
    // within five seconds.
    const auto typeAndOpen = [&](const QString& text) {
        // It must be alive during the click on accept: a warning shown with exec() blocks that
        // click until this timer closes the box. The answerer that called us cannot help, as it is
        // still busy with its own answer.
        const DialogAnswerer warningCloser([](QWidget* box) { return qobject_cast<QMessageBox*>(box) != nullptr; },
                                           [&warnings](QWidget* box) {
                                               warnings << shownText(box);
                                               static_cast<QMessageBox*>(box)->accept();
                                           });
        // A window manager gives the new dialog the focus (asked again until it has it: the window
        // below may take it back while the dialog comes up); the chooser reads what is typed only
        // into a focused name field (otherwise it rewrites the field from its list's selection).
        // Its completion list takes the focus while it is open, so the user dismisses it with
        // Escape before each key, as one does who types a whole path.
        (void)QTest::qWaitFor(
            [&] {
                if (dialog && !dialog->isActiveWindow())
                    dialog->activateWindow();
                return !dialog || dialog->isActiveWindow();
            },
            10000);
        // Types nothing, only focuses the field and selects its content, which the first character
        // below replaces.
        typeInto(edit, QString());
        for (const QChar c : text) {
            dismissCompletion();
            QTest::keyClicks(edit, QString(c));
        }
        dismissCompletion();
        click(open);
        return QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 5000);
    };
    // For "out/a.txt" run from /work, the first attempt types "/work/out/a.txt"; the second types
    // "/work/out" and then "a.txt".
    const QFileInfo target(path);
    if (typeAndOpen(target.absoluteFilePath()))
        return;
    // Once more as a user does when a typed path is not taken: first into its folder (the chooser
    // opens a typed folder and stays), then the name.
    if (!target.isDir() && dialog && dialog->isVisible()) {
        (void)typeAndOpen(target.absolutePath());
        // If the folder alone already closed the chooser, the wrong thing was chosen, and control
        // falls through to the failure below.
        if (dialog && dialog->isVisible() && typeAndOpen(target.fileName()))
            return;
    }
    fail(QStringLiteral("the file chooser did not take %1 (%2)").arg(path, warnings.join(u' ')));
    if (dialog)
        dialog->close();
}

// The caller must hold the returned pointer until the chooser has been answered; dropping it
// destroys the timer. `path` is copied into the answer, which runs after this function has
// returned.
std::unique_ptr<DialogAnswerer> chooseInNextFileDialog(const QString& path)
{
    return std::make_unique<DialogAnswerer>([](QWidget* widget) { return qobject_cast<QFileDialog*>(widget); },
                                            [path](QWidget* dialog) { answerFileDialog(dialog, path); });
}

} // namespace Journey
