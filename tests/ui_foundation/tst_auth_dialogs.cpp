// The window's sign-in questions: the passphrase dialog and the keyboard-interactive dialog, what
// they say and how they answer, how several connections asking at once are served (one dialog at
// a time, the same key asked once, rounds never shared), keeping a passphrase, and remembering one
// not kept for the signed-in session. Run twice: with no D-Bus at all (nothing can be kept, and the
// dialog says so) and through tests/common/with-secret-service.sh against a real Secret Service
// (kept, then asked no more).
#include "platform/securestore/SecretPassphraseStore.h"
#include "ui/dialogs/AuthDialogPrompt.h"
#include "ui/dialogs/KeyboardInteractiveDialog.h"
#include "ui/dialogs/PassphraseDialog.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include "OpenDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both the prompts under test and the SecretPassphraseStore objects the tests open themselves use
// this name, so a test can look from outside at what a prompt kept.
const QString kService = QStringLiteral("sshdesk-auth-dialog-test");

// The one dialog on screen, once there is exactly one.
QDialog* shownDialog()
{
    // Waiting keeps the event loop running, which a dialog needs in order to appear. Two dialogs
    // at once do not satisfy the condition either: after ten seconds the result is null, and a
    // test that checks the pointer fails.
    if (!QTest::qWaitFor([] { return openDialogs().size() == 1; }, 10000))
        return nullptr;
    return openDialogs().constFirst();
}

// Joins what the dialog says into one string for contains() checks. The line break between the
// pieces keeps a phrase from matching across two neighbouring widgets.
QString allText(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // A hidden label counts as unsaid. isVisible() also needs the parents to be shown, so this
        // works only on a dialog already on screen.
        if (label->isVisible())
            texts << label->text();
    }
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        texts << box->text();
    // The caption is read from the field's decoration, so it counts whether or not a QLabel draws
    // it.
    for (CustomInputField* field : root->findChildren<CustomInputField*>())
        texts << field->decoration().labelText;
    return texts.join(QLatin1Char('\n'));
}

// Waits by running the event loop, because QFuture::waitForFinished() would block the very thread
// the dialogs live on. After a minute it returns a default T, so a test that must tell a timeout
// from an answer also checks isFinished().
template <typename T> T resultOf(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
        return T{};
    // A cancelled future is finished but may hold no result, and result() must not be called on it
    // then. It comes out as a default T as well.
    return future.resultCount() > 0 ? future.result() : T{};
}

// Only the host id and the attempt vary. Tests pass different ids so that an answer kept or
// remembered for one does not serve another; an empty id stands for a connection with no saved
// host. Attempt 0 is the first question, and 1 is a retry after a passphrase that did not open the
// key.
PassphraseRequest passphraseRequest(const QString& hostId, int attempt = 0)
{
    PassphraseRequest request;
    request.host = QStringLiteral("192.0.2.9");
    request.port = 2222;
    request.hostId = hostId;
    request.keyFile = QStringLiteral("/home/ana/.ssh/id_trabajo");
    request.attempt = attempt;
    return request;
}

QLineEdit* passphraseEdit(QDialog* dialog)
{
    auto* field = dialog->findChild<CustomInputField*>(QStringLiteral("passphraseField"));
    return field ? field->lineEdit() : nullptr;
}

