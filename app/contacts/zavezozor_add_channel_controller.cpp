#include "app/contacts/zavezozor_add_channel_controller.h"

#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace app {

namespace {

QVariant currentArgument() {
    framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

// A record handed over as a map (the QR scan passes the look-up's data so).
bool looksLikeRecord(const QVariantMap& map) {
    return map.contains(QStringLiteral("userId")) || map.contains(QStringLiteral("randomNo")) ||
           map.contains(QStringLiteral("userUUid"));
}

FriendList recordOfMap(const QVariantMap& map) {
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    const auto parsed = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    return FriendList::fromJson(parsed.is_object() ? parsed : nlohmann::ordered_json::object());
}

} // namespace

ZavezozorAddChannelController::ZavezozorAddChannelController()
    : m_argument(currentArgument()) {}

ZavezozorAddChannelController::ZavezozorAddChannelController(RepositoryImpl& repository, QVariant argument)
    : BaseController(repository)
    , m_argument(std::move(argument)) {}

void ZavezozorAddChannelController::onInit() {
    BaseController::onInit();
    if (!m_argument.isValid() || m_argument.isNull()) {
        return;
    }
    if (m_argument.metaType() == QMetaType::fromType<FriendList>()) {
        candidate.setValue(m_argument.value<FriendList>());
        return;
    }
    const QVariantMap map = m_argument.toMap();
    const QVariant type = map.value(QStringLiteral("type"));
    if (type.metaType() == QMetaType::fromType<QString>()) {
        mode = type.toString();
    } else if (looksLikeRecord(map)) {
        candidate.setValue(recordOfMap(map));
    }
    // Any other map is the account search.
}

QCoro::Task<> ZavezozorAddChannelController::searchValueChanged(QString text) {
    keyword.setValue(text);
    if (text.isEmpty()) {
        noResult.setValue(false);
        candidate.setValue(FriendList{});
        co_return;
    }
    // Replies may come back in any order: only the one for the text now typed counts.
    const auto current = [this, text] { return keyword.value() == text; };
    const QString ownId = UserData::instance().userId();
    if (isRequestMode()) {
        RepositoryImpl::NewFriendsQuery query;
        query.type = nlohmann::ordered_json("all");
        query.search = text;
        CallOptions<FriendsModel> options;
        options.showError = false;
        options.onError = [this, current](const BaseException&) {
            if (current()) {
                candidate.setValue(FriendList{});
                noResult.setValue(true);
            }
        };
        auto request = repository().getNewFriends(ownId, std::move(query));
        auto call = callDataService<FriendsModel>(
            std::move(request),
            [this, current](const FriendsModel& page) {
                if (current()) {
                    const std::vector<FriendList> list = page.list.value_or(std::vector<FriendList>{});
                    requests.assign(QList<FriendList>(list.begin(), list.end()));
                    noResult.setValue(list.empty());
                }
            },
            std::move(options));
        (void)co_await std::move(call);
        co_return;
    }
    CallOptions<ApiResponse> options;
    options.showError = false;
    options.onError = [this, current](const BaseException&) {
        if (current()) {
            candidate.setValue(FriendList{});
            noResult.setValue(true);
        }
    };
    auto request = repository().searchFriendUserIM(ownId, text);
    auto call = callDataService<ApiResponse>(
        std::move(request),
        [this, current](const ApiResponse& reply) {
            if (current()) {
                searchFriendUserIM(reply);
            }
        },
        std::move(options));
    (void)co_await std::move(call);
}

void ZavezozorAddChannelController::searchFriendUserIM(const ApiResponse& reply) {
    if (!reply.data.is_object()) {
        candidate.setValue(FriendList{});
        noResult.setValue(true);
        return;
    }
    candidate.setValue(FriendList::fromJson(reply.data));
    noResult.setValue(false);
}

int ZavezozorAddChannelController::getFriendLength() const {
    if (isRequestMode()) {
        return int(requests.size());
    }
    const FriendList& shown = candidate.value();
    return shown.userId || shown.type.value_or(-1) == 1 ? 1 : 0;
}

void ZavezozorAddChannelBinding::dependencies() {
    framework::Registry::instance().lazyPut<ZavezozorAddChannelController>(
        [] { return std::make_unique<ZavezozorAddChannelController>(); });
}

} // namespace app
