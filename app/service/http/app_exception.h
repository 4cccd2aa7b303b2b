#pragma once

#include <QString>

#include <exception>
#include <string>

namespace app {

// The failure family of server calls. Every member carries a message; AppException and its descendants
// also carry an integer status. Controllers catch BaseException and show message().
class BaseException : public std::exception {
public:
    explicit BaseException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toStdString())
    {
    }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }
    // A readable name of the kind, for logs and dumps.
    [[nodiscard]] virtual QString kind() const { return QStringLiteral("BaseException"); }

private:
    QString m_message;
    std::string m_what;
};

// Envelope failures, non-200 replies, connection time-out (status 0), cancellation (status 5) and
// foreign failures (status -1).
class AppException : public BaseException {
public:
    AppException(qint64 status, QString message)
        : BaseException(std::move(message))
        , m_status(status)
    {
    }
    [[nodiscard]] qint64 status() const { return m_status; }
    [[nodiscard]] QString kind() const override { return QStringLiteral("AppException"); }

private:
    qint64 m_status;
};

// A login reply of status 0 without its record: the user has been told already ("login_failed").
class MissingLoginRecordException final : public AppException {
public:
    explicit MissingLoginRecordException(QString message)
        : AppException(-1, std::move(message))
    {
    }
};

class BaseApiException : public AppException {
public:
    using AppException::AppException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("BaseApiException"); }
};

// An HTTP error reply; status is the HTTP status.
class ApiException : public BaseApiException {
public:
    using BaseApiException::BaseApiException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("ApiException"); }
};

class NotFoundException final : public ApiException {
public:
    explicit NotFoundException(QString message)
        : ApiException(404, std::move(message))
    {
    }
    [[nodiscard]] QString kind() const override { return QStringLiteral("NotFoundException"); }
};

class ServiceUnavailableException final : public BaseApiException {
public:
    explicit ServiceUnavailableException(QString message)
        : BaseApiException(503, std::move(message))
    {
    }
    [[nodiscard]] QString kind() const override { return QStringLiteral("ServiceUnavailableException"); }
};

// A transport failure of no known kind.
class NetworkException final : public BaseException {
public:
    using BaseException::BaseException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("NetworkException"); }
};

class ConnectionErrorException final : public BaseException {
public:
    using BaseException::BaseException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("ConnectionErrorException"); }
};

class BadCertificateException final : public BaseException {
public:
    using BaseException::BaseException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("BadCertificateException"); }
};

// A send or receive time-out (a connection time-out is AppException status 0).
class RequestTimeoutException final : public BaseException {
public:
    using BaseException::BaseException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("RequestTimeoutException"); }
};

// An argument of an operation that must be a decimal number is not one; raised before anything is sent.
class IdFormatException final : public BaseException {
public:
    using BaseException::BaseException;
    [[nodiscard]] QString kind() const override { return QStringLiteral("FormatException"); }
};

} // namespace app
