#pragma once

#include "app/service/http/api_response.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class RepositoryImpl;

// The add-friend search and the account it found, shared by the desktop search panel and its result panel:
// the look-up by account number and the friend request (BrController follows a service account it found).
// The panels find the registered instance or register one (`addChannelController()`).
class AddChannelController final : public BaseController {
    Q_OBJECT
public:
    // The server's answer to a request already waiting for the receiver.
    static constexpr int kAlreadyAsked = 90005;

    // Takes the current route's argument (a FriendList or nothing).
    AddChannelController();
    // The given repository and found record (tests, secondary windows).
    explicit AddChannelController(RepositoryImpl& repository, std::optional<FriendList> found = std::nullopt);

    TextInput searchController{QString()};
    TextInput remarkController{QString()};
    TextInput requestTextController{QString()};
    QPointer<QWidget> searchFocus;
    framework::Rx<bool> found{false};
    framework::Rx<bool> searched{false};
    framework::Rx<FriendList> candidate{FriendList{}};
    framework::Rx<bool> showSearchBar{true};
    QString nickName;
    framework::Rx<QString> remarkText{QString()};
    // The verification text, and the word the result row highlights.
    framework::Rx<QString> requestText{QString()};
    framework::Rx<bool> searchEmpty{true};

    // The default verification text: the greeting, a colon and the user's name when the controller started.
    [[nodiscard]] const QString& defaultRequestText() const { return m_defaultRequestText; }

    // Looks the current search text up; a reply for a text that is no longer the search text is dropped.
    QCoro::Task<> searchChannel();
    void searchFriendUserIM(const ApiResponse& reply);
    // Sends the friend request for the candidate; onLimit runs when the user has the most friends allowed.
    QCoro::Task<> addFriends(std::function<void()> onLimit);
    QCoro::Task<> getApplyAddFriendsData(const ApiResponse& reply);

protected:
    void onInit() override;
    void onClose() override;

private:
    [[nodiscard]] qint64 ownUserId() const;

    std::optional<FriendList> m_arguments;
    QString m_defaultRequestText;
    std::vector<QMetaObject::Connection> m_listeners;
};

// The registered add-friend controller, registered first when there is none.
AddChannelController& addChannelController();

// Whether the desktop add-friend search box holds the focus, for whoever follows it. The search panel
// registers it around its box's focus node the first time; a later panel binds its own box to the same node.
class PCAddFriendSearchFocusController final : public framework::Controller {
    Q_OBJECT
public:
    explicit PCAddFriendSearchFocusController(std::shared_ptr<FocusNode> node);

    std::shared_ptr<FocusNode> focusNode;
    framework::Rx<bool> hasFocus{false};

protected:
    void onInit() override;
    void onClose() override;

private:
    QMetaObject::Connection m_listener;
};

// The registered focus controller, bound to field; registered first when there is none.
PCAddFriendSearchFocusController& addFriendSearchFocus(QWidget* field);

} // namespace app
