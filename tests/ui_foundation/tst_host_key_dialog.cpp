// The window's host-key questions: what the dialogs say, and how several connections asking at
// once are answered (one dialog at a time, the same key asked once).
#include "ui/dialogs/HostKeyDialogPrompt.h"

#include "OpenDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

HostKeyInfo key(const QString& host, const QString& fingerprint)
{
    HostKeyInfo info;
    info.host = host;
    info.port = 2200;
    info.keyType = QStringLiteral("ssh-ed25519");
    info.fingerprint = fingerprint;
    return info;
}

// Joins the text of the labels at any depth below root, one per line, so the checks don't depend
// on which label holds which part. Button captions are not included.
QString allText(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// Finds the button by object name, not caption, so rewording a button doesn't disturb the tests.
// When no such button exists, QVERIFY records the failure and returns from this helper before the
// null pointer reaches mouseClick.
void click(QDialog* dialog, const char* buttonName)
{
    auto* button = dialog->findChild<QPushButton*>(QLatin1String(buttonName));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Each test makes a prompt attached to its own window, asks through it and then drives the real
// dialog with simulated input. The questions come back as futures, so the tests alternate between
// waiting in the event loop (QTRY macros) for a dialog to open and for the answer to arrive.
class TestHostKeyDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void questionShowsTheKeyAndAnswers_data();
    void questionShowsTheKeyAndAnswers();
    void questionsComeOneAtATimeAndTheSameKeyOnce();
    void changedKeyWarningNamesBothKeysAndTheLine();
    void aDialogGoneWithItsWindowRefuses();
};

void TestHostKeyDialog::questionShowsTheKeyAndAnswers_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("expected");
    QTest::newRow("accept") << QByteArray("hostKeyAccept") << true;
    QTest::newRow("refuse") << QByteArray("hostKeyRefuse") << false;
    // An empty button name stands for the Escape key, which must count as a refusal although no
    // button was pressed.
    QTest::newRow("escape") << QByteArray() << false;
}

