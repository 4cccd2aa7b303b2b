/*
 * Turns the bytes of TLS connections into requests and hands them, with a reply object, to the
 * subclass's handle(). Signals drive it: accept() enters a socket in the connection table,
 * readFrom() collects its bytes there and marks it busy once a request is complete. Answering
 * through the reply clears that mark and, if more bytes wait, schedules the next read. Dropping or
 * closing leaves the mark set, and the entry goes when the socket reports its end.
 */
#include "tests/fakes/https_server.h"

#include <QHostAddress>
#include <QUrl>

#include <stdexcept>

namespace fakes {

namespace {
// Checked while the blank line after the headers has not come; a body does not count against it.
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;

// The default keeps the status line in three parts for a code not listed: 418 gives "418 Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QString decoded(const QByteArray& part) { return QUrl::fromPercentEncoding(part); }
} // namespace

void HttpReply::respond(int status, const QByteArray& body, const QByteArray& contentType,
                        const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    // The length counts bytes, so the client finds the end of the body while the connection stays
    // open. Extra headers are added after these two and replace neither.
    QList<std::pair<QByteArray, QByteArray>> all{{"Content-Length", QByteArray::number(body.size())},
                                                 {"Connection", "keep-alive"}};
    all.append(headers);
    answer(status, body, contentType, all, false);
}

void HttpReply::respondUntilClose(int status, const QByteArray& body, const QByteArray& contentType)
{
    answer(status, body, contentType, {{"Connection", "close"}}, true);
}

void HttpReply::answer(int status, const QByteArray& body, const QByteArray& contentType,
                       const QList<std::pair<QByteArray, QByteArray>>& headers, bool closeAfter)
{
    // answer(), drop() and close() share this flag, so the first of them decides and later calls
    // change nothing.
    if (m_answered) {
        return;
    }
    m_answered = true;
    // The pointer is null once the socket is deleted. Even then m_done runs below.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
        head += "Content-Type: " + contentType + "\r\n";
        for (const auto& [name, value] : headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "\r\n";
        m_socket->write(head + body);
        if (closeAfter) {
            // Qt sends what is already written before it closes, so the body is not cut short.
            m_socket->disconnectFromHost();
        }
    }
    if (m_done) {
        // Emptied before the call, so the callback cannot run twice and what it captured is
        // released.
        std::exchange(m_done, {})();
    }
}

void HttpReply::drop()
{
    if (m_answered) {
        return;
    }
    // m_done is not run: the connection must not take another request.
    m_answered = true;
    if (m_socket) {
        m_socket->abort();
    }
}

void HttpReply::close()
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    if (m_socket) {
        m_socket->disconnectFromHost();
    }
}

bool HttpReply::isOpen() const
{
    return !m_answered && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

HttpsServer::HttpsServer(const TlsIdentity& identity, QObject* parent)
    : QObject(parent)
{
    m_server.setSslConfiguration(identity.serverConfiguration());
    // The TLS settings are in place before listen(), so the first client already gets them.
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] { accept(); });
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("fake server cannot listen: " + m_server.errorString().toStdString());
    }
}

HttpsServer::~HttpsServer()
{
    m_server.close();
    // The table is emptied and the signals are cut first, because abort() can report the
    // disconnection at once and would call back into this object.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QSslSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 HttpsServer::port() const { return m_server.serverPort(); }

QString HttpsServer::origin() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void HttpsServer::closeIdleConnections()
{
    // Collected first: a socket may report its end, and leave the table, while it is being closed.
    QList<QPointer<QSslSocket>> idle;
    for (auto connection = m_connections.cbegin(); connection != m_connections.cend(); ++connection) {
        // A partly received request counts as work in progress, so its connection stays open.
        if (!connection->busy && connection->buffer.isEmpty()) {
            idle.append(connection.key());
        }
    }
    for (const QPointer<QSslSocket>& socket : idle) {
        if (socket) {
            socket->disconnectFromHost();
        }
    }
}

void HttpsServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (!socket) {
            continue;
        }
        // The entry must exist before readFrom() runs, which ignores sockets it does not find in
        // the table.
        m_connections.insert(socket, Connection{});
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before the signal was connected would not be announced again.
        readFrom(socket);
    }
}

void HttpsServer::readFrom(QSslSocket* socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end()) {
        return;
    }
    // Taken in even while a request is being answered; a following request waits in the buffer.
    // The iterator is not used after abort() or handle(), since both can remove the entry.
    found->buffer += socket->readAll();
    if (found->busy) {
        return;
    }
    const qsizetype headerEnd = found->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (found->buffer.size() > kMaxHeaderBytes) {
            socket->abort();
        }
        return;
    }
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes off.
    const QList<QByteArray> lines = found->buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        socket->abort();
        return;
    }
    HttpRequest request;
    request.method = requestLine.at(0);
    request.target = requestLine.at(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines.at(index).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Nothing has left the buffer yet, so the next call parses the headers again. With headerEnd
    // 100 and length 20, 124 bytes are needed.
    if (found->buffer.size() < headerEnd + 4 + length) {
        return;
    }
    request.body = found->buffer.mid(headerEnd + 4, length);
    found->buffer.remove(0, headerEnd + 4 + length);

    const qsizetype mark = request.target.indexOf('?');
    const QByteArray path = mark < 0 ? request.target : request.target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    // Split before decoding, so an encoded slash stays inside its segment: "/v1//a%2Fb" gives "v1"
    // and "a/b", the empty part being skipped.
    for (const QByteArray& segment : path.split('/')) {
        if (!segment.isEmpty()) {
            request.encodedSegments.append(segment);
            request.segments.append(decoded(segment));
        }
    }
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype equals = pair.indexOf('=');
        // "a=1&b&a=2" gives "2" for a, the last one winning, and a null string for b.
        request.query.insert(decoded(equals < 0 ? pair : pair.left(equals)),
                             equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
    }

    // Set before handle(), which may answer at once; set afterwards, it would undo the release and
    // block the connection.
    found->busy = true;
    auto reply = std::make_shared<HttpReply>();
    reply->m_socket = socket;
    QPointer<QSslSocket> guard(socket);
    reply->m_done = [this, guard] {
        if (!guard) {
            return;
        }
        auto connection = m_connections.find(guard.data());
        if (connection != m_connections.end()) {
            connection->busy = false;
            if (!connection->buffer.isEmpty() || guard->bytesAvailable() > 0) {
                // Queued, so that an answer given inside handle() does not nest another readFrom()
                // in the running one. Qt drops the call if the server is gone by then.
                QMetaObject::invokeMethod(this, [this, guard] {
                    if (guard) {
                        readFrom(guard.data());
                    }
                }, Qt::QueuedConnection);
            }
        }
    };
    handle(request, std::move(reply));
}

} // namespace fakes
