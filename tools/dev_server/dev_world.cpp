#include "tools/dev_server/dev_world.h"

#include "tools/dev_server/dev_details.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr char kAvatarPrefix[] = "/dev/avatar/";
constexpr char kAgreementPrefix[] = "/dev/agreement/";

qint64 idOf(const Json& value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 id = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        return ok ? id : 0;
    }
    return 0;
}

QString textOf(const Json& record, const char* key)
{
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

Json page(const Json& list)
{
    Json data = Json::object();
    data["pageNum"] = 0;
    data["pageSize"] = std::max<std::size_t>(list.size(), 20);
    data["total"] = list.size();
    data["list"] = list;
    return data;
}

// The XML text of a name: the seed is ours, but the picture must stay well-formed whatever it holds.
QString escapedXml(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    return escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString chatChannel(qint64 first, qint64 second)
{
    // "ch" + anything but "chgp", "chsn" and "chsf" is a one-to-one conversation.
    return QStringLiteral("chdev_%1_%2").arg(std::min(first, second)).arg(std::max(first, second));
}
} // namespace

QCommandLineOption seedFileOption()
{
    return QCommandLineOption(QStringLiteral("seed"), QStringLiteral("Seed file of accounts."), QStringLiteral("file"),
                              QStringLiteral(MURVEL_DEV_SEED_FILE));
}

QString oneToOneChannel(qint64 firstUserId, qint64 secondUserId) { return chatChannel(firstUserId, secondUserId); }

QString agreementAddress(const QString& origin) { return QStringLiteral("https://") + origin + "/dev/agreement"; }

namespace {
// The development stand-ins of the two agreement documents, "user_<lang>.html" and "privacy_<lang>.html".
QByteArray agreementPage(const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^(user|privacy)_(cn|en|ru)\\.html$"));
    const QRegularExpressionMatch match = shape.match(name);
    if (!match.hasMatch()) {
        return {};
    }
    const bool user = match.captured(1) == QLatin1String("user");
    const QString title = user ? QStringLiteral("User Agreement") : QStringLiteral("Privacy Policy");
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family:sans-serif;margin:32px;color:#312B3E\"><h1>%1</h1>"
                          "<p>Development copy (%2) served by the local server. The deployment names the "
                          "address of the real document.</p></body></html>")
        .arg(title, match.captured(2))
        .toUtf8();
}
} // namespace

QString avatarPath(qint64 userId) { return QLatin1String(kAvatarPrefix) + QString::number(userId) + ".svg"; }

namespace {
// The address of an account's picture on the server at origin, as the records carry it.
std::string avatarUrl(const QString& origin, qint64 userId)
{
    return (QStringLiteral("https://") + origin + avatarPath(userId)).toStdString();
}
} // namespace

QString DevWorld::Account::token() const { return textOf(record, "token"); }

QString DevWorld::Account::nickName() const { return textOf(record, "nickName"); }

QString DevWorld::Account::color() const
{
    const QString color = textOf(record, "color");
    // Only a plain "#rrggbb" reaches the picture.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hex.match(color).hasMatch() ? color : QStringLiteral("#636E72");
}

DevWorld DevWorld::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the seed file cannot be read: " + path.toStdString());
    }
    const Json seed = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!seed.is_object()) {
        throw std::runtime_error("the seed file is not a JSON object: " + path.toStdString());
    }
    return fromJson(seed);
}

