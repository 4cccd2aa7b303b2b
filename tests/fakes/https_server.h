#pragma once

#include "tests/fakes/tls_certificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

#include <functional>
#include <memory>

namespace fakes {

struct HttpRequest {
    QByteArray method;
    QByteArray target;                 // path and query as sent, still encoded
    QList<QString> segments;           // the path split at "/", each decoded
    QList<QByteArray> encodedSegments; // the same, still encoded
    QMap<QString, QString> query;      // decoded
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// One answer to give, now or later. A long-poll keeps it until something arrives; a fault breaks the
// connection off or closes it instead. Answering twice, or after the client went away, does nothing.
class HttpReply {
public:
    void respond(int status, const QByteArray& body,
                 const QByteArray& contentType = QByteArrayLiteral("application/json; charset=UTF-8"),
                 const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    // An answer without a length: the body ends where the server closes the connection.
    void respondUntilClose(int status, const QByteArray& body,
                           const QByteArray& contentType = QByteArrayLiteral("application/octet-stream"));
    // Breaks the connection off at once.
    void drop();
    // Closes the connection in good order (the TLS closing alert, then the TCP end) without an answer, as a
    // server does whose keep-alive time ran out just as the request came in.
    void close();
    [[nodiscard]] bool isOpen() const;

private:
    friend class HttpsServer;
    void answer(int status, const QByteArray& body, const QByteArray& contentType,
                const QList<std::pair<QByteArray, QByteArray>>& headers, bool closeAfter);
    QPointer<QSslSocket> m_socket;
    std::function<void()> m_done;
    bool m_answered = false;
};
using HttpReplyPtr = std::shared_ptr<HttpReply>;

// A small HTTP/1.1 server over TLS on 127.0.0.1 with a port chosen by the system, for fakes whose answers
// must be held back, delayed or broken off: one request at a time per connection, keep-alive.
class HttpsServer : public QObject {
public:
    explicit HttpsServer(const TlsIdentity& identity = TlsIdentity::forThisRun(), QObject* parent = nullptr);
    ~HttpsServer() override;

    [[nodiscard]] quint16 port() const;
    // "127.0.0.1:<port>", what a client takes as its origin.
    [[nodiscard]] QString origin() const;
    // Closes, in good order, every connection that waits for its next request, as a server does when their
    // keep-alive time runs out.
    void closeIdleConnections();

protected:
    virtual void handle(const HttpRequest& request, HttpReplyPtr reply) = 0;

private:
    struct Connection {
        QByteArray buffer;
        bool busy = false;
    };
    void accept();
    void readFrom(QSslSocket* socket);

    QSslServer m_server;
    QHash<QSslSocket*, Connection> m_connections;
};

} // namespace fakes
