#pragma once

#include "app/service/http/api_response.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace app {

// The add-friend page of the newer layout: as the user types, the account with that number, or in the request
// mode the received friend requests that match.
class ZavezozorAddChannelController final : public BaseController {
    Q_OBJECT
public:
    // The mode that searches the received requests.
    static constexpr char kRequestMode[] = "add_apply";

    // Takes the current route's argument: nothing, a record to show, or {"type": mode}.
    ZavezozorAddChannelController();
    // The given repository and route argument (tests).
    explicit ZavezozorAddChannelController(RepositoryImpl& repository, QVariant argument = {});

    TextInput searchController{QString()};
    framework::Rx<QString> keyword{QString()};
    framework::Rx<FriendList> candidate{FriendList{}};
    framework::RxList<FriendList> requests;
    // Raised to draw the rows again.
    framework::Rx<int> refreshCount{0};
    framework::Rx<bool> noResult{false};
    std::shared_ptr<FocusNode> searchFocus = std::make_shared<FocusNode>();
    // The keyboard was already put away during the current drag.
    bool keyboardHidden = false;
    QString mode;

    // The search of the current mode for the text. A reply for a text that is no longer the keyword is
    // dropped.
    QCoro::Task<> searchValueChanged(QString text);
    void searchFriendUserIM(const ApiResponse& reply);
    [[nodiscard]] int getFriendLength() const;
    [[nodiscard]] bool isRequestMode() const { return mode == QLatin1String(kRequestMode); }

    // What a result cell asks before a follow: shows the text and runs follow when the user confirms.
    using FollowConfirmation = std::function<void(const QString& text, std::function<void()> follow)>;
    // A result cell was tapped: a person opens his contact page as a card, a followed service account its
    // conversation; any other service account is followed once confirm says so.
    void cellClick(const FriendList& record, const FollowConfirmation& confirm);
    // Follows the service account, or stops following a followed one; a refused request changes nothing.
    // A follow adds the account to the followed ones once its details arrive, then opens its conversation.
    QCoro::Task<> attentionServiceRandomNo(FriendList record);
    // Opens the service account's conversation on "/chat-new" (the open chat until that page closes); a
    // number that no longer resolves shows the reply's message. A fresh follow changes nothing here.
    QCoro::Task<> goToChatPage(FriendList record, bool afterFollow);

protected:
    void onInit() override;

private:
    QVariant m_argument;
};

// Registers the newer add-friend page's controller lazily for "/add-channel".
class ZavezozorAddChannelBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
