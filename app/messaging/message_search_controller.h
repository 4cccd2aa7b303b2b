#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/message_kinds.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace app {

class DataBaseTool;
class MessageManagementService;

// One message found: the conversation that holds it and the stored message.
struct SearchChatMessage {
    MessageBodyPtr body;
    ChatMessagePtr message;
};

// The search box above the conversation list: each change of its committed text runs one pass that finds
// friends (by remark, else nickname), group conversations (by remark, else title), followed service numbers
// and stored text messages; a hit opens its conversation in the chat pane.
class MessageSearchController final : public framework::Controller {
    Q_OBJECT
public:
    struct Options {
        // The conversation store and its contacts; the app's one when unset.
        MessageManagementService* store = nullptr;
        // The per-user database; the messaging parts' one when unset.
        DataBaseTool* database = nullptr;
    };

    MessageSearchController();
    explicit MessageSearchController(Options options);
    ~MessageSearchController() override;

    InputTextSpanController textController;
    framework::Rx<QString> searchKey{QString()};
    framework::Rx<bool> isSearchEmpty{true};
    framework::RxList<MessageBodyPtr> resultBodies;
    int friendResultCount = 0;
    int groupResultCount = 0;
    int serviceResultCount = 0;
    framework::RxList<SearchChatMessage> messageResults;

    // One pass over the committed text; passes that interleave leave only the newest one's hits.
    QCoro::Task<> search();
    // Opens the conversation of a friend, group or service-number hit.
    QCoro::Task<> pcChatSearchGoChat(MessageBodyPtr hit);

    // Where the box's text is emptied and its focus taken; the search view installs it.
    std::function<void()> clearSearchBox;

protected:
    void onReady() override;

private:
    // The conversations whose tables one visit of the database thread searches.
    static constexpr std::size_t kTablesPerVisit = 200;

    // Of the friends a pass began with: those whose remark or nickname holds the folded text (by index), and
    // all of them as rows, which name the mentioned members of the text search. Each is made on a worker of
    // its own, so that the friend hits show before the rows are ready.
    [[nodiscard]] static std::vector<std::size_t> matchedFriends(const std::vector<FriendList>& friends,
                                                                 const QString& folded);
    [[nodiscard]] static std::shared_ptr<const Rows> friendRows(const std::vector<FriendList>& friends);

    MessageManagementService& store() const;
    DataBaseTool& database() const;

    Options m_options;
    quint64 m_generation = 0;
};

// The stored text messages of a conversation that contain the key (exact, case-sensitive), read back as
// messages in table order; none for an empty key, and none when the table cannot be read (logged).
QCoro::Task<std::vector<ChatMessagePtr>> searchHistoryMessages(MessageBodyPtr conversation, QString key,
                                                               DataBaseTool& database,
                                                               std::vector<FriendList> friends);

// The history of one conversation by kind, rebuilt row after row in the table's order: text (by key, as
// above; friends name the mentioned members), image, video and file (each file's isDownload tells whether
// its local copy exists). Any other kind, or no conversation, gives none. A failed read fails the call, so
// that a list can keep what it shows.
QCoro::Task<std::vector<ChatMessagePtr>> searchHistoryMessagesOfKind(MessageBodyPtr conversation,
                                                                     MessageBodyType kind, QString key,
                                                                     DataBaseTool& database,
                                                                     std::vector<FriendList> friends = {});
// The conversation's pictures and videos together, in the table's order.
QCoro::Task<std::vector<ChatMessagePtr>> searchImageAndVideoHistoryMessages(MessageBodyPtr conversation,
                                                                            DataBaseTool& database);

} // namespace app
