#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/message_search_controller.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/settled_value_action.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

namespace app {

class ContactsNewController;

// The local search of the contacts page and the desktop forward dialog, on the device only: as the user
// types, the friends, the group conversations and the followed service accounts whose names contain the
// text. Both screens share the one instance: its text, its results and their section counts.
class ContactsSearchController final : public framework::Controller {
    Q_OBJECT
public:
    // The search runs this long after the text last changed.
    static constexpr std::chrono::milliseconds kSearchDelay{800};

    // Finds the contacts page's controller, which the main page registers first (looked up again at its first
    // use when there was none yet).
    ContactsSearchController();
    ~ContactsSearchController() override;

    // The search fields' text: every field bound to the search writes and follows it.
    framework::Rx<QString> textController{QString()};
    // The text the search runs on.
    framework::Rx<QString> searchText{QString()};
    QPointer<ContactsNewController> contactsNewController;
    // The focus of the search field; the forward dialog puts in a new node each time it opens. The page's
    // search mode follows the node held at creation.
    framework::Rx<std::shared_ptr<FocusNode>> focusNode;
    framework::Rx<bool> isEmpty{true};
    // Friends, then group conversations, then service accounts; the counts say where each section ends.
    framework::RxList<MessageBodyPtr> resultList;
    framework::Rx<int> friendCount{0};
    framework::Rx<int> groupCount{0};
    framework::Rx<int> serviceCount{0};
    // Message hits; this search only empties them.
    framework::RxList<SearchChatMessage> messageResults;

    // Ends a search: results and counts emptied, the text cleared, the focus taken from the field.
    void statusCancel();
    // One search over the text, as the delay runs it.
    void search(const QString& text);
    // Runs the waiting search now, with the current text.
    void searchNow();
    [[nodiscard]] bool isSearchPending() const;

protected:
    void onInit() override;
    void onClose() override;

private:
    void clearResults();
    ContactsNewController* contacts();

    std::shared_ptr<FocusNode> m_firstNode = std::make_shared<FocusNode>();
    std::unique_ptr<SettledValueAction<QString>> m_settled;
};

// What a forward screen does when it closes: the shared search cancelled and given a fresh focus node, the
// contacts page out of its search mode, and the views around its search head told to rebuild.
void endForwardSearch();

// The record of a friend among the search results: a conversation of his chat channel that carries his
// remark (in the group-name slot), nickname and avatar.
[[nodiscard]] MessageBodyPtr contactSearchRecord(const FriendList& contact);
// The record of a service account among the search results.
[[nodiscard]] MessageBodyPtr contactSearchRecord(const ServiceModel& service);

} // namespace app