DevWorld DevWorld::fromJson(const Json& seed)
{
    DevWorld world;
    for (const Json& entry : seed.value("accounts", Json::array())) {
        Account account;
        account.userId = idOf(entry.value("userId", Json()));
        account.record = entry;
        if (account.userId <= 0 || account.token().isEmpty()) {
            throw std::runtime_error("a seeded account needs a user id and a token");
        }
        world.m_accounts.push_back(std::move(account));
    }
    for (const Json& pair : seed.value("friends", Json::array())) {
        if (pair.is_array() && pair.size() == 2) {
            world.m_friends.emplace_back(idOf(pair[0]), idOf(pair[1]));
        }
    }
    for (const Json& entry : seed.value("friend_requests", Json::array())) {
        world.m_requests.push_back(FriendRequest{idOf(entry.value("id", Json())), idOf(entry.value("from", Json())),
                                                 idOf(entry.value("to", Json())), textOf(entry, "desc")});
        // A request seeded as already agreed (2) or refused (3) is listed with that state and waits no more.
        const qint64 status = idOf(entry.value("status", Json()));
        if (status == 2 || status == 3) {
            world.m_details->decidedRequests[world.m_requests.back().id] = int(status);
        }
    }
    for (const Json& entry : seed.value("groups", Json::array())) {
        Group group;
        group.record = entry;
        group.record.erase("members");
        group.record.erase("managers");
        group.record.erase("extra_members");
        for (const Json& member : entry.value("members", Json::array())) {
            group.members.push_back(idOf(member));
        }
        for (const Json& manager : entry.value("managers", Json::array())) {
            group.managers.push_back(idOf(manager));
        }
        group.extraMembers = entry.value("extra_members", Json::array());
        group.record.erase("generated_members");
        // A large group's members beyond the accounts: member records without an account of their own.
        const qint64 generated = idOf(entry.value("generated_members", Json()));
        for (qint64 index = 1; index <= generated; ++index) {
            Json extra = Json::object();
            extra["userId"] = 30000 + index;
            extra["userUUid"] = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(30000 + index, 5, 10, QLatin1Char('0'))
                                    .toStdString();
            extra["nickName"] = QStringLiteral("Pioneer %1").arg(index, 3, 10, QLatin1Char('0')).toStdString();
            group.extraMembers.push_back(std::move(extra));
        }
        world.m_groups->push_back(std::move(group));
    }
    for (const Json& entry : seed.value("service_numbers", Json::array())) {
        world.m_services.push_back(entry);
    }
    const Json pinned =
        seed.contains("pinned") && seed.at("pinned").is_object() ? seed.at("pinned") : Json::object();
    for (const auto& [userId, channels] : pinned.items()) {
        std::vector<std::string> names;
        for (const Json& channel : channels) {
            if (channel.is_string()) {
                names.push_back(channel.get<std::string>());
            }
        }
        world.m_pins.emplace_back(QString::fromStdString(userId).toLongLong(), std::move(names));
    }
    world.m_history = seed.value("history", Json::array());
    world.m_signedIn = idOf(seed.value("signed_in", Json()));
    if (!world.signedIn()) {
        throw std::runtime_error("\"signed_in\" names no seeded account");
    }
    world.seedContacts();
    return world;
}

const DevWorld::Account* DevWorld::account(qint64 userId) const
{
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    [userId](const Account& account) { return account.userId == userId; });
    return found == m_accounts.end() ? registeredAccount(userId) : &*found;
}

const DevWorld::Account* DevWorld::accountByToken(const QString& token) const
{
    if (token.isEmpty()) {
        return nullptr;
    }
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    [&token](const Account& account) { return account.token() == token; });
    if (found == m_accounts.end()) {
        return registeredByToken(token);
    }
    // A cancelled account's token is refused.
    return m_upkeep->cancelled.count(found->userId) ? nullptr : &*found;
}

const DevWorld::Account* DevWorld::signedIn() const { return account(m_signedIn); }

std::vector<const DevWorld::Account*> DevWorld::friendsOf(qint64 userId) const
{
    std::vector<const Account*> friends;
    for (const auto& [first, second] : m_friends) {
        const qint64 other = first == userId ? second : second == userId ? first : 0;
        if (const Account* found = other && !m_details->isRemoved(first, second) ? account(other) : nullptr) {
            friends.push_back(found);
        }
    }
    for (const auto& [first, second] : m_details->addedFriends) {
        const qint64 other = first == userId ? second : second == userId ? first : 0;
        if (const Account* found = other && !m_details->isRemoved(first, second) ? account(other) : nullptr) {
            friends.push_back(found);
        }
    }
    return friends;
}

std::vector<DevWorld::FriendRequest> DevWorld::requestsTo(qint64 userId) const
{
    std::vector<FriendRequest> requests;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(requests),
                 [userId](const FriendRequest& request) { return request.to == userId; });
    std::copy_if(m_details->addedRequests.begin(), m_details->addedRequests.end(), std::back_inserter(requests),
                 [userId](const FriendRequest& request) { return request.to == userId; });
    // A decided request waits no more.
    std::erase_if(requests, [this](const FriendRequest& request) { return m_details->decidedRequests.count(request.id); });
    return requests;
}

