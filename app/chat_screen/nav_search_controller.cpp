#include "app/chat_screen/nav_search_controller.h"

#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"

#include <algorithm>

namespace app {

namespace {

template <typename Page> int pageLength(const std::optional<Page>& page) {
    return page && page->list ? int(page->list->size()) : 0;
}

} // namespace

NavSearchController::NavSearchController() = default;

NavSearchController::NavSearchController(RepositoryImpl& repository, Options options)
    : BaseController(repository)
    , m_options(options) {}

NavSearchController::~NavSearchController() = default;

MessageManagementService& NavSearchController::store() const {
    return m_options.store ? *m_options.store : MessageManagementService::instance();
}

DataBaseTool& NavSearchController::database() const {
    return m_options.database ? *m_options.database : messagingDatabase();
}

int NavSearchController::getFriendLength() const {
    return pageLength(searchResult.value().friendList);
}

int NavSearchController::getGroupLength() const {
    return pageLength(searchResult.value().groupList);
}

int NavSearchController::serviceLength() const {
    return pageLength(searchResult.value().serviceList);
}

QCoro::Task<> NavSearchController::searchValueChanged(QString text) {
    const framework::LifeGuard alive = guard();
    const quint64 generation = ++m_generation;
    const QString userId = UserData::instance().userId();
    searchText.setValue(text);
    hasText.setValue(!text.isEmpty());
    if (text.isEmpty()) {
        searchResult.setValue(FriendsAndGroupModel{});
        messageHits.clear();
        m_friendRooms.clear();
        m_groupRooms.clear();
        m_serviceRooms.clear();
        chatRoomList.clear();
        co_return;
    }
    messageHits.clear();
    MessageManagementService& conversations = store();
    // The list may change while the queries wait: the search walks the one it began with.
    const std::vector<MessageBodyPtr> walked = conversations.messageBodyList;
    const std::vector<FriendList> friends = conversations.contacts().friends.toList();
    for (const MessageBodyPtr& conversation : walked) {
        if (!conversation) {
            continue;
        }
        auto finding = searchHistoryMessages(conversation, text, database(), friends);
        const std::vector<ChatMessagePtr> found = co_await finding;
        if (!alive || generation != m_generation) {
            co_return;
        }
        for (const ChatMessagePtr& message : found) {
            messageHits.append(SearchChatMessage{conversation, message});
        }
    }

    auto asking = repository().getFriendAndGroupSearchList(userId, text);
    std::function<void(const FriendsAndGroupModel&)> onSuccess;
    auto running = callDataService<FriendsAndGroupModel>(std::move(asking), std::move(onSuccess));
    const std::optional<FriendsAndGroupModel> reply = co_await running;
    // A failure leaves the earlier server hits; a reply for an overtaken text is dropped.
    if (!alive || generation != m_generation || !reply) {
        co_return;
    }
    searchResult.setValue(*reply);
    auto assembling = assemble(generation);
    co_await assembling;
}

QCoro::Task<> NavSearchController::assembleChatRoomList() {
    auto assembling = assemble(m_generation);
    co_await assembling;
}

QCoro::Task<> NavSearchController::assemble(quint64 generation) {
    const framework::LifeGuard alive = guard();
    const FriendsAndGroupModel result = searchResult.value();
    MessageManagementService& conversations = store();
    std::vector<SearchRoom> friendRooms;
    std::vector<SearchRoom> groupRooms;
    std::vector<SearchRoom> serviceRooms;
    // Each look-up ends before the next begins, so the list keeps the reply's order.
    if (result.friendList && result.friendList->list) {
        for (const FriendList& hit : *result.friendList->list) {
            auto finding = conversations.getOrCreateMessageBody(hit.chatChannelName.value_or(QString()));
            MessageBodyPtr conversation = co_await finding;
            if (!alive || generation != m_generation) {
                co_return;
            }
            if (conversation) {
                friendRooms.push_back({conversation, hit, std::nullopt, std::nullopt});
            }
        }
    }
    if (result.groupList && result.groupList->list) {
        for (const GroupModel& hit : *result.groupList->list) {
            auto finding = conversations.getOrCreateMessageBody(hit.groupChannelName.value_or(QString()));
            MessageBodyPtr conversation = co_await finding;
            if (!alive || generation != m_generation) {
                co_return;
            }
            if (conversation) {
                groupRooms.push_back({conversation, std::nullopt, hit, std::nullopt});
            }
        }
    }
    if (result.serviceList && result.serviceList->list) {
        for (const ServiceModel& hit : *result.serviceList->list) {
            // The service's conversation lives on its "chsn" channel; its own channel name is the fallback.
            auto finding = conversations.getOrCreateMessageBody(
                hit.chatChannelName.value_or(hit.channelName.value_or(QString())));
            MessageBodyPtr conversation = co_await finding;
            if (!alive || generation != m_generation) {
                co_return;
            }
            if (conversation) {
                serviceRooms.push_back({conversation, std::nullopt, std::nullopt, hit});
            }
        }
    }
    // Two hits of one kind for the same conversation (a record the server lists twice) show it once.
    for (std::vector<SearchRoom>* kind : {&friendRooms, &groupRooms, &serviceRooms}) {
        std::vector<SearchRoom> kept;
        for (SearchRoom& room : *kind) {
            const bool seen = std::any_of(kept.begin(), kept.end(), [&](const SearchRoom& earlier) {
                return earlier.conversation->sendChannel == room.conversation->sendChannel;
            });
            if (!seen) {
                kept.push_back(std::move(room));
            }
        }
        *kind = std::move(kept);
    }
    QList<MessageBodyPtr> rooms;
    for (const std::vector<SearchRoom>* kind : {&friendRooms, &groupRooms, &serviceRooms}) {
        for (const SearchRoom& room : *kind) {
            rooms.append(room.conversation);
        }
    }
    m_friendRooms = std::move(friendRooms);
    m_groupRooms = std::move(groupRooms);
    m_serviceRooms = std::move(serviceRooms);
    chatRoomList.assign(std::move(rooms));
}

const SearchRoom& searchRoomAt(const NavSearchController& search, const SearchPageRow& row) {
    const auto friends = int(search.friendRooms().size());
    const auto groups = int(search.groupRooms().size());
    switch (row.kind) {
    case SearchPageRow::Kind::groupHit:
        return search.groupRooms().at(std::size_t(row.entry - friends));
    case SearchPageRow::Kind::serviceHit:
        return search.serviceRooms().at(std::size_t(row.entry - friends - groups));
    default:
        return search.friendRooms().at(std::size_t(row.entry));
    }
}

} // namespace app
