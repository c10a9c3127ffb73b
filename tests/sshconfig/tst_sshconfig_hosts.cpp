// Reading a user's OpenSSH configuration: the concrete aliases and what each resolves to, from a
// fixture home folder of this test's own (never the real ~/.ssh).

#include "platform/ssh/SshConfigHosts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class TestSshConfigHosts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aliasesAndWhatTheyResolveTo_data();
    void aliasesAndWhatTheyResolveTo();
    void onlyConcreteAliasesInFileOrder();
    void noUserMeansTheLocalAccount();
    void missingFileGivesNoHosts();
    void pathsWithPercentAndBlanksAreRead();
    void listingRunsNoCommandOfTheConfig();

private:
    static QString fixtureHome() { return QStringLiteral(SSHCONFIG_FIXTURE "/home"); }
    static QList<SshConfigHost> fixtureHosts() { return SshConfigHosts::read(SshConfigPaths::ofHome(fixtureHome())); }
};

void TestSshConfigHosts::aliasesAndWhatTheyResolveTo_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("identityFile");
    QTest::addColumn<QString>("proxyJump");

    const QString ssh = fixtureHome() + QStringLiteral("/.ssh/");
    const QString fallbackKey = ssh + QStringLiteral("id_default");
    // From conf.d/*.conf (relative glob); the later `Host *` fills User and IdentityFile.
    QTest::newRow("glob include") << "app"
                                  << "app.lan"
                                  << "everyone" << 3000 << fallbackKey << "";
    QTest::newRow("keyword=value") << "cache"
                                   << "cache"
                                   << "cacheuser" << 2222 << fallbackKey << "";
    // From extra/jump.conf (relative path); a quoted IdentityFile with a blank and `~`.
    QTest::newRow("plain include") << "bastion"
                                   << "bastion.example.org"
                                   << "everyone" << 2222 << ssh + QStringLiteral("id bastion") << "";
    // Two names on one Host line; %h in HostName; the first User and IdentityFile win; the
    // Include inside their block applies to them only.
    QTest::newRow("first name") << "web"
                                << "web.example.org"
                                << "deploy" << 2201 << ssh + QStringLiteral("id_web") << "webjump";
    QTest::newRow("second name") << "web-alias"
                                 << "web-alias.example.org"
                                 << "deploy" << 2201 << ssh + QStringLiteral("id_web") << "webjump";
    // ProxyJump before ProxyCommand wins; a Match on the HostName (ssh matches `host` after
    // HostName) before `Host *` sets the port.
    QTest::newRow("jump and match") << "db"
                                    << "10.0.0.7"
                                    << "everyone" << 4444 << fallbackKey << "bastion,edge:2222";
    // A concrete name among patterns on one Host line.
    QTest::newRow("beside patterns") << "gateway"
                                     << "gateway"
                                     << "internal" << 2222 << fallbackKey << "";
    // ProxyCommand first: ssh ignores the later ProxyJump.
    QTest::newRow("command first") << "pc"
                                   << "pc"
                                   << "everyone" << 2222 << fallbackKey << "";
    QTest::newRow("defaults only") << "plain"
                                   << "plain"
                                   << "everyone" << 2222 << fallbackKey << "";
}

void TestSshConfigHosts::aliasesAndWhatTheyResolveTo()
{
    QFETCH(QString, alias);
    const QList<SshConfigHost> hosts = fixtureHosts();
    const auto found =
        std::find_if(hosts.cbegin(), hosts.cend(), [&](const SshConfigHost& h) { return h.alias == alias; });
    QVERIFY2(found != hosts.cend(), qPrintable(alias));
    QTEST(found->hostName, "hostName");
    QTEST(found->user, "user");
    QTEST(found->port, "port");
    QTEST(found->identityFile, "identityFile");
    QTEST(found->proxyJump, "proxyJump");
}

void TestSshConfigHosts::onlyConcreteAliasesInFileOrder()
{
    QStringList aliases;
    for (const SshConfigHost& host : fixtureHosts())
        aliases << host.alias;
    // Included files where their Include stands; no `*`, `*.internal`, `!skip.internal`; nothing
    // from the file the glob does not match; each name once.
    const QStringList expected{QStringLiteral("app"),     QStringLiteral("cache"),     QStringLiteral("bastion"),
                               QStringLiteral("web"),     QStringLiteral("web-alias"), QStringLiteral("db"),
                               QStringLiteral("gateway"), QStringLiteral("pc"),        QStringLiteral("plain")};
    QCOMPARE(aliases, expected);
}

void TestSshConfigHosts::noUserMeansTheLocalAccount()
{
    const QString fixture = QStringLiteral(SSHCONFIG_FIXTURE);
    const QList<SshConfigHost> hosts =
        SshConfigHosts::read({fixture + QStringLiteral("/nodefaults.conf"), fixture, fixture});
    QCOMPARE(hosts.size(), 1);
    const passwd* account = ::getpwuid(::getuid());
    QVERIFY(account);
    QCOMPARE(hosts.first().alias, QStringLiteral("lone"));
    QCOMPARE(hosts.first().hostName, QStringLiteral("lone.example.org"));
    QCOMPARE(hosts.first().user, QString::fromLocal8Bit(account->pw_name));
    QCOMPARE(hosts.first().port, 2022);
    QCOMPARE(hosts.first().identityFile, QString());
}

void TestSshConfigHosts::missingFileGivesNoHosts()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(SshConfigHosts::read(SshConfigPaths::ofHome(home.path())).isEmpty());
}

void TestSshConfigHosts::pathsWithPercentAndBlanksAreRead()
{
    // A '%' and blanks in the home folder are no tokens and no word breaks.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString home = root.filePath(QStringLiteral("100% my home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.ssh/more")));
    QFile config(home + QStringLiteral("/.ssh/config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("Include more/*\nHost *\n  User all\n");
    config.close();
    QFile more(home + QStringLiteral("/.ssh/more/one"));
    QVERIFY(more.open(QIODevice::WriteOnly));
    more.write("Host one\n  HostName one.example.org\n  Port 2200\n  IdentityFile ~/k\n");
    more.close();

    const QList<SshConfigHost> hosts = SshConfigHosts::read(SshConfigPaths::ofHome(home));
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.first().hostName, QStringLiteral("one.example.org"));
    QCOMPARE(hosts.first().port, 2200);
    QCOMPARE(hosts.first().user, QStringLiteral("all"));
    QCOMPARE(hosts.first().identityFile, home + QStringLiteral("/k"));
}

void TestSshConfigHosts::listingRunsNoCommandOfTheConfig()
{
    // libssh runs `Match exec` commands while it reads; opening the import must not.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString ran = home.filePath(QStringLiteral("ran"));
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".ssh"))));
    QFile config(home.filePath(QStringLiteral(".ssh/config")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("Host box\n"
                                "  HostName box.example.org\n"
                                "Match host box.example.org exec \"touch '%1'\"\n"
                                "  Port 9999\n"
                                "  IdentityFile ~/exec-key\n"
                                "Match all\n"
                                "  User everyone\n")
                     .arg(ran)
                     .toUtf8());
    config.close();

    const QList<SshConfigHost> hosts = SshConfigHosts::read(SshConfigPaths::ofHome(home.path()));
    QVERIFY(!QFile::exists(ran));
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.first().port, 22);
    QCOMPARE(hosts.first().identityFile, QString());
    // The blocks after it are read as before.
    QCOMPARE(hosts.first().user, QStringLiteral("everyone"));
}

QTEST_GUILESS_MAIN(TestSshConfigHosts)
#include "tst_sshconfig_hosts.moc"