std::vector<const DevWorld::Group*> DevWorld::groupsOf(qint64 userId) const
{
    std::vector<const Group*> groups;
    for (const Group& group : *m_groups) {
        if (std::find(group.members.begin(), group.members.end(), userId) != group.members.end()) {
            groups.push_back(&group);
        }
    }
    return groups;
}

Json DevWorld::loginRecord(const Account& account, const QString& origin) const
{
    Json record = Json::object();
    for (const char* key : {"userId", "random_uid", "userUUid", "nickName", "channelName", "sex", "token", "randomNo",
                            "area", "phone", "email"}) {
        if (account.record.contains(key)) {
            record[key] = account.record.at(key);
        }
    }
    if (!origin.isEmpty()) {
        record["avatar"] = avatarUrl(origin, account.userId);
    }
    // The keys as the login replies spell them.
    // An account seeded with "retpwd" asks for a new password until one is set.
    const bool resetDue = account.record.contains("retpwd") && !m_upkeep->passwordReset.count(account.userId);
    record["retpwd"] = resetDue ? textOf(account.record, "retpwd").toStdString() : std::string("1");
    record["open_wallet"] = "1";
    record["open_voice"] = "2";
    record["open_video"] = 1;
    const auto lock = m_locks->find(account.userId);
    record["screen_time"] = lock == m_locks->end() ? 0 : lock->second.screenTime;
    record["user_type"] = 1;
    record["modify_name_times"] = 1;
    record["resinfo"] = 1;
    record["open_club_manage"] = 0;
    record["open_tribe_manage"] = 0;
    applyOpenSwitches(record);
    applyProfileEdits(account, record);
    if (origin.isEmpty()) {
        record.erase("avatar");
    }
    return record;
}

Json DevWorld::friendRecord(const Account& account, qint64 viewer, const QString& origin) const
{
    Json record = Json::object();
    record["userId"] = account.userId;
    record["id"] = account.userId;
    record["userUUid"] = account.record.value("userUUid", Json());
    record["random_uid"] = account.record.value("random_uid", Json());
    record["nickName"] = account.record.value("nickName", Json());
    record["friendRemark"] = account.record.value("friendRemark", Json());
    record["avatar"] = avatarUrl(origin, account.userId);
    record["sex"] = account.record.value("sex", Json());
    record["desc"] = "";
    record["randomNo"] = account.record.value("randomNo", Json());
    record["selfChannelName"] = account.record.value("channelName", Json());
    record["chatChannelName"] = chatChannel(viewer, account.userId).toStdString();
    applyProfileEdits(account, record);
    record["isBlackState"] = 0;
    record["isBlackStatedBy"] = 0;
    record["is_friend"] = 1;
    // 2 for the contacts seeded with an opened wallet.
    record["open_wallet"] = account.record.value("open_wallet", Json(1));
    record["isCancelAccount"] = 0;
    record["status"] = 1;
    return record;
}

int DevWorld::Group::memberType(qint64 userId) const
{
    if (idOf(record.value("creatorId", Json())) == userId) {
        return 1;
    }
    return std::find(managers.begin(), managers.end(), userId) != managers.end() ? 3 : 2;
}

Json DevWorld::groupRecord(const Group& group, const QString& origin) const
{
    Json record = group.record;
    record["memberCount"] = group.members.size();
    record["status"] = 1;
    record["groupType"] = 1;
    record["isAllowInvite"] = group.record.value("isAllowInvite", Json(1));
    Json members = Json::array();
    for (qint64 memberId : group.members) {
        if (const Account* member = account(memberId)) {
            Json entry = Json::object();
            entry["groupId"] = record.value("id", Json());
            entry["userId"] = member->userId;
            entry["userUUid"] = member->record.value("userUUid", Json());
            entry["nickName"] = member->record.value("nickName", Json());
            entry["avatar"] = avatarUrl(origin, member->userId);
            entry["selfChannelName"] = member->record.value("channelName", Json());
            entry["memberType"] = group.memberType(memberId);
            entry["status"] = 1;
            members.push_back(std::move(entry));
        }
    }
    for (const Json& extra : group.extraMembers) {
        Json entry = extra;
        entry["groupId"] = record.value("id", Json());
        entry["memberType"] = 2;
        entry["status"] = 1;
        members.push_back(std::move(entry));
    }
    record["memberCount"] = members.size();
    record["list"] = std::move(members);
    return record;
}

