#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/settled_value_action.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace app {

class ContactGroupChatListController;

// The search of the group list page: its box's text and, 800 ms after the text last changed, the list
// filtered by it. The search head above the group and service sub-lists works on it.
class ContactGroupChatSearchListController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{800};

    // Finds the list controller when it is registered.
    ContactGroupChatSearchListController();
    ~ContactGroupChatSearchListController() override;

    // The search box.
    TextInput searchController{QString()};
    // The box's text, copied on every change.
    framework::Rx<QString> searchText{QString()};
    QPointer<ContactGroupChatListController> listController;
    // What the server's search found when the list cannot filter itself.
    framework::RxList<FriendList> friendResults;
    framework::RxList<GroupModel> groupResults;

    // The list's shown entries for the key (everything for an empty one).
    void filter(const QString& key);

protected:
    void onInit() override;
    void onClose() override;

private:
    QCoro::Task<> searchOnServer(QString key);

    std::unique_ptr<SettledValueAction<QString>> m_settled;
    std::vector<QMetaObject::Connection> m_listeners;
};

} // namespace app