void TestHostKeyDialog::questionShowsTheKeyAndAnswers()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, expected);
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto prompt = std::make_shared<HostKeyDialogPrompt>();
    prompt->setWindow(&window);

    const QString fingerprint = QStringLiteral("SHA256:Jx0V6aSPRvLgBhaxqr3eNBUUd1pNQ0dMSDWdKgyBwMs");
    QFuture<bool> answer = prompt->confirmUnknownHostKey(key(QStringLiteral("192.0.2.7"), fingerprint));
    // The dialog is not expected right after the call: QTRY_COMPARE keeps processing events until
    // exactly one is open. Only then may constFirst() be used, since it needs a non-empty list.
    QTRY_COMPARE(openDialogs().size(), 1);
    QDialog* dialog = openDialogs().constFirst();
    QCOMPARE(dialog->objectName(), QStringLiteral("hostKeyDialog"));
    QVERIFY(dialog->isModal());
    const QString text = allText(dialog);
    QVERIFY2(text.contains(QStringLiteral("192.0.2.7:2200")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ssh-ed25519")));
    QVERIFY(text.contains(fingerprint));
    // With the dialog still open there must be no answer yet; otherwise a default could pass for
    // the user's decision.
    QVERIFY(!answer.isFinished());

    if (button.isEmpty())
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        click(dialog, button.constData());
    // Waiting here has to come before result(): on an unfinished QFuture result() blocks the
    // thread, and the event loop that handles the dialog would stop with it.
    QTRY_VERIFY(answer.isFinished());
    QCOMPARE(answer.result(), expected);
    QTRY_VERIFY(openDialogs().isEmpty());
}

void TestHostKeyDialog::questionsComeOneAtATimeAndTheSameKeyOnce()
{
    QWidget window;
    window.show();
    auto prompt = std::make_shared<HostKeyDialogPrompt>();
    prompt->setWindow(&window);

    // Two panes open the same host, a third connection asks about another server.
    QFuture<bool> first = prompt->confirmUnknownHostKey(key(QStringLiteral("a.example"), QStringLiteral("SHA256:aaa")));
    QFuture<bool> same = prompt->confirmUnknownHostKey(key(QStringLiteral("a.example"), QStringLiteral("SHA256:aaa")));
    QFuture<bool> other = prompt->confirmUnknownHostKey(key(QStringLiteral("b.example"), QStringLiteral("SHA256:bbb")));
    // Three questions are outstanding, yet one dialog is open. The a.example text checked next
    // shows that the first question asked is the first one shown.
    QTRY_COMPARE(openDialogs().size(), 1);
    QVERIFY(allText(openDialogs().constFirst()).contains(QStringLiteral("a.example")));

    click(openDialogs().constFirst(), "hostKeyAccept");
    // One click has to finish both futures for a.example, as they carry the same host, port and
    // fingerprint.
    QTRY_VERIFY(first.isFinished() && same.isFinished());
    QVERIFY(first.result() && same.result());
    // The answer for a.example must not leak to b.example, which differs in host and fingerprint.
    QVERIFY(!other.isFinished());

    // The next question follows once the first is answered.
    QTRY_VERIFY(openDialogs().size() == 1 && allText(openDialogs().constFirst()).contains(QStringLiteral("b.example")));
    click(openDialogs().constFirst(), "hostKeyRefuse");
    QTRY_VERIFY(other.isFinished());
    QVERIFY(!other.result());
    QTRY_VERIFY(openDialogs().isEmpty());
}

void TestHostKeyDialog::changedKeyWarningNamesBothKeysAndTheLine()
{
    QWidget window;
    window.show();
    auto prompt = std::make_shared<HostKeyDialogPrompt>();
    prompt->setWindow(&window);

    // key() fills in what the server presents now; the previous* and knownHosts* fields added
    // below describe the entry it conflicts with, and both sides must appear in the warning.
    HostKeyInfo info = key(QStringLiteral("192.0.2.7"), QStringLiteral("SHA256:newnewnew"));
    info.previousKeyType = QStringLiteral("ecdsa-sha2-nistp256");
    info.previousFingerprint = QStringLiteral("SHA256:oldoldold");
    info.knownHostsPath = QStringLiteral("/tmp/somewhere/known_hosts");
    info.knownHostsLine = 4;
    prompt->warnChangedHostKey(info);
    prompt->warnChangedHostKey(info); // a second connection refused for the same reason
    QTRY_COMPARE(openDialogs().size(), 1);
    QDialog* dialog = openDialogs().constFirst();
    QCOMPARE(dialog->objectName(), QStringLiteral("hostKeyChangedDialog"));
    const QString text = allText(dialog);
    // The expected fragments include Spanish interface wording, so a change to the warning's text
    // or to how the line number and path are put together has to be matched here.
    for (const QString& part :
         {QStringLiteral("SHA256:newnewnew"), QStringLiteral("SHA256:oldoldold"), QStringLiteral("ecdsa-sha2-nistp256"),
          QStringLiteral("intermediario"), QStringLiteral("la línea 4 de /tmp/somewhere/known_hosts")}) {
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" missing in:\n") + text));
    }
    // A changed key can't be accepted from this dialog: the accept button of the unknown-key
    // question must be absent, not merely disabled.
    QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("hostKeyAccept")));
    click(dialog, "hostKeyChangedClose");
    QTRY_VERIFY(openDialogs().isEmpty());
    // The check above passes the moment no dialog is open, which could be just before a second one
    // appears. These 50 ms of event processing give a queued warning the chance to show up.
    QTest::qWait(50);
    QVERIFY(openDialogs().isEmpty()); // not shown again for the second refusal
}

void TestHostKeyDialog::aDialogGoneWithItsWindowRefuses()
{
    auto window = std::make_unique<QWidget>();
    window->show();
    auto prompt = std::make_shared<HostKeyDialogPrompt>();
    prompt->setWindow(window.get());
    QFuture<bool> answer = prompt->confirmUnknownHostKey(key(QStringLiteral("a.example"), QStringLiteral("SHA256:x")));
    QTRY_COMPARE(openDialogs().size(), 1);
    // Destroys the window while its question is still open. The future must then finish with
    // false, so that a connection waiting for the answer is neither left hanging nor treated as
    // accepted.
    window.reset();
    QTRY_VERIFY(answer.isFinished());
    QVERIFY(!answer.result());
}

QTEST_MAIN(TestHostKeyDialog)
#include "tst_host_key_dialog.moc"
