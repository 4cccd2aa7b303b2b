#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace fakes {

// A self-signed certificate and its key for 127.0.0.1 and localhost, made in memory for one run of the
// tests or of the local server. Servers present it; clients trust it through clientConfiguration(), which
// holds it as the only authority, so nothing has to ignore certificate errors.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey privateKey;

    // A fresh key pair and certificate, valid from an hour ago for two days.
    static TlsIdentity generate();
    // One identity per process, made at first use.
    static const TlsIdentity& forThisRun();

    // For QSslServer or QAbstractHttpServer::sslSetup.
    [[nodiscard]] QSslConfiguration serverConfiguration() const;
    // The client's side: this certificate as the one trusted authority, peers verified.
    [[nodiscard]] QSslConfiguration clientConfiguration() const;
};

} // namespace fakes
