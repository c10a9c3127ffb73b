#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made with the openssl command when a test asks for them, so that no private key
// ever lives in the repository. Files (PEM) stay until the object goes.
//
//   TestCertificates pki;
//   QVERIFY2(pki.make(), qPrintable(pki.errorString()));
//   backend options: --tls-cert pki.serverCertificate() --tls-key pki.serverKey()
//   client trust:    pki.authority()
class TestCertificates {
public:
    bool make();
    QString errorString() const { return m_error; }

    QString authority() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString serverCertificate() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString serverKey() const { return m_dir.filePath(QStringLiteral("server.key")); }
    // A second authority that signed nothing here: trusting only it must refuse the server.
    QString otherAuthority() const { return m_dir.filePath(QStringLiteral("other-ca.pem")); }

private:
    bool openssl(const QStringList& arguments);

    QTemporaryDir m_dir;
    QString m_error;
};
