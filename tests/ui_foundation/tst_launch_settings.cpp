// What an installed program can be told without rebuilding it, and what it keeps between runs:
// the backend address over the packaged configuration (files of the machine and the user, the
// command line), and the window's size and position.
#include "api/Enviroment.h"
#include "api/EnviromentOverrides.h"
#include "api/restApi.h"
#include "providers/AppState.h"
#include "services/LocalStorage.h"
#include "services/Startup.h"
#include "ui/MyApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Creates the missing parent folders first, because opening a file for writing doesn't create
// them. The QFile closes when it goes out of scope, so the content is written out by the time the
// caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Points the user's and the machine's configuration folders into `dir` for one test.
class ConfigFolders {
public:
    // The old values are saved in the initializer list, before the body overwrites the variables.
    // Declare the QTemporaryDir before this object: locals are destroyed in reverse order, so the
    // environment is restored before the folder disappears.
    explicit ConfigFolders(const QTemporaryDir& dir)
        : m_oldHome(qgetenv("XDG_CONFIG_HOME")), m_oldDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("user"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("machine"))));
    }
    // Besides the two variables this drops the overrides read from the temporary files, which
    // would otherwise stay in force after the files are gone.
    ~ConfigFolders()
    {
        restore("XDG_CONFIG_HOME", m_oldHome);
        restore("XDG_CONFIG_DIRS", m_oldDirs);
        Enviroment::clearOverrides();
    }

private:
    // A null value means the variable was not set when it was saved, so it is removed again.
    // Putting back an empty string instead would leave it set, which is a different state from
    // unset.
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_oldHome;
    QByteArray m_oldDirs;
};

// Bounding rectangle of the usable areas of the screens. Two areas of 1920x1080 side by side, for
// example, give one of 3840x1080. Starting from a null QRect is fine because united() then returns
// the other rectangle unchanged.
QRect availableDesktop()
{
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all = all.united(screen->availableGeometry());
    return all;
}

} // namespace

