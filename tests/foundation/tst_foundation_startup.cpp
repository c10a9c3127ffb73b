// The start-up steps that need no window: each early stop, in its order, with a clear reason;
// and a start that goes through leaves the backend client configured from ".env" and the store.
#include "api/Enviroment.h"
#include "api/restApi.h"
#include "HttpStub.h"
#include "services/LocalStorage.h"
#include "services/Startup.h"

#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A start-up attempt: the text it stopped with, or a null text when it went through.
QString stopOf(const Startup::Options& options)
{
    try {
        Startup::prepare(options);
    } catch (const StartupError& error) {
        return error.text();
    }
    return {};
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void earlyStops_data();
    void earlyStops();
    void stepsRunInTheirOrder();
    void packagedConfigurationIsTheRepositorys();
    void startConfiguresTheClientFromEnvAndStore();

private:
    QString writeEnv(const QByteArray& content);

    QTemporaryDir m_dir;
    int m_files = 0;
};

void StartupTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QStandardPaths::setTestModeEnabled(true);
}

void StartupTest::cleanup()
{
    LocalStorage::close();
}

QString StartupTest::writeEnv(const QByteArray& content)
{
    const QString path = m_dir.filePath(QString("env-%1").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

void StartupTest::earlyStops_data()
{
    QTest::addColumn<QByteArray>("env"); // "<missing>" for no file at all
    QTest::addColumn<QString>("stop");   // part of the reason, or empty when start-up goes through

    const QString missingUrl = "No esta configurado el url";
    QTest::newRow("no file") << QByteArray("<missing>") << "No se encontró";
    QTest::newRow("empty file") << QByteArray() << "está vacía";
    QTest::newRow("blank lines only") << QByteArray("\n  \n\t\n") << "está vacía";
    QTest::newRow("comments only") << QByteArray("# nothing here\n") << missingUrl;
    QTest::newRow("other keys only") << QByteArray("OTHER=1\nAPI=2\n") << missingUrl;
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe=\x01\n\x80\x81", 8) << missingUrl;
    QTest::newRow("malformed lines around a good one")
        << QByteArray("=oops\nno equals sign\n  API_URL = http://127.0.0.1:9 # local\n9BAD=1\n") << QString();
    QTest::newRow("scheme without host") << QByteArray("API_URL=http://\n") << "http://";
    QTest::newRow("no scheme") << QByteArray("API_URL=localhost\n") << "localhost";
    QTest::newRow("absurd text") << QByteArray("API_URL=[::1:::]]\n") << "[::1:::]]";
    QTest::newRow("plain http to another machine")
        << QByteArray("API_URL=http://backend.example.com:8787\n") << "usa http:// sin cifrar";
    QTest::newRow("certificate file that is not there")
        << QByteArray("API_URL=https://backend.example.com\nAPI_CA_FILE=/nonexistent/ca.pem\n")
        << "No se pudo leer el certificado de API_CA_FILE";
    QTest::newRow("empty value") << QByteArray("API_URL=\n") << QString(); // goes on; requests fail later
    QTest::newRow("windows line ends") << QByteArray("API_URL=http://127.0.0.1:9\r\n") << QString();
    QTest::newRow("export and quotes") << QByteArray("export API_URL='http://127.0.0.1:9'\n") << QString();
}

void StartupTest::earlyStops()
{
    QFETCH(QByteArray, env);
    QFETCH(QString, stop);
    Startup::Options options;
    options.envPath = env == "<missing>" ? m_dir.filePath("absent.env") : writeEnv(env);
    options.prefsFolder = m_dir.filePath("prefs");
    const QString text = stopOf(options);
    if (stop.isEmpty()) {
        QVERIFY2(text.isNull(), qPrintable(text));
        QVERIFY(LocalStorage::isOpen());
    } else {
        QVERIFY2(!text.isNull(), "start-up went through");
        QVERIFY2(text.contains(stop), qPrintable(text));
    }
}

void StartupTest::stepsRunInTheirOrder()
{
    // A preference folder that cannot be made (a file is in the way) and one whose store file is a
    // folder: both stop start-up at the store, after ".env" and before the backend client.
    QFile blocker(m_dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(QDir().mkpath(m_dir.filePath("odd/preferences.ini")));
    const QString storeStop = "No se pudo abrir el almacén de preferencias";

    for (const QString& folder : {m_dir.filePath("blocker/prefs"), m_dir.filePath("odd")}) {
        Startup::Options options;
        options.prefsFolder = folder;
        options.envPath = writeEnv("API_URL=http://127.0.0.1:9\n");
        QString text = stopOf(options);
        QVERIFY2(text.contains(storeStop), qPrintable(text));
        QVERIFY(!LocalStorage::isOpen());

        options.envPath = m_dir.filePath("absent.env"); // step 1 fails before the store is tried
        text = stopOf(options);
        QVERIFY2(text.contains("No se encontró"), qPrintable(text));

        options.envPath = writeEnv("OTHER=1\n"); // the store stops start-up before the address is checked
        text = stopOf(options);
        QVERIFY2(text.contains(storeStop), qPrintable(text));
    }
}

void StartupTest::packagedConfigurationIsTheRepositorys()
{
    QFile repository(QStringLiteral(SSHDESK_REPOSITORY_ENV));
    QVERIFY(repository.open(QIODevice::ReadOnly));
    QString expected;
    for (const QByteArray& line : repository.readAll().split('\n')) {
        if (line.trimmed().startsWith("API_URL="))
            expected = QString::fromUtf8(line.trimmed().mid(8));
    }
    QVERIFY(!expected.isEmpty());

    Startup::Options options; // the packaged ":/.env"
    options.prefsFolder = m_dir.filePath("prefs");
    const QString text = stopOf(options);
    QVERIFY2(text.isNull(), qPrintable(text));
    QCOMPARE(Enviroment::apiUrl(), expected);
    QCOMPARE(restApi::baseUrl(), expected);
}

void StartupTest::startConfiguresTheClientFromEnvAndStore()
{
    HttpStub stub;
    QVERIFY(stub.listen());
    // A token left in the plain file by an older run: start-up moves it out of the file and the
    // client sends it from the first request on.
    const QString folder = m_dir.filePath("prefs-with-token");
    QVERIFY(QDir().mkpath(folder));
    {
        QSettings older(folder + "/preferences.ini", QSettings::IniFormat);
        older.setValue("token", "older-run-token");
        older.setValue("correoPersonal", "ana@example.com");
    }
    Startup::Options options;
    options.prefsFolder = folder;
    options.envPath = writeEnv("API_URL=" + stub.baseUrl().toUtf8() + "\n");
    const QString text = stopOf(options);
    QVERIFY2(text.isNull(), qPrintable(text));
    QCOMPARE(restApi::baseUrl(), stub.baseUrl());
    QCOMPARE(LocalStorage::prefs().getString("correoPersonal"), std::optional<QString>("ana@example.com"));

    stub.enqueue(HttpStub::json(200, "{}"));
    QObject context;
    QEventLoop loop;
    restApi::httpGet("/auth").then(&context, [&](const QJsonValue&) { loop.quit(); }).onFailed(&context, [&] {
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(stub.requests().size(), 1);
    QCOMPARE(stub.requests().at(0).header("x-token"), QByteArray("older-run-token"));

    // Reconfiguring after the token is removed sends the empty text.
    LocalStorage::prefs().remove("token");
    restApi::configureDio();
    stub.enqueue(HttpStub::json(200, "{}"));
    restApi::httpGet("/auth").then(&context, [&](const QJsonValue&) { loop.quit(); });
    loop.exec();
    QCOMPARE(stub.requests().size(), 2);
    QVERIFY(stub.requests().at(1).hasHeader("x-token"));
    QCOMPARE(stub.requests().at(1).header("x-token"), QByteArray(""));
}

int main(int argc, char** argv)
{
    // Never reach the developer's own keyring from here: without D-Bus the token store keeps the
    // token for the run, which is all these cases need.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        qunsetenv(name);
    QCoreApplication app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_foundation_startup.moc"
