#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/message_search_controller.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace app {

class DataBaseTool;
class MessageManagementService;

// One server hit that has a conversation here, with the record the server gave for it.
struct SearchRoom {
    MessageBodyPtr conversation;
    std::optional<FriendList> friendHit;
    std::optional<GroupModel> groupHit;
    std::optional<ServiceModel> serviceHit;
};

// The global search ("/nav-search") and the target search ("/contacts_search"): for one text, the stored
// text messages that hold it, conversation by conversation, then the friends, groups and service numbers the
// server finds, each turned into its conversation. Every change of the text starts a search; a search that
// a newer one overtook leaves the results alone.
class NavSearchController final : public BaseController {
    Q_OBJECT
public:
    struct Options {
        // The conversation store and its contacts; the app's one when unset.
        MessageManagementService* store = nullptr;
        // The per-user database; the messaging parts' one when unset.
        DataBaseTool* database = nullptr;
    };

    NavSearchController();
    NavSearchController(RepositoryImpl& repository, Options options);
    ~NavSearchController() override;

    // The tab shown: 0 all, 1 friends, 2 groups, 3 service numbers, 4 messages. New searches keep it.
    framework::Rx<int> resultTab{0};
    framework::Rx<QString> searchText{QString()};
    framework::Rx<bool> hasText{false};
    // The server's last reply.
    framework::Rx<FriendsAndGroupModel> searchResult;
    framework::RxList<SearchChatMessage> messageHits;
    // The conversations of the server's hits: friends, then groups, then service numbers.
    framework::RxList<MessageBodyPtr> chatRoomList;

    // One search over text (the empty text empties every result).
    QCoro::Task<> searchValueChanged(QString text);
    // Turns searchResult into its conversations, one look-up after the other.
    QCoro::Task<> assembleChatRoomList();

    // The server's hits of each kind (0 when its page or list is absent).
    [[nodiscard]] int getFriendLength() const;
    [[nodiscard]] int getGroupLength() const;
    [[nodiscard]] int serviceLength() const;

    // The hits that came with a conversation, per kind, in chatRoomList's order; the sections, their counts
    // and their taps read these, so a hit without a conversation leaves no row behind.
    [[nodiscard]] const std::vector<SearchRoom>& friendRooms() const { return m_friendRooms; }
    [[nodiscard]] const std::vector<SearchRoom>& groupRooms() const { return m_groupRooms; }
    [[nodiscard]] const std::vector<SearchRoom>& serviceRooms() const { return m_serviceRooms; }

private:
    QCoro::Task<> assemble(quint64 generation);
    MessageManagementService& store() const;
    DataBaseTool& database() const;

    Options m_options;
    quint64 m_generation = 0;
    std::vector<SearchRoom> m_friendRooms;
    std::vector<SearchRoom> m_groupRooms;
    std::vector<SearchRoom> m_serviceRooms;
};

// One row of the search page's results.
struct SearchPageRow {
    enum class Kind { title, friendHit, groupHit, serviceHit, messageHit };
    Kind kind = Kind::title;
    QString titleKey;
    // The entry of the conversation results (friends, groups, services in order) or of the message hits.
    int entry = -1;
    bool operator==(const SearchPageRow&) const = default;
};
// The rows of a tab for the given counts: one title per section with entries, then its entries.
[[nodiscard]] std::vector<SearchPageRow> searchPageRows(int tab, int friends, int groups, int services,
                                                        int messages);
// The hit a result row shows (a friend, group or service-number row of searchPageRows over the rooms).
[[nodiscard]] const SearchRoom& searchRoomAt(const NavSearchController& search, const SearchPageRow& row);

} // namespace app