// QVERIFY2 leaves only this helper when the button is not found: the failure is recorded, but the
// calling test goes on to its next line.
void click(QWidget* dialog, const char* name)
{
    auto* button = dialog->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// QTest runs init(), one data row of a test and cleanup() in turn, so each row gets a window of
// its own. The same tests serve both runs of the program, and m_secretService picks the
// expectations where the two differ.
class TestAuthDialogs : public QObject {
    Q_OBJECT
public:
    // The flag is told by main() and not found out by asking the store. A secret service that
    // should be there but does not answer therefore fails the tests instead of quietly switching
    // them to the other expectations.
    explicit TestAuthDialogs(bool secretService) : m_secretService(secretService) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void passphraseQuestionNamesTheKeyAndAnswers_data();
    void passphraseQuestionNamesTheKeyAndAnswers();
    void retryAfterAWrongPassphraseSaysSo();
    void keptPassphraseIsNotAskedAgainUntilItFails();
    void passphraseNotKeptServesTheSession_data();
    void passphraseNotKeptServesTheSession();
    void roundShowsEveryPromptInOneDialog_data();
    void roundShowsEveryPromptInOneDialog();
    void roundWithNothingToAskNeedsNoDialog();
    void questionsComeOneAtATime();
    void aDialogGoneWithItsWindowGivesUp();

private:
    std::shared_ptr<AuthDialogPrompt> newPrompt() const;

    // Decides whether the box for keeping is expected, what a store lookup should find and which
    // text explains a failed passphrase.
    bool m_secretService;
    // The parent of the dialogs. A test may destroy it early to see what becomes of an open
    // question; the reset in cleanup() then does nothing.
    std::unique_ptr<QWidget> m_window;
};

void TestAuthDialogs::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAuthDialogs::cleanup()
{
    // A dialog left open by a failed test is a child of the window and goes with it. The wait
    // below matters for the next row, whose shownDialog() accepts exactly one open dialog.
    m_window.reset();
    QTRY_VERIFY(openDialogs().isEmpty());
}

// Each prompt starts with nothing remembered but looks into the same store service as the others,
// so a second one within a test acts like a restarted program. The window is set before anything
// is asked, as the dialogs take it for their parent.
std::shared_ptr<AuthDialogPrompt> TestAuthDialogs::newPrompt() const
{
    auto prompt = std::make_shared<AuthDialogPrompt>(kService);
    prompt->setWindow(m_window.get());
    return prompt;
}

void TestAuthDialogs::passphraseQuestionNamesTheKeyAndAnswers_data()
{
    QTest::addColumn<QString>("hostId");
    QTest::addColumn<bool>("tickKeep");
    // Any value other than "enter" and "escape" is used as the object name of the button to click.
    QTest::addColumn<QByteArray>("how"); // a button's name, "enter" or "escape"
    QTest::addColumn<bool>("given");
    QTest::newRow("kept, Aceptar") << QStringLiteral("host-1") << true << QByteArray("passphraseAccept") << true;
    QTest::newRow("not kept, Enter") << QStringLiteral("host-2") << false << QByteArray("enter") << true;
    // The box is ticked and the passphrase typed before cancelling, to show that a refusal hands
    // over neither of them.
    QTest::newRow("Cancelar") << QStringLiteral("host-3") << true << QByteArray("passphraseCancel") << false;
    QTest::newRow("Esc") << QStringLiteral("host-4") << false << QByteArray("escape") << false;
    // With an empty host id there is nothing to keep the passphrase under, so neither the box nor
    // the text about not being able to keep is expected, in both runs.
    QTest::newRow("no saved host") << QString() << false << QByteArray("passphraseAccept") << true;
}

void TestAuthDialogs::passphraseQuestionNamesTheKeyAndAnswers()
{
    QFETCH(QString, hostId);
    QFETCH(bool, tickKeep);
    QFETCH(QByteArray, how);
    QFETCH(bool, given);
    auto prompt = newPrompt();
    // The call returns while the question is still open; the answer arrives through the future
    // once the dialog is done.
    QFuture<PassphraseAnswer> answer = prompt->askPassphrase(passphraseRequest(hostId));

    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("passphraseDialog"));
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), m_window.get());
    const QString text = allText(dialog);
    QVERIFY2(text.contains(QStringLiteral("\"/home/ana/.ssh/id_trabajo\"")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("192.0.2.9:2222")), qPrintable(text));
    // This is attempt 0, so nothing may suggest that an earlier passphrase was wrong.
    QVERIFY2(!text.contains(PassphraseDialog::wrongText()), qPrintable(text));
    // Keeping is offered only where a secret store can keep it for a saved host.
    auto* keep = dialog->findChild<QCheckBox*>(QStringLiteral("passphraseKeep"));
    // For "host-1" the box is there with a secret service and the explanation without one, never
    // both. For the empty id both comparisons expect false.
    QCOMPARE(keep != nullptr, m_secretService && !hostId.isEmpty());
    QCOMPARE(text.contains(PassphraseDialog::cannotKeepText()), !m_secretService && !hostId.isEmpty());
    if (keep) {
        QCOMPARE(keep->text(), QStringLiteral("Guardar la frase de contraseña en el depósito de secretos"));
        // Keeping has to be chosen: pressing Enter straight after typing must not store anything.
        QVERIFY(!keep->isChecked());
    }

    QLineEdit* edit = passphraseEdit(dialog);
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // QApplication::focusWidget() is null while no window of the program is active. The focus is
    // checked apart from the typing because keyClicks() delivers to the widget it is given,
    // focused or not.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("correct horse"));
    // A check box reacts only over its indicator and text, while its widget can be much wider. The
    // click goes 8 pixels from the left edge, as the default middle point could miss.
    if (keep && tickKeep)
        QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(8, keep->height() / 2));
    // Typing and ticking alone must not answer the question.
    QVERIFY(!answer.isFinished());
    if (how == "enter")
        QTest::keyClick(edit, Qt::Key_Return);
    else if (how == "escape")
        QTest::keyClick(edit, Qt::Key_Escape);
    else
        click(dialog, how.constData());

    const PassphraseAnswer result = resultOf(answer);
    // resultOf() also returns after a timeout, so this keeps a question that was never answered
    // from passing as a refusal.
    QVERIFY(answer.isFinished());
    QCOMPARE(result.given, given);
    QCOMPARE(result.passphrase, given ? QStringLiteral("correct horse") : QString());
    // The pointer counts as true when the box exists. The row "kept, Aceptar" thus expects true
    // with a secret service and false without one, though tickKeep is true in both runs.
    QCOMPARE(result.keep, given && keep && tickKeep);
    // The answer may arrive before the dialog has closed, hence the wait.
    QTRY_VERIFY(openDialogs().isEmpty());
}

