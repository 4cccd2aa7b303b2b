#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/service_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace app {

// The newer layout's list of the user's groups ("type" "group") or followed service numbers (any other
// kind), handed over by the opener as the route's arguments, and the rows' way into a conversation.
class ContactGroupChatListController final : public BaseController {
    Q_OBJECT
public:
    ContactGroupChatListController();
    explicit ContactGroupChatListController(RepositoryImpl& repository);
    ~ContactGroupChatListController() override;

    framework::RxList<GroupModel> groups;
    framework::RxList<ServiceModel> services;
    framework::RxList<GroupModel> shownGroups;
    framework::RxList<ServiceModel> shownServices;
    // "group" or the service numbers' kind; read from the route when the controller is made.
    QString listKind;

    // The route's "type" and arguments when not the navigator's (tests).
    std::function<QString()> routeType;
    std::function<QVariant()> routeArguments;
    // The contact store's reload of the followed service numbers; the store's unless a test gives its own.
    std::function<QCoro::Task<>()> reloadServices;
    // The conversation of a channel, made when a contact owns it; the conversation store's unless set.
    std::function<QCoro::Task<MessageBodyPtr>(QString channel)> conversationOf;

    [[nodiscard]] bool isGroupKind() const { return listKind == QLatin1String("group"); }

    // The lists of another opening of the page: its kind and arguments, taken as the first opening's were.
    void reopen(const QString& kind, const QVariant& arguments);
    QCoro::Task<> updateServiceList();
    QCoro::Task<> gotoGroupChat(GroupModel group);
    QCoro::Task<> gotoServiceChat(ServiceModel service);
    // A service number the user stopped following leaves the shown ones.
    void removeShownService(qint64 serviceId);

    // What the route arguments hold of each record type; empty for anything else.
    [[nodiscard]] static QList<GroupModel> groupsIn(const QVariant& arguments);
    [[nodiscard]] static QList<ServiceModel> servicesIn(const QVariant& arguments);

protected:
    void onInit() override;

private:
    void takeGroups(const QVariant& arguments);
    [[nodiscard]] QVariant currentArguments() const;
    [[nodiscard]] QString currentType() const;
    // The conversation of a channel, found or made through conversationOf when a test sets it.
    QCoro::Task<MessageBodyPtr> conversationFor(QString channel);
    void openConversation(const MessageBodyPtr& conversation);

    QVariant m_arguments;
    // Raised by every opening's arguments, so a reload for older ones gives way.
    quint64 m_generation = 0;
};

// "/group_chat_list": the list controller (the registered one, given this opening's kind and lists) and a
// new search for each opening.
class GroupChatListBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