QByteArray DevWorld::avatarSvg(const Account& account) const
{
    QString initials;
    for (const QString& word : account.nickName().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (initials.size() < 2) {
            initials += word.front().toUpper();
        }
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
                          "<rect width=\"128\" height=\"128\" fill=\"%1\"/>"
                          "<text x=\"64\" y=\"80\" font-family=\"sans-serif\" font-size=\"48\" fill=\"#FFFFFF\" "
                          "text-anchor=\"middle\">%2</text></svg>")
        .arg(account.color(), escapedXml(initials))
        .toUtf8();
}

void DevWorld::onSignedIn(fakes::FakeApiServer& server, const QString& path, SignedInHandler answer) const
{
    // A signed-in route names its caller by the token in "Authorization".
    server.on(path, [this, answer = std::move(answer)](const ApiRequest& request) {
        const Account* caller = accountByToken(QString::fromUtf8(request.header("Authorization")));
        return caller ? answer(*caller, request) : ApiAnswer::failure(401, QStringLiteral("not signed in"));
    });
}

void DevWorld::install(fakes::FakeApiServer& server, std::function<void(const QString&)> unknownRoute,
                       ScanLoginOptions scanLogin) const
{
    const QString origin = server.origin();

    server.on(QStringLiteral("usercenter/user/auto_login"), [this, origin](const ApiRequest& request) {
        const Json body = request.json();
        const Account* account =
            body.is_object() ? accountByToken(textOf(body, "token")) : nullptr;
        return account ? ApiAnswer::success(loginRecord(*account, origin))
                       : ApiAnswer::failure(401, QStringLiteral("the token is not valid"));
    });
    // Password login by account name ("qk_account") or by area code and phone, with the seed's password.
    server.on(QStringLiteral("usercenter/user/login"), [this, origin](const ApiRequest& request) {
        const Json body = request.json();
        if (!body.is_object()) {
            return ApiAnswer::failure(20020, QStringLiteral("login_fail"));
        }
        const QString account = textOf(body, "qk_account");
        const QString area = textOf(body, "area");
        const QString phone = textOf(body, "phone");
        const QString password = textOf(body, "password");
        for (const Account& candidate : m_accounts) {
            const bool named = !account.isEmpty() && textOf(candidate.record, "qk_account") == account;
            const bool byPhone = account.isEmpty() && !phone.isEmpty() && textOf(candidate.record, "phone") == phone &&
                                 textOf(candidate.record, "area") == area;
            const QString expected = passwordOf(candidate);
            if ((named || byPhone) && !expected.isEmpty() && expected == password &&
                !m_upkeep->cancelled.count(candidate.userId)) {
                return ApiAnswer::success(loginRecord(candidate, origin));
            }
        }
        if (const Account* registered = account.isEmpty() ? nullptr : accountNamed(account);
            registered && registered->userId >= 90001 && passwordOf(*registered) == password) {
            return ApiAnswer::success(loginRecord(*registered, origin));
        }
        return ApiAnswer::failure(20020, QStringLiteral("login_fail"));
    });
    onSignedIn(server, QStringLiteral("usercenter/user/user_info"),
               [this, origin](const Account& caller, const ApiRequest&) {
                   return ApiAnswer::success(loginRecord(caller, origin));
               });
    server.on(QStringLiteral("usercenter/user/maintenance/detail"),
              ApiAnswer::success(Json{{"maintenance_status", 0}}));
    // The newest program is the one running: the version check finds nothing to offer.
    server.on(QStringLiteral("manage/config/app/version"),
              ApiAnswer::success(Json{{"app_version", Json{{"app_version", MURVEL_VERSION_NAME}}}}));
    onSignedIn(server, QStringLiteral("manage/chatfile/get/history/message/list/by/time"),
               [](const Account&, const ApiRequest&) { return ApiAnswer::success(Json{{"list", Json::array()}}); });
    onSignedIn(server, QStringLiteral("manage/friend/list"), [this, origin](const Account& caller, const ApiRequest&) {
        Json list = Json::array();
        for (const Account* friendAccount : friendsOf(caller.userId)) {
            list.push_back(friendRecord(*friendAccount, caller.userId, origin));
        }
        return ApiAnswer::success(page(list));
    });
    onSignedIn(server, QStringLiteral("manage/friend/apply_list"),
               [this, origin](const Account& caller, const ApiRequest&) {
                   Json list = Json::array();
                   for (const FriendRequest& request : requestsTo(caller.userId)) {
                       if (const Account* sender = account(request.from)) {
                           Json record = friendRecord(*sender, caller.userId, origin);
                           record["id"] = request.id;
                           record["desc"] = request.desc.toStdString();
                           record["is_friend"] = 0;
                           record["status"] = 0;
                           list.push_back(std::move(record));
                       }
                   }
                   return ApiAnswer::success(page(list));
               });
    onSignedIn(server, QStringLiteral("manage/friend/apply_count"), [this](const Account& caller, const ApiRequest&) {
        return ApiAnswer::success(Json{{"count", requestsTo(caller.userId).size()}});
    });
    onSignedIn(server, QStringLiteral("manage/group/group_list"),
               [this, origin](const Account& caller, const ApiRequest&) {
                   Json list = Json::array();
                   for (const Group* group : groupsOf(caller.userId)) {
                       list.push_back(groupRecord(*group, origin));
                   }
                   return ApiAnswer::success(page(list));
               });
    installConversationRoutes(server, origin);
    installScanLogin(server, std::move(scanLogin));
    onSignedIn(server, QStringLiteral("manage/heartbeat/record"),
               [](const Account&, const ApiRequest&) { return ApiAnswer::success(); });
    installHistoryRoutes(server, origin);
    installPhraseRoutes(server);
    installContactRoutes(server, origin);
    installPinRoutes(server, origin);
    installChatAreaRoutes(server);
    installCallRoutes(server, origin);
    installLockRoutes(server);
    installRegisterRoutes(server, origin);
    installAccountUpkeepRoutes(server);
    installFileRoutes(server, origin);
    installChatSettingsRoutes(server, origin);
    installDetailsRoutes(server, origin);
    installGroupRoutes(server, origin);
    installFriendRequestRoutes(server, origin);
    installSettingsRoutes(server);
    installWalletRoutes(server);
    installOrderRoutes(server);
    installBillRoutes(server);
    installNotificationRoutes(server, origin);
    installLanguageLineRoutes(server);
    installTradingRoutes(server, origin);
    installTopUpRoutes(server);
    installCardRoutes(server);
    installPaymentMethodRoutes(server, origin);
    installPaymentPasswordRoutes(server);
    installWebWalletRoutes(server);

    server.setFallback([this, unknownRoute](const ApiRequest& request) {
        if (std::optional<ApiAnswer> file = servedFile(request)) {
            return *file;
        }
        if (request.method == "GET" && request.path.startsWith(QLatin1String(kAvatarPrefix))) {
            const QString name = request.path.mid(static_cast<qsizetype>(sizeof(kAvatarPrefix)) - 1);
            bool ok = false;
            const qint64 userId = name.endsWith(QLatin1String(".svg")) ? name.chopped(4).toLongLong(&ok) : 0;
            if (const Account* found = ok ? account(userId) : nullptr) {
                return ApiAnswer::http(200, avatarSvg(*found), "image/svg+xml");
            }
        }
        if (request.method == "GET" && request.path.startsWith(QLatin1String(kAgreementPrefix))) {
            const QString name = request.path.mid(static_cast<qsizetype>(sizeof(kAgreementPrefix)) - 1);
            if (const QByteArray page = agreementPage(name); !page.isEmpty()) {
                return ApiAnswer::http(200, page, "text/html; charset=utf-8");
            }
        }
        if (QByteArray type; request.method == "GET") {
            if (const QByteArray picture = uploadedPicture(request.path, type); !picture.isEmpty()) {
                return ApiAnswer::http(200, picture, type);
            }
        }
        if (unknownRoute) {
            unknownRoute(request.path);
        }
        return ApiAnswer::http(404, "no such operation");
    });
}

