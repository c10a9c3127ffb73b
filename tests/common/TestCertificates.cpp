/*
 * Makes a small test PKI by running the openssl command inside a temporary folder: two self-signed
 * authorities, then a server key with its signing request, then a server certificate signed by the
 * first authority. make() writes the extension file first and runs the openssl steps as one &&
 * chain, so the first step that fails ends the run and leaves its message in m_error. The relative
 * file names used here are the ones the path getters of the class look up in the same folder.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

bool TestCertificates::openssl(const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when the program could not be started, and then
    // errorString() tells why. For a run that ended with a bad exit code the reason is in the
    // output, which holds stderr too because the channels are merged.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error =
            QStringLiteral("openssl %1 failed: %2 %3")
                .arg(arguments.join(QLatin1Char(' ')), process.errorString(), QString::fromUtf8(process.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::make()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = extensions.errorString();
        return false;
    }
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk; openssl reads it from there through -extfile.
    extensions.close();
    // With -nodes the keys are written unencrypted, so openssl has no passphrase to ask for and
    // cannot stall on a prompt.
    const QStringList newKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
    const auto authority = [&](const QString& name, const QString& subject) {
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                       QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                   name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), subject});
    };
    // The last step needs ca.pem and ca.key from the first and server.csr from the third, so those
    // must stay ahead of it.
    return authority(QStringLiteral("ca"), QStringLiteral("/CN=SSHDesk test authority")) &&
           authority(QStringLiteral("other-ca"), QStringLiteral("/CN=Unrelated test authority")) &&
           openssl(QStringList{QStringLiteral("req")} + newKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                               QStringLiteral("server.csr"), QStringLiteral("-subj"),
                               QStringLiteral("/CN=127.0.0.1")}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                    QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                    QStringLiteral("server.pem")});
}
