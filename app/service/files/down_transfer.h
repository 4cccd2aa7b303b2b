#pragma once

#include "app/service/files/downloads.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

namespace app {

// One running transfer of Down; it deletes itself after its end has been reported.
class DownTransfer final : public QObject {
    Q_OBJECT
public:
    DownTransfer(QString url, DownLoadUtils utils, qint64 offset);

    // Opens the receiving file and sends the request; false (with error) when the file cannot be made.
    bool start(QString* error);
    [[nodiscard]] bool hasStarted() const { return m_started; }
    [[nodiscard]] const QString& failure() const { return m_failure; }

Q_SIGNALS:
    // The header arrived (ok) or the request failed before it.
    void started(bool ok, QString error);

private:
    void onHeader();
    void onFinished();
    QCoro::Task<> pump();
    void complete();
    void fail(const QString& error);

    QString m_url;
    DownLoadUtils m_utils;
    qint64 m_offset = 0;
    qint64 m_total = 0;
    qint64 m_received = 0;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    bool m_started = false;
    bool m_pumping = false;
    bool m_finished = false;
    bool m_ended = false;
    QString m_failure;
};

} // namespace app