// The address tests write configuration files into a temporary folder, apply the command line and
// compare the resulting address. The window tests run the main window twice, or once with empty
// preferences, and compare geometry. Overrides and storage are static, process-wide state, so each
// test sets up its own and cleanup() resets it.
class TestLaunchSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed check, so
    // overrides and open preferences don't carry over into the next row.
    void cleanup()
    {
        Enviroment::clearOverrides();
        LocalStorage::close();
    }

    void backendAddressComesFromTheStrongestSource_data()
    {
        QTest::addColumn<QString>("machineFile"); // content of /etc/xdg/sshdesk/sshdesk.env; empty: none
        QTest::addColumn<QString>("userFile");    // content of ~/.config/sshdesk/sshdesk.env; empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");

        // Must match the address written to packaged.env in the test function; the rows where no
        // override applies expect it back unchanged.
        const QString packaged = QStringLiteral("http://127.0.0.1:8787");
        QTest::newRow("packaged only") << ""
                                       << "" << QStringList() << packaged;
        QTest::newRow("machine file") << "API_URL=https://org.example:8443\n"
                                      << "" << QStringList() << "https://org.example:8443";
        // Also covers the file syntax: the line starting with # is skipped, and the quotes around
        // the address are not part of the value.
        QTest::newRow("user file over machine file") << "API_URL=https://org.example:8443\n"
                                                     << "# mine\nAPI_URL=\"https://mine.example\"\n"
                                                     << QStringList() << "https://mine.example";
        // A file that exists but lacks API_URL must not blank the address; the next weaker source
        // still counts.
        QTest::newRow("file without the key keeps the packaged one") << "OTRA=1\n"
                                                                     << "" << QStringList() << packaged;
        QTest::newRow("command line over both")
            << "API_URL=https://org.example:8443\n"
            << "API_URL=https://mine.example\n"
            << QStringList{"--api-url", "https://10.0.0.5:9000"} << "https://10.0.0.5:9000";
        QTest::newRow("command line, = form")
            << ""
            << "" << QStringList{"--api-url=https://cli.example"} << "https://cli.example";
    }

    void backendAddressComesFromTheStrongestSource()
    {
        QFETCH(QString, machineFile);
        QFETCH(QString, userFile);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Has to come before apply(), which is expected to find the files below through the
        // redirected folders instead of the real ones of the account running the test.
        ConfigFolders folders(dir);
        // An empty column means the file isn't created at all, so these rows cover a missing file,
        // not an empty one.
        if (!machineFile.isEmpty())
            writeFile(dir.filePath(QStringLiteral("machine/sshdesk/sshdesk.env")), machineFile.toUtf8());
        if (!userFile.isEmpty())
            writeFile(dir.filePath(QStringLiteral("user/sshdesk/sshdesk.env")), userFile.toUtf8());
        Startup::Options options;
        options.envPath = dir.filePath(QStringLiteral("packaged.env"));
        writeFile(options.envPath, "API_URL=http://127.0.0.1:8787\n");
        options.prefsFolder = dir.filePath(QStringLiteral("prefs"));

        // The first element takes the place of the program name, as in argv; the row's arguments
        // follow it.
        const EnviromentOverrides::Outcome outcome =
            EnviromentOverrides::apply(QStringList{QStringLiteral("sshdesk")} + arguments);
        // exitCode is an optional: unset means the program goes on, whereas a set 0 would mean it
        // ends successfully. Both this and an empty stopReason are needed for start-up to
        // continue.
        QVERIFY(!outcome.exitCode);
        QVERIFY(outcome.stopReason.isEmpty());
        // Start-up loads the packaged file after the overrides were set: they still win, and the
        // backend client is configured with the same address start-up read.
        Startup::prepare(options);
        QCOMPARE(Enviroment::apiUrl(), expected);
        QCOMPARE(restApi::baseUrl(), expected);
    }

    // Rows with exit code 0 are requests for information; those with 2 are usage errors, whose
    // output must name the offending argument.
    void commandLineThatEndsTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outputContains");

        QTest::newRow("help") << QStringList{"--help"} << 0 << "--api-url <url>";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "sshdesk";
        // A shortened option is rejected, not taken as --api-url.
        QTest::newRow("unknown option") << QStringList{"--api"} << 2 << "--api";
        QTest::newRow("address missing") << QStringList{"--api-url"} << 2 << "--api-url";
        // An address of nothing but spaces is handled like a missing one.
        QTest::newRow("empty address") << QStringList{"--api-url", "  "} << 2 << "--api-url";
        QTest::newRow("stray argument") << QStringList{"http://x"} << 2 << "http://x";
    }

    void commandLineThatEndsTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, outputContains);

        QTemporaryDir dir;
        ConfigFolders folders(dir);
        // This file holds a valid override on purpose: the last check can only show that ending
        // early leaves the address alone if there was something to apply.
        writeFile(dir.filePath(QStringLiteral("user/sshdesk/sshdesk.env")), "API_URL=https://mine.example\n");
        const QString packaged = dir.filePath(QStringLiteral("packaged.env"));
        writeFile(packaged, "API_URL=http://127.0.0.1:8787\n");
        // Loads the packaged address first, so there is a known value to compare with afterwards.
        Enviroment::initEnviroment(packaged);
        // The version row looks for this name in the output. Without the call, Qt would fall back
        // to the name of the test executable.
        QCoreApplication::setApplicationName(QStringLiteral("sshdesk"));
        const EnviromentOverrides::Outcome outcome =
            EnviromentOverrides::apply(QStringList{QStringLiteral("sshdesk")} + arguments);
        // Both sides need the same type for QCOMPARE, hence the wrapped int. An unset exit code
        // also differs from 0 here, so the help and version rows fail if the program would simply
        // go on.
        QCOMPARE(outcome.exitCode, std::optional<int>(exitCode));
        QVERIFY2(outcome.output.contains(outputContains), qPrintable(outcome.output));
        // Ending early sets nothing, not even what the files say.
        QCOMPARE(Enviroment::apiUrl(), QStringLiteral("http://127.0.0.1:8787"));
    }

    void unreadableFileStopsStartUp()
    {
        // Permission bits don't keep root from reading, so the failure this test needs can't be
        // produced under that account.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        ConfigFolders folders(dir);
        const QString path = dir.filePath(QStringLiteral("user/sshdesk/sshdesk.env"));
        writeFile(path, "API_URL=https://mine.example\n");
        // An empty permission set takes read access away from the owner too. The file still
        // exists, which separates this case from a missing file, where start-up goes on.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const EnviromentOverrides::Outcome outcome = EnviromentOverrides::apply({QStringLiteral("sshdesk")});
        // An unreadable file is reported through stopReason, not through an exit code, and the
        // message must contain the path so the user knows which file to look at.
        QVERIFY(!outcome.exitCode);
        QVERIFY2(outcome.stopReason.contains(path), qPrintable(outcome.stopReason));
    }

    void windowComesBackWhereItWas()
    {
        QTemporaryDir dir;
        LocalStorage::configurePrefs(dir.path());
        const QRect desktop = availableDesktop();
        // Placed relative to the desktop's corner because that isn't necessarily 0,0: with a
        // corner at 0,27 below a panel the window goes to 30,47.
        const QRect wanted(desktop.topLeft() + QPoint(30, 20), QSize(640, 420));
        {
            AppState state;
            MyApp window(state);
            window.show();
            window.setGeometry(wanted);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Geometry requests may be carried out asynchronously by the window system, so the
            // test waits until the window really has the wanted rectangle before closing it.
            // Otherwise an intermediate one could be stored.
            QTRY_COMPARE(window.geometry(), wanted);
            QVERIFY(window.close());
        }
        // Kept beside the preferences, not among them: that store holds only the accounts' keys.
        QVERIFY(QSettings(MyApp::windowSettingsPath(), QSettings::IniFormat)
                    .contains(QString::fromLatin1(MyApp::kGeometryKey)));
        // Checks the other side of the separation: the same key must not appear in the preferences
        // store.
        QVERIFY(!LocalStorage::prefs().containsKey(QString::fromLatin1(MyApp::kGeometryKey)));
        // The next run reads the stored value from disk.
        LocalStorage::configurePrefs(dir.path());
        // State and window are built anew, after those of the first run were destroyed at the end
        // of the block, so the geometry can't come from the old objects.
        AppState state;
        MyApp window(state);
        // Compared before show(): the size has to be restored during construction. The position is
        // checked only once the window is exposed.
        QCOMPARE(window.geometry().size(), wanted.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.geometry(), wanted);
        window.close();
    }

    void windowLeftOffScreenComesBackOnScreen()
    {
        // The screen the window was on is gone (a smaller desktop now): it opens where it can be
        // seen, not out of reach.
        QTemporaryDir dir;
        LocalStorage::configurePrefs(dir.path());
        const QRect desktop = availableDesktop();
        {
            AppState state;
            MyApp window(state);
            window.show();
            // Puts the window beyond the bottom right corner of the whole desktop. On a desktop of
            // 1920x1080 at 0,0 that corner is 1919,1079, so the window is asked to go to
            // 5919,4079.
            window.setGeometry(QRect(desktop.bottomRight() + QPoint(4000, 3000), QSize(640, 420)));
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.close());
        }
        LocalStorage::configurePrefs(dir.path());
        AppState state;
        MyApp window(state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Uses the frame geometry, since a visible title bar also counts as reachable. At least
        // 100x50 pixels must lie within the desktop; the exact position is left open.
        const QRect onScreen = window.frameGeometry().intersected(desktop);
        QVERIFY2(onScreen.width() >= 100 && onScreen.height() >= 50,
                 qPrintable(QStringLiteral("window at %1,%2").arg(window.x()).arg(window.y())));
        window.close();
    }

    void firstRunFitsTheScreen()
    {
        QTemporaryDir dir;
        // The folder is new, so there is no stored geometry and the window has to work out its
        // own.
        LocalStorage::configurePrefs(dir.path());
        AppState state;
        MyApp window(state);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // boundedTo() takes the smaller value for width and height separately: a default of
        // 1000x600 on an available area of 800x700 would become 800x600.
        QCOMPARE(window.size(), MyApp::defaultSize().boundedTo(available.size()));
        // Centred on it (a window frame, when there is one, may reach past the edges).
        QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 20);
        // The vertical tolerance is twice the horizontal one.
        QVERIFY(qAbs(window.geometry().center().y() - available.center().y()) <= 40);
    }
};

QTEST_MAIN(TestLaunchSettings)
#include "tst_launch_settings.moc"
