
#include "tools/dev_server/dev_register.h"
#include "tools/dev_server/dev_world.h"
#include "tools/dev_server/request_fields.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr char kUploadPrefix[] = "/dev/upload/";
constexpr qint64 kFirstRegisteredId = 90001;

QString randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char& byte : raw) {
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return QString::fromLatin1(raw.toHex());
}

} // namespace

QList<QPair<qint64, QString>> seededQuestions()
{
    return {{1, QStringLiteral("What was the name of your first pet?")},
            {2, QStringLiteral("In which city were you born?")},
            {3, QStringLiteral("What is your favourite book?")},
            {4, QStringLiteral("What was the model of your first car?")},
            {5, QStringLiteral("What is your mother's maiden name?")}};
}

std::map<QString, FormPart> multipartParts(const ApiRequest& request)
{
    std::map<QString, FormPart> parts;
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0) {
        return parts;
    }
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"') && boundary.endsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray marker = "--" + boundary;
    const QByteArray& body = request.body;
    qsizetype start = body.indexOf(marker);
    while (start >= 0) {
        start += marker.size();
        if (body.mid(start, 2) == "--") {
            break;
        }
        start += 2; // CRLF after the marker
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", start);
        const qsizetype next = body.indexOf(marker, start);
        if (headersEnd < 0 || next < 0) {
            break;
        }
        const QByteArray headers = body.mid(start, headersEnd - start);
        const QByteArray content = body.mid(headersEnd + 4, next - headersEnd - 4 - 2);
        const auto value = [&headers](const QByteArray& name) -> QString {
            const qsizetype from = headers.indexOf(name + "=\"");
            if (from < 0) {
                return {};
            }
            const qsizetype begin = from + name.size() + 2;
            return QString::fromUtf8(headers.mid(begin, headers.indexOf('"', begin) - begin));
        };
        parts[value("name")] = {value("filename"), content};
        start = next;
    }
    return parts;
}

const DevWorld::Account* DevWorld::registeredAccount(qint64 userId) const
{
    for (const Account& account : m_registry->accounts) {
        if (account.userId == userId) {
            return &account;
        }
    }
    return nullptr;
}

const DevWorld::Account* DevWorld::registeredByToken(const QString& token) const
{
    for (const Account& account : m_registry->accounts) {
        if (!token.isEmpty() && account.token() == token) {
            return &account;
        }
    }
    return nullptr;
}

QString DevWorld::passwordOf(const Account& account) const
{
    const auto changed = m_registry->passwords.find(account.userId);
    if (changed != m_registry->passwords.end()) {
        return changed->second;
    }
    return QString::fromStdString(account.record.value("password", std::string()));
}

const DevWorld::Account* DevWorld::accountNamed(const QString& name) const
{
    for (const Account& account : m_accounts) {
        if (QString::fromStdString(account.record.value("qk_account", std::string())) == name) {
            return &account;
        }
    }
    for (const Account& account : m_registry->accounts) {
        if (QString::fromStdString(account.record.value("qk_account", std::string())) == name) {
            return &account;
        }
    }
    return nullptr;
}

QByteArray DevWorld::uploadedPicture(const QString& path, QByteArray& contentType) const
{
    if (!path.startsWith(QLatin1String(kUploadPrefix))) {
        return {};
    }
    const auto found = m_registry->pictures.find(path);
    if (found == m_registry->pictures.end()) {
        return {};
    }
    contentType = found->second.first;
    return found->second.second;
}