void TestAuthDialogs::retryAfterAWrongPassphraseSaysSo()
{
    auto prompt = newPrompt();
    // The last argument makes this a retry, which is what brings up the text about a wrong
    // passphrase.
    QFuture<PassphraseAnswer> answer = prompt->askPassphrase(passphraseRequest(QStringLiteral("host-5"), 1));
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QVERIFY2(allText(dialog).contains(PassphraseDialog::wrongText()), qPrintable(allText(dialog)));

    // An empty field answers nothing: the dialog stays and says what is missing.
    QLineEdit* edit = passphraseEdit(dialog);
    QVERIFY(edit);
    // Both ways of accepting are tried on the empty field, Return and then the button, as each
    // must refuse it.
    QTest::keyClick(edit, Qt::Key_Return);
    click(dialog, "passphraseAccept");
    QVERIFY(!answer.isFinished());
    QVERIFY(dialog->isVisible());
    auto* field = dialog->findChild<CustomInputField*>(QStringLiteral("passphraseField"));
    QCOMPARE(field->errorText(), QStringLiteral("Escriba la frase de contraseña"));

    QTest::keyClicks(edit, QStringLiteral("second try"));
    // Key_Enter is the keypad's key, while the empty field was tried with Key_Return. The error
    // shown before must not stop an answer that is now complete.
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(resultOf(answer).passphrase, QStringLiteral("second try"));
}