void DevWorld::installConversationRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    // Pinned conversations by user, changed by "manage/group/add_top" (do_type 1 pins, 2 unpins).
    auto pins = std::make_shared<std::map<qint64, std::vector<std::string>>>();
    for (const auto& [userId, channels] : m_pins) {
        (*pins)[userId] = channels;
    }
    onSignedIn(server, QStringLiteral("manage/group/get_top_list"),
               [pins](const Account& caller, const ApiRequest&) {
                   Json list = Json::array();
                   for (const std::string& channel : (*pins)[caller.userId]) {
                       list.push_back(
                           Json{{"chat_channel_name", channel},
                                {"chat_type",
                                 QString::fromStdString(channel).startsWith(QLatin1String("chgp")) ? 2 : 1}});
                   }
                   return ApiAnswer::success(Json{{"list", list}});
               });
    onSignedIn(server, QStringLiteral("manage/group/add_top"),
               [pins](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string channel =
                       body.is_object() ? body.value("channel_name", std::string()) : std::string();
                   std::vector<std::string>& mine = (*pins)[caller.userId];
                   mine.erase(std::remove(mine.begin(), mine.end(), channel), mine.end());
                   if (body.is_object() && body.value("do_type", 0) == 1 && !channel.empty()) {
                       mine.insert(mine.begin(), channel);
                   }
                   return ApiAnswer::success();
               });
    // "manage/config/chat/push/config/list" answers each account's push options (dev_notifications.cpp).
    onSignedIn(server, QStringLiteral("manage/friend/stranger/list"),
               [](const Account&, const ApiRequest&) { return ApiAnswer::success(page(Json::array())); });
    // "seracc/service/list" answers each viewer's follow state (dev_details.cpp).
    // One service number's details with its menu.
    onSignedIn(server, QStringLiteral("seracc/service/info/randomid"), [this](const Account&, const ApiRequest& request) {
        const Json asked = request.json().value("service_id", Json());
        for (const Json& service : m_services) {
            if (service.value("id", Json()) == asked) {
                return ApiAnswer::success(service);
            }
        }
        return ApiAnswer::failure(404, QStringLiteral("no such service"));
    });
    onSignedIn(server, QStringLiteral("manage/group/info_detail"),
               [this, origin](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 groupId = body.is_object() ? idOf(body.value("groupId", Json())) : 0;
                   for (const Group* group : groupsOf(caller.userId)) {
                       if (idOf(group->record.value("id", Json())) == groupId) {
                           return ApiAnswer::success(groupRecord(*group, origin));
                       }
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
    onSignedIn(server, QStringLiteral("manage/group/member_list"),
               [this, origin](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const qint64 groupId = body.is_object() ? idOf(body.value("groupId", Json())) : 0;
                   for (const Group* group : groupsOf(caller.userId)) {
                       if (idOf(group->record.value("id", Json())) != groupId) {
                           continue;
                       }
                       // "query_type" 3 lists the administrators, 2 the ordinary members, 0 or none everybody;
                       // "search" keeps the members whose name holds it; "pageNum" is the offset of the page and
                       // "pageSize" its length (none: all of them).
                       const qint64 queryType = idOf(body.value("query_type", Json()));
                       const QString search = body.contains("search") && body["search"].is_string()
                                                  ? QString::fromStdString(body["search"].get<std::string>()).trimmed()
                                                  : QString();
                       Json matching = Json::array();
                       for (const Json& member : groupRecord(*group, origin).value("list", Json::array())) {
                           const QString name = QString::fromStdString(member.value("nickName", std::string()));
                           if ((queryType == 0 || member.value("memberType", 0) == queryType) &&
                               (search.isEmpty() || name.contains(search, Qt::CaseInsensitive))) {
                               matching.push_back(member);
                           }
                       }
                       const qint64 offset = std::max<qint64>(0, idOf(body.value("pageNum", Json())));
                       const qint64 size = idOf(body.value("pageSize", Json()));
                       if (size <= 0) {
                           return ApiAnswer::success(page(matching));
                       }
                       Json list = Json::array();
                       for (qint64 index = offset; index < qint64(matching.size()) && index < offset + size; ++index) {
                           list.push_back(matching[std::size_t(index)]);
                       }
                       Json data = Json::object();
                       data["pageNum"] = offset;
                       data["pageSize"] = size;
                       data["total"] = matching.size();
                       data["list"] = std::move(list);
                       return ApiAnswer::success(data);
                   }
                   return ApiAnswer::failure(90004, QStringLiteral("not a member of the group"));
               });
    // The remote log and the usage codes: taken and dropped.
    onSignedIn(server, QStringLiteral("manage/chatfile/app/report_detail"),
               [](const Account&, const ApiRequest&) { return ApiAnswer::success(); });
    server.on(QStringLiteral("manage/config/app/operate/log"), ApiAnswer::success());
    // The push token: kept by nobody here.
    onSignedIn(server, QStringLiteral("usercenter/user/init"),
               [](const Account&, const ApiRequest&) { return ApiAnswer::success(); });
}

void DevWorld::installScanLogin(fakes::FakeApiServer& server, ScanLoginOptions options) const
{
    struct Pending {
        QString uuid;
        qint64 createdAtMs = 0;
        qint64 approvedBy = 0;
        qint64 scannedAtMs = 0;
    };
    struct State {
        std::map<QString, Pending> byChannel;
        int next = 1;
    };
    auto state = std::make_shared<State>();
    if (!options.nowMs) {
        options.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }

    server.on(QStringLiteral("usercenter/user/pc/apply_login"), [state, options](const ApiRequest&) {
        const QString channel = QStringLiteral("dev_pc_login_%1").arg(state->next++);
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        state->byChannel[channel] = Pending{uuid, options.nowMs(), 0};
        return ApiAnswer::success(Json{{"channel", channel.toStdString()}, {"uuid", uuid.toStdString()}});
    });
    server.on(QStringLiteral("usercenter/user/pc/login/token"), [this, state, options](const ApiRequest& request) {
        const Json body = request.json();
        const QString channel = body.is_object() ? textOf(body, "channel") : QString();
        const auto found = state->byChannel.find(channel);
        if (found == state->byChannel.end()) {
            return ApiAnswer::success();
        }
        Pending& pending = found->second;
        const qint64 now = options.nowMs();
        if (!pending.approvedBy && options.autoApproveAfter.count() > 0 &&
            now - pending.createdAtMs >= options.autoApproveAfter.count()) {
            if (pending.scannedAtMs == 0) {
                pending.scannedAtMs = now;
                if (options.scanned) {
                    options.scanned(channel, m_signedIn);
                }
            }
            if (now - pending.scannedAtMs >= options.approveAfterScan.count()) {
                pending.approvedBy = m_signedIn;
            }
        }
        const Account* approver = pending.approvedBy ? account(pending.approvedBy) : nullptr;
        if (!approver) {
            return ApiAnswer::success(); // nothing decided yet
        }
        // Answered once: the temporary login is used up.
        state->byChannel.erase(found);
        Json data = Json::object();
        data["userId"] = approver->userId;
        data["token"] = approver->token().toStdString();
        data["channel"] = channel.toStdString();
        data["device"] = "app";
        return ApiAnswer::success(data);
    });
    onSignedIn(server, QStringLiteral("usercenter/user/app/confirm_login"),
               [state](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const QString channel = body.is_object() ? textOf(body, "channel") : QString();
                   const auto found = state->byChannel.find(channel);
                   // The phone names itself (its own uuid), not the code's second part.
                   if (found == state->byChannel.end() || textOf(caller.record, "userUUid") != textOf(body, "uuid")) {
                       return ApiAnswer::failure(1, QStringLiteral("no such sign-in"));
                   }
                   if (body.value("status", Json()) == Json(1)) {
                       found->second.approvedBy = caller.userId;
                   } else {
                       state->byChannel.erase(found);
                   }
                   return ApiAnswer::success();
               });
}

} // namespace devserver