void DevWorld::installRegisterRoutes(fakes::FakeApiServer& server, const QString& origin) const
{
    auto registry = m_registry;
    server.on(QStringLiteral("usercenter/user/verify/list"), [](const ApiRequest&) {
        Json list = Json::array();
        for (const auto& [id, question] : seededQuestions()) {
            list.push_back(Json{{"user_id", id}, {"question", question.toStdString()}, {"remark", ""}, {"status", 1},
                                {"ub_operator_id", 0}});
        }
        const auto total = list.size();
        return ApiAnswer::success(Json{{"list", std::move(list)}, {"pageSize", 20}, {"total", total}});
    });
    // The code goes to the server's log, where a developer reads it.
    server.on(QStringLiteral("usercenter/user/send_email_code"), [registry](const ApiRequest& request) {
        const QString email = fieldText(request.json(), "email").trimmed().toLower();
        if (email.isEmpty() || !email.contains(QLatin1Char('@'))) {
            return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
        }
        const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
        registry->codes[email] = code;
        qInfo().noquote() << "dev server: e-mail code for" << email << "is" << code;
        return ApiAnswer::success();
    });
    server.on(QStringLiteral("usercenter/user/verify/confirm"), [this, registry](const ApiRequest& request) {
        const Json body = request.json();
        const Account* account = accountNamed(fieldText(body, "qk_account"));
        const auto answers = account ? registry->answers.find(account->userId) : registry->answers.end();
        bool right = answers != registry->answers.end();
        if (right) {
            const QuestionAnswers& stored = answers->second;
            right = fieldText(body, "question_one_id") == QString::number(stored.firstId) &&
                    fieldText(body, "question_two_id") == QString::number(stored.secondId) &&
                    fieldText(body, "question_one_answer").trimmed().compare(stored.firstAnswer, Qt::CaseInsensitive) == 0 &&
                    fieldText(body, "question_two_answer").trimmed().compare(stored.secondAnswer, Qt::CaseInsensitive) == 0;
        }
        if (!right) {
            return ApiAnswer::success(Json{{"is_verify", false}});
        }
        const QString check = randomHex(16);
        registry->checks[account->userId] = check;
        return ApiAnswer::success(Json{{"is_verify", true}, {"check_random", check.toStdString()}});
    });
    server.on(QStringLiteral("usercenter/user/register"), [this, registry, origin](const ApiRequest& request) {
        const Json body = request.json();
        const QString name = fieldText(body, "qk_account");
        const QString password = fieldText(body, "password");
        if (name.size() < 3 || name.size() > 15 || password.size() < 6) {
            return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
        }
        if (accountNamed(name)) {
            return ApiAnswer::failure(20011, QStringLiteral("account_already_exists"));
        }
        const QString email = fieldText(body, "qk_email").trimmed().toLower();
        const QString code = fieldText(body, "verifiycode");
        const bool byCode = !code.isEmpty() && registry->codes.count(email) && registry->codes[email] == code;
        const qint64 firstId = fieldText(body, "question_one_id").toLongLong();
        const qint64 secondId = fieldText(body, "question_two_id").toLongLong();
        const QString firstAnswer = fieldText(body, "question_one_answer").trimmed();
        const QString secondAnswer = fieldText(body, "question_two_answer").trimmed();
        const bool byQuestions =
            firstId > 0 && secondId > 0 && firstId != secondId && !firstAnswer.isEmpty() && !secondAnswer.isEmpty();
        if (!byCode && !byQuestions) {
            return ApiAnswer::failure(20012, QStringLiteral("verification_code_error"));
        }
        if (byCode) {
            registry->codes.erase(email);
        }
        const qint64 userId = kFirstRegisteredId + static_cast<qint64>(registry->accounts.size());
        Account account;
        account.userId = userId;
        account.record = Json::object();
        account.record["userId"] = userId;
        account.record["random_uid"] = 3000000 + userId;
        account.record["userUUid"] = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId).toStdString();
        account.record["nickName"] = name.toStdString();
        account.record["channelName"] = QStringLiteral("dev_user_%1").arg(userId).toStdString();
        account.record["sex"] = 0;
        account.record["randomNo"] = QString::number(userId).toStdString();
        account.record["email"] = email.toStdString();
        account.record["token"] = (QStringLiteral("dev-token-") + randomHex(12)).toStdString();
        account.record["qk_account"] = name.toStdString();
        account.record["password"] = password.toStdString();
        account.record["color"] = "#00A884";
        registry->accounts.push_back(account);
        if (byQuestions) {
            registry->answers[userId] = {firstId, secondId, firstAnswer, secondAnswer};
        }
        qInfo().noquote() << "dev server: registered" << name << "as user" << userId;
        return ApiAnswer::success(loginRecord(registry->accounts.back(), origin));
    });
    server.on(QStringLiteral("usercenter/user/wallet/reset/password"), [this, registry](const ApiRequest& request) {
        const Json body = request.json();
        const Account* account = accountNamed(fieldText(body, "qk_account"));
        const QString password = fieldText(body, "wallet_password");
        if (!account || password.size() < 6) {
            return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
        }
        const QString check = fieldText(body, "check_random");
        const auto stored = registry->checks.find(account->userId);
        const bool byCheck = !check.isEmpty() && stored != registry->checks.end() && stored->second == check;
        const QString email = fieldText(body, "qk_email").trimmed().toLower();
        const QString ownEmail = QString::fromStdString(account->record.value("email", std::string())).toLower();
        const QString code = fieldText(body, "verifiycode");
        const bool byCode = !code.isEmpty() && email == ownEmail && registry->codes.count(email) &&
                            registry->codes[email] == code;
        if (!byCheck && !byCode) {
            return ApiAnswer::failure(20012, QStringLiteral("verification_code_error"));
        }
        registry->checks.erase(account->userId);
        if (byCode) {
            registry->codes.erase(email);
        }
        registry->passwords[account->userId] = password;
        return ApiAnswer::success();
    });
    // The picture is kept for the run and served beside the seeded avatars.
    onSignedIn(server, QStringLiteral("imoss/upload/avatar"),
               [registry, origin](const Account& caller, const ApiRequest& request) {
                   const std::map<QString, FormPart> parts = multipartParts(request);
                   const auto file = parts.find(QStringLiteral("file"));
                   if (file == parts.end() || file->second.content.isEmpty()) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   const QString path = QLatin1String(kUploadPrefix) + QString::number(caller.userId) +
                                        QLatin1Char('-') + QString::number(++registry->uploads);
                   registry->pictures[path] = {QByteArrayLiteral("image/png"), file->second.content};
                   const std::string url = (QStringLiteral("https://") + origin + path).toStdString();
                   registry->profiles[caller.userId]["avatar"] = url;
                   return ApiAnswer::success(Json{{"fileUrl", url}, {"smfileUrl", url}});
               });
    // The profile update keeps a changed nickname and IM number for the run; an IM number another account
    // holds is refused. The pop mark ("modify_name_times") is answered and changes nothing.
    onSignedIn(server, QStringLiteral("usercenter/user/update_user_info"),
               [this, registry](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   if (body.is_object() && body.contains("modify_name_times")) {
                       return ApiAnswer::success();
                   }
                   const QString name = fieldText(body, "nickName");
                   const QString number = fieldText(body, "randomId");
                   if (!number.isEmpty()) {
                       const Account* holder = accountWithImNumber(number);
                       if (holder && holder->userId != caller.userId) {
                           return ApiAnswer::failure(20041, QStringLiteral("This IM number is already taken"));
                       }
                       registry->profiles[caller.userId]["randomNo"] = number.toStdString();
                   }
                   if (!name.isEmpty()) {
                       registry->profiles[caller.userId]["nickName"] = name.toStdString();
                       for (Account& account : registry->accounts) {
                           if (account.userId == caller.userId) {
                               account.record["nickName"] = name.toStdString();
                           }
                       }
                   }
                   return ApiAnswer::success();
               });
}

void DevWorld::applyProfileEdits(const Account& account, Json& record) const
{
    const auto edits = m_registry->profiles.find(account.userId);
    if (edits == m_registry->profiles.end()) {
        return;
    }
    for (const auto& [key, value] : edits->second.items()) {
        record[key] = value;
    }
}

const DevWorld::Account* DevWorld::accountWithImNumber(const QString& number) const
{
    const auto holds = [this, &number](const Account& account) {
        Json record = Json{{"randomNo", account.record.value("randomNo", Json())}};
        applyProfileEdits(account, record);
        const Json& held = record["randomNo"];
        const QString text = held.is_string() ? QString::fromStdString(held.get<std::string>())
                                              : (held.is_number_integer() ? QString::number(held.get<qint64>())
                                                                          : QString());
        return text == number;
    };
    for (const Account& account : m_accounts) {
        if (holds(account)) {
            return &account;
        }
    }
    for (const Account& account : m_registry->accounts) {
        if (holds(account)) {
            return &account;
        }
    }
    return nullptr;
}

} // namespace devserver
