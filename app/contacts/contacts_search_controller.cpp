/*
 * Filters friends, group conversations and service accounts held in memory by name and fills one
 * flat result list with a count per section. Typed text flows from textController to searchText,
 * and a settled-value action calls search once it rests. onInit has to wire this before typing has
 * any effect, and onClose stops the delayed action before it empties the results. A forward screen
 * ends through endForwardSearch, which resets the same instance and tells the views by an event.
 */
#include "app/contacts/contacts_search_controller.h"

#include "app/contacts/contacts_grouping.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "framework/registry.h"

namespace app {

ContactsSearchController::ContactsSearchController()
    : contactsNewController(framework::Registry::instance().tryFind<ContactsNewController>()) {
    focusNode.setValue(m_firstNode);
}

// Looks the page's controller up again whenever the guarded pointer is null, so it also recovers
// after that controller was deleted and registered anew. Callers must still handle null.
ContactsNewController* ContactsSearchController::contacts() {
    if (!contactsNewController) {
        contactsNewController = framework::Registry::instance().tryFind<ContactsNewController>();
    }
    return contactsNewController;
}

ContactsSearchController::~ContactsSearchController() = default;

void ContactsSearchController::onInit() {
    m_firstNode->hasFocus.listen(this, [this](bool focused) {
        if (ContactsNewController* page = contacts()) {
            page->isSearching.setValue(focused);
        }
    });
    // The typed text is not written anywhere: names are personal.
    textController.listen(this, [this](const QString& text) {
        // Both values change as soon as the text does; just the search itself waits for the delay.
        searchText.setValue(text);
        isEmpty.setValue(text.isEmpty());
    });
    m_settled = std::make_unique<SettledValueAction<QString>>(searchText, kSearchDelay,
                                                              [this](const QString& text) { search(text); });
}

void ContactsSearchController::onClose() {
    // The delayed action goes first; left running, it could fill the lists again after they were
    // emptied.
    m_settled.reset();
    clearResults();
}

bool ContactsSearchController::isSearchPending() const {
    return m_settled && m_settled->isPending();
}

void ContactsSearchController::searchNow() {
    if (m_settled) {
        // Without the stop, the waiting action would run the same search a second time.
        m_settled->stop();
    }
    search(searchText.value());
}

void ContactsSearchController::clearResults() {
    resultList.clear();
    friendCount.setValue(0);
    groupCount.setValue(0);
    serviceCount.setValue(0);
}

void ContactsSearchController::statusCancel() {
    clearResults();
    // Through the listener set in onInit this also empties searchText, so the search that follows
    // the delay gets empty text and returns without refilling the list.
    textController.setValue(QString());
    if (const std::shared_ptr<FocusNode>& node = focusNode.value()) {
        node->unfocus();
    }
    messageResults.clear();
}

void ContactsSearchController::search(const QString& text) {
    if (text.isEmpty()) {
        // The previous results stay on screen.
        messageResults.clear();
        return;
    }
    clearResults();
    messageResults.clear();
    const QString query = text.toCaseFolded();

    // One friend gives one record even when remark and nickname both match. Without a contacts
    // page the friend section stays empty and its count stays 0.
    if (ContactsNewController* page = contacts()) {
        int friends = 0;
        for (const FriendList& contact : page->friendsList.value()) {
            if (nameContainsFolded(contact.friendRemark, query) || nameContainsFolded(contact.nickName, query)) {
                resultList.append(contactSearchRecord(contact));
                ++friends;
            }
        }
        friendCount.setValue(friends);
    }

    MessageManagementService& store = MessageManagementService::instance();
    int groups = 0;
    for (const MessageBodyPtr& conversation : store.messageBodyList) {
        if (conversation && conversation->isGroupConversation() &&
            (nameContainsFolded(conversation->remarkName, query) ||
             nameContainsFolded(conversation->nickName, query))) {
            resultList.append(conversation);
            ++groups;
        }
    }
    groupCount.setValue(groups);

    // Service accounts match exactly as typed.
    int services = 0;
    for (const ServiceModel& service : store.contacts().services) {
        if (service.serviceName && service.serviceName->contains(text)) {
            resultList.append(contactSearchRecord(service));
            ++services;
        }
    }
    // With 2 friends, 3 groups and 1 service account, indexes 0 to 1 are friends, 2 to 4 groups
    // and 5 the account.
    serviceCount.setValue(services);
}

void endForwardSearch() {
    framework::Registry& registry = framework::Registry::instance();
    if (auto* search = registry.tryFind<ContactsSearchController>()) {
        search->statusCancel();
        // Replaced after statusCancel, which has to take the focus from the old node first.
        search->focusNode.setValue(std::make_shared<FocusNode>());
    }
    if (auto* contacts = registry.tryFind<ContactsNewController>()) {
        contacts->isSearching.setValue(false);
    }
    ContactsEvent event;
    event.type = ContactsEventType::updateSearchBarView;
    IMEventBus::instance().fire(std::move(event));
}

MessageBodyPtr contactSearchRecord(const FriendList& contact) {
    auto record = std::make_shared<MessageBody>(
        contact.randomUid, contact.chatChannelName.value_or(QString()),
        contact.userId ? QString::number(*contact.userId) : QString(), contact.userUUid.value_or(QString()));
    record->avatar = contact.avatar;
    record->remarkName = contact.friendRemark;
    record->nickName = contact.nickName;
    return record;
}

MessageBodyPtr contactSearchRecord(const ServiceModel& service) {
    auto record = std::make_shared<MessageBody>(qint64(0), service.channelName.value_or(QString()), QString(),
                                                service.serviceUuid.value_or(QString()));
    record->avatar = service.serviceAvatar;
    record->nickName = service.serviceName;
    return record;
}

} // namespace app