// Follows one key through its whole life: asked and kept, answered without a dialog, failed and
// forgotten, then asked again. Without a secret service the same steps run against the prompt's
// memory.
void TestAuthDialogs::keptPassphraseIsNotAskedAgainUntilItFails()
{
    auto prompt = newPrompt();
    const PassphraseRequest request = passphraseRequest(QStringLiteral("host-kept"));
    QFuture<PassphraseAnswer> first = prompt->askPassphrase(request);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QTest::keyClicks(passphraseEdit(dialog), QStringLiteral("kept secret"));
    // Without a secret service there is no box to click, so answered.keep stays false and the
    // passphrase is reported as one not to be stored.
    if (auto* keep = dialog->findChild<QCheckBox*>(QStringLiteral("passphraseKeep")))
        keep->click();
    click(dialog, "passphraseAccept");
    const PassphraseAnswer answered = resultOf(first);
    QCOMPARE(answered.keep, m_secretService);
    // The one who asked reports back that the passphrase opened the key, passing on the choice
    // made in the dialog. The store is looked at only after this report.
    prompt->passphraseWorked(request, answered.passphrase, answered.keep);

    // Kept (the next run's store finds it) or, without a secret store, nowhere.
    const auto keptNow = [&] {
        return resultOf(SecretPassphraseStore(kService).find(request.hostId, request.keyFile));
    };
    // The entry may be written after passphraseWorked() has returned. The macro calls keptNow()
    // again on each try, so every look is a new search.
    if (m_secretService)
        QTRY_COMPARE(keptNow(), std::optional<QString>(QStringLiteral("kept secret")));
    else
        QCOMPARE(keptNow(), std::optional<QString>());

    // The next sign-in with that key of that host: answered without a dialog, from the store where
    // it is kept and otherwise from this session's memory.
    const PassphraseAnswer second = resultOf(prompt->askPassphrase(request));
    // Nobody answers a dialog at this point, so had one come up, resultOf() would have run into
    // its timeout.
    QVERIFY(second.given);
    QCOMPARE(second.passphrase, QStringLiteral("kept secret"));
    QVERIFY(openDialogs().isEmpty());

    // Another host using the same key file has nothing kept.
    QFuture<PassphraseAnswer> otherHost = prompt->askPassphrase(passphraseRequest(QStringLiteral("host-other")));
    QVERIFY(shownDialog());
    click(shownDialog(), "passphraseCancel");
    QVERIFY(!resultOf(otherHost).given);

    // The answer did not open the key (its passphrase was changed): asked again, saying why, and
    // what was kept is forgotten, so the next sign-in asks too.
    prompt->passphraseFailed(request);
    // The request is the same except for the attempt, so it still names the host and key whose
    // passphrase was just reported as failed.
    PassphraseRequest retry = request;
    retry.attempt = 1;
    QFuture<PassphraseAnswer> third = prompt->askPassphrase(retry);
    QDialog* again = shownDialog();
    QVERIFY(again);
    // With a secret service the failed passphrase came from the store, and the dialog says that
    // the kept one no longer works. Without one it came from memory, and the plain text about a
    // wrong passphrase is right.
    const QString why = m_secretService ? PassphraseDialog::keptFailedText() : PassphraseDialog::wrongText();
    QVERIFY2(allText(again).contains(why), qPrintable(allText(again)));
    click(again, "passphraseCancel");
    QVERIFY(!resultOf(third).given);
    // Removing the entry may also take a moment. Without a secret service the lookup is empty from
    // the first try.
    QTRY_COMPARE(keptNow(), std::optional<QString>());
    // This goes back to attempt 0, the case in which a kept or remembered passphrase would be used
    // without asking.
    QFuture<PassphraseAnswer> fourth = prompt->askPassphrase(request);
    QVERIFY(shownDialog());
    click(shownDialog(), "passphraseCancel");
    QVERIFY(!resultOf(fourth).given);
}

// One row for each way the prompt's memory ends. The value also goes into the host id, as in
// "host-session-signOut", so the rows do not share an entry.
void TestAuthDialogs::passphraseNotKeptServesTheSession_data()
{
    QTest::addColumn<QByteArray>("end"); // what ends the remembering
    QTest::newRow("it stops opening the key") << QByteArray("failed");
    QTest::newRow("sign-out") << QByteArray("signOut");
    QTest::newRow("the program ends") << QByteArray("programEnds");
}

void TestAuthDialogs::passphraseNotKeptServesTheSession()
{
    QFETCH(QByteArray, end);
    auto prompt = newPrompt();
    const PassphraseRequest request = passphraseRequest(QStringLiteral("host-session-") + QString::fromLatin1(end));
    QFuture<PassphraseAnswer> first = prompt->askPassphrase(request);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QTest::keyClicks(passphraseEdit(dialog), QStringLiteral("session secret"));
    click(dialog, "passphraseAccept");
    const PassphraseAnswer answered = resultOf(first);
    QVERIFY(answered.given);
    // The box was left alone where there is one, so this holds in both runs.
    QVERIFY(!answered.keep);
    prompt->passphraseWorked(request, answered.passphrase, answered.keep);
    QTRY_VERIFY(openDialogs().isEmpty());

    // The file page's next connection or another tab of the host: no dialog, and nothing went
    // into the secret store.
    const PassphraseAnswer again = resultOf(prompt->askPassphrase(request));
    QVERIFY(again.given);
    QCOMPARE(again.passphrase, QStringLiteral("session secret"));
    // A remembered answer must not claim to be one to keep: the flag is handed back to
    // passphraseWorked() and could put the passphrase into the store after all.
    QVERIFY(!again.keep);
    QVERIFY(openDialogs().isEmpty());
    // Nothing is found in either run. With a secret service this shows that the answer above came
    // from memory and not from the store.
    QCOMPARE(resultOf(SecretPassphraseStore(kService).find(request.hostId, request.keyFile)), std::optional<QString>());
    // Another host using the same key file was never answered.
    QFuture<PassphraseAnswer> otherHost = prompt->askPassphrase(passphraseRequest(QStringLiteral("host-elsewhere")));
    QVERIFY(shownDialog());
    click(shownDialog(), "passphraseCancel");
    QVERIFY(!resultOf(otherHost).given);

    if (end == "failed") {
        // The key's passphrase was changed: the retry says only that it was wrong, as nothing was kept.
        prompt->passphraseFailed(request);
        PassphraseRequest retry = request;
        retry.attempt = 1;
        QFuture<PassphraseAnswer> asked = prompt->askPassphrase(retry);
        QDialog* retried = shownDialog();
        QVERIFY(retried);
        QVERIFY2(allText(retried).contains(PassphraseDialog::wrongText()), qPrintable(allText(retried)));
        QVERIFY2(!allText(retried).contains(PassphraseDialog::keptFailedText()), qPrintable(allText(retried)));
        click(retried, "passphraseCancel");
        QVERIFY(!resultOf(asked).given);
    } else if (end == "signOut") {
        // The prompt itself lives on after a sign-out; only what it remembers has to go.
        prompt->forgetRemembered();
    } else {
        // The old prompt is destroyed before the new one is made, and its memory goes with it. The
        // new one uses the same service name, so a passphrase that had slipped into the store
        // would be found and no dialog would come.
        prompt.reset();
        prompt = newPrompt();
    }

    // The next sign-in with that key asks again.
    QFuture<PassphraseAnswer> next = prompt->askPassphrase(request);
    QDialog* asked = shownDialog();
    QVERIFY(asked);
    // Attempt 0 again: even in the "failed" row, the earlier failure must not colour a new
    // sign-in.
    QVERIFY2(!allText(asked).contains(PassphraseDialog::wrongText()), qPrintable(allText(asked)));
    QTest::keyClicks(passphraseEdit(asked), QStringLiteral("new secret"));
    click(asked, "passphraseAccept");
    // A different passphrase is typed this time, so an answer still taken from memory would show
    // up as "session secret".
    QCOMPARE(resultOf(next).passphrase, QStringLiteral("new secret"));
}

void TestAuthDialogs::roundShowsEveryPromptInOneDialog_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<bool>("given");
    QTest::newRow("Enter") << QByteArray("enter") << true;
    QTest::newRow("Aceptar") << QByteArray("interactiveAccept") << true;
    QTest::newRow("Cancelar") << QByteArray("interactiveCancel") << false;
}

void TestAuthDialogs::roundShowsEveryPromptInOneDialog()
{
    QFETCH(QByteArray, how);
    QFETCH(bool, given);
    auto prompt = newPrompt();
    KeyboardInteractiveRequest round;
    round.host = QStringLiteral("192.0.2.10");
    round.port = 2200;
    round.user = QStringLiteral("ana");
    // The tags are there on purpose. QLabel::text() returns them even when the label renders them
    // as bold, so finding them in the text is not enough and the label's text format is checked
    // too.
    round.name = QStringLiteral("Acceso <b>corporativo</b>");
    round.instruction = QStringLiteral("Responda a las dos preguntas.");
    // The flag says whether the typing may be seen: true gives a normal field, false a password
    // field. Of a prompt with several lines the last one becomes the caption, without its closing
    // colon and space, and the lines before it are shown as text. The second prompt thus gives the
    // caption "Código de verificación".
    round.prompts = {{QStringLiteral("Departamento: "), true},
                     {QStringLiteral("Su teléfono recibió un código.\nCódigo de verificación: "), false}};
    QFuture<KeyboardInteractiveAnswer> answer = prompt->askKeyboardInteractive(round);

    // The cast gives null both for no dialog and for one of another type, so one check covers the
    // two.
    auto* dialog = qobject_cast<KeyboardInteractiveDialog*>(shownDialog());
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    const QString text = allText(dialog);
    for (const QString& part :
         {QStringLiteral("192.0.2.10:2200"), QStringLiteral("ana"), QStringLiteral("Acceso <b>corporativo</b>"),
          QStringLiteral("Responda a las dos preguntas."), QStringLiteral("Su teléfono recibió un código."),
          QStringLiteral("Departamento"), QStringLiteral("Código de verificación")}) {
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" missing in:\n") + text));
    }
    // The server's texts are shown as they are, never as markup.
    for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("serverText")))
        QCOMPARE(label->textFormat(), Qt::PlainText);

    // The fields stand in the order of the prompts, and the answers must come back in that order.
    const QList<CustomInputField*> fields = dialog->fields();
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0]->decoration().labelText, QStringLiteral("Departamento"));
    QCOMPARE(fields[1]->decoration().labelText, QStringLiteral("Código de verificación"));
    QCOMPARE(fields[0]->lineEdit()->echoMode(), QLineEdit::Normal);
    QCOMPARE(fields[1]->lineEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), fields[0]->lineEdit());

    QTest::keyClicks(fields[0]->lineEdit(), QStringLiteral("ventas"));
    QTest::keyClick(fields[0]->lineEdit(), Qt::Key_Tab);
    // Tab has to lead straight from one answer to the next, with nothing in between taking the
    // keys.
    QTRY_COMPARE(QApplication::focusWidget(), fields[1]->lineEdit());
    QTest::keyClicks(fields[1]->lineEdit(), QStringLiteral("493817"));
    // With every field filled in, the round still waits for the user to accept it.
    QVERIFY(!answer.isFinished());
    if (how == "enter")
        QTest::keyClick(fields[1]->lineEdit(), Qt::Key_Return);
    else
        click(dialog, how.constData());

    const KeyboardInteractiveAnswer result = resultOf(answer);
    QVERIFY(answer.isFinished());
    QCOMPARE(result.given, given);
    // A cancelled round is judged by its flag alone; its list of answers is left unchecked.
    if (given)
        QCOMPARE(result.answers, QList<QString>({QStringLiteral("ventas"), QStringLiteral("493817")}));
}

void TestAuthDialogs::roundWithNothingToAskNeedsNoDialog()
{
    auto prompt = newPrompt();
    KeyboardInteractiveRequest empty;
    empty.host = QStringLiteral("192.0.2.10");
    empty.user = QStringLiteral("ana");
    QFuture<KeyboardInteractiveAnswer> answer = prompt->askKeyboardInteractive(empty);
    // Checked with no event loop in between: the future must already be finished when the call
    // returns. An empty round counts as answered, with no answers, so the sign-in can go on.
    QVERIFY(answer.isFinished());
    QVERIFY(answer.result().given);
    QVERIFY(answer.result().answers.isEmpty());
    QVERIFY(openDialogs().isEmpty());

    // A round that only tells something is shown, and "Aceptar" goes on.
    KeyboardInteractiveRequest notice = empty;
    // The instruction alone makes the difference: there are still no prompts, yet the user has
    // something to read and must confirm it.
    notice.instruction = QStringLiteral("Su contraseña caduca en 3 días.");
    QFuture<KeyboardInteractiveAnswer> told = prompt->askKeyboardInteractive(notice);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QVERIFY(allText(dialog).contains(notice.instruction));
    click(dialog, "interactiveAccept");
    QVERIFY(resultOf(told).given);
}

void TestAuthDialogs::questionsComeOneAtATime()
{
    auto prompt = newPrompt();
    // Two connections of the file page ask for the same key, then two sign-ins ask a round each.
    const PassphraseRequest request = passphraseRequest(QStringLiteral("host-shared"), 1);
    QFuture<PassphraseAnswer> first = prompt->askPassphrase(request);
    // The same host and key file as the question before, so one dialog has to serve both futures.
    QFuture<PassphraseAnswer> same = prompt->askPassphrase(request);
    KeyboardInteractiveRequest round;
    round.host = QStringLiteral("192.0.2.11");
    round.user = QStringLiteral("ana");
    round.prompts = {{QStringLiteral("Código: "), false}};
    QFuture<KeyboardInteractiveAnswer> roundA = prompt->askKeyboardInteractive(round);
    // Equal to the round before in every field, and still not to be merged with it, unlike the two
    // equal passphrase questions.
    QFuture<KeyboardInteractiveAnswer> roundB = prompt->askKeyboardInteractive(round);

    // All four questions were put before the event loop ran, so finding exactly one dialog here
    // shows that the others are waiting.
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("passphraseDialog"));
    QTest::keyClicks(passphraseEdit(dialog), QStringLiteral("shared"));
    click(dialog, "passphraseAccept");
    QCOMPARE(resultOf(first).passphrase, QStringLiteral("shared"));
    QCOMPARE(resultOf(same).passphrase, QStringLiteral("shared"));
    // Answering the passphrase must not touch the rounds behind it.
    QVERIFY(!roundA.isFinished() && !roundB.isFinished());

    // A one-time code serves one sign-in: each round has its own dialog, in order.
    for (const auto& [future, code] :
         {std::pair{roundA, QStringLiteral("111111")}, std::pair{roundB, QStringLiteral("222222")}}) {
        // The name is checked along with the count because the passphrase dialog may still be
        // closing, and it would also count as one open dialog.
        QTRY_VERIFY(openDialogs().size() == 1 &&
                    openDialogs().constFirst()->objectName() == QStringLiteral("keyboardInteractiveDialog"));
        auto* asked = qobject_cast<KeyboardInteractiveDialog*>(openDialogs().constFirst());
        QTest::keyClicks(asked->fields().constFirst()->lineEdit(), code);
        QTest::keyClick(asked->fields().constFirst()->lineEdit(), Qt::Key_Return);
        // The code typed into the first dialog must reach roundA, the one asked first, and the
        // second code roundB.
        QCOMPARE(resultOf(future).answers, QList<QString>({code}));
    }
    QTRY_VERIFY(openDialogs().isEmpty());
}

void TestAuthDialogs::aDialogGoneWithItsWindowGivesUp()
{
    auto prompt = newPrompt();
    QFuture<PassphraseAnswer> passphrase = prompt->askPassphrase(passphraseRequest(QStringLiteral("host-gone"), 1));
    KeyboardInteractiveRequest round;
    round.prompts = {{QStringLiteral("Password: "), false}};
    // This question waits behind the passphrase dialog and has not been shown when the window
    // goes.
    QFuture<KeyboardInteractiveAnswer> waiting = prompt->askKeyboardInteractive(round);
    QVERIFY(shownDialog());
    // The open dialog is a child of the window and is destroyed with it, with no button pressed.
    // Whoever waits for the answer must still be told that none was given.
    m_window.reset();
    QVERIFY(!resultOf(passphrase).given);
    // The next question has no window left to stand over; the program's end gives it up.
    prompt.reset();
    // The prompt was its last chance of being shown, so the waiting future has to end with it and
    // not stay pending.
    QVERIFY(!resultOf(waiting).given);
}

int main(int argc, char** argv)
{
    // Through with-secret-service.sh: a real Secret Service. Alone: no D-Bus whatsoever.
    const bool secretService = qEnvironmentVariable("SSHDESK_SECRET_SERVICE") == QLatin1String("1");
    // The display variables go too, because a D-Bus library may use the display to find or start a
    // session bus by itself. Qt then needs a platform plugin that works without a display server,
    // such as offscreen.
    if (!secretService) {
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
    }
    // Made after the environment is changed, as Qt picks its platform plugin when the application
    // object is built. The fonts come after it, since Qt's font database needs that object.
    QApplication app(argc, argv);
    Fonts::loadAll();
    TestAuthDialogs test(secretService);
    // QTEST_MAIN builds the test object without arguments, so a test that takes the flag in its
    // constructor has to be run from a main() of its own.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_auth_dialogs.moc"
