#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// A friend request under review and the user's decision on it: the desktop review pane and the newer review
// page share it.
class AuditFriendController final : public BaseController {
    Q_OBJECT
public:
    // Decision codes as the server takes them.
    static constexpr int kAccept = 1;
    static constexpr int kRefuse = 2;
    // How long after the decision its toast follows.
    static constexpr int kDoneDelayMs = 100;

    // Takes the current route's argument (a FriendList or nothing).
    AuditFriendController();
    // The given repository and request (tests, secondary windows).
    explicit AuditFriendController(RepositoryImpl& repository, std::optional<FriendList> request = std::nullopt);

    QString _selfChannel;
    std::optional<FriendList> applyInfo;
    // Negated whenever applyInfo is replaced, so that the views rebuild.
    framework::Rx<bool> refreshFlag{false};
    TextInput remarkController{QString()};
    framework::Rx<bool> remarkNotEmpty{false};
    // 0 not decided yet, 1 accepted, 2 refused.
    framework::Rx<int> decision{0};

    using DoneCallback = std::function<void(const QVariantMap& result)>;
    // Sends the decision; completes once the request has been started (or refused here). onDone gets
    // {"message": text} a moment after the decision went through. onAccepted runs once an acceptance has
    // stored the friend (the desktop pane saves the typed remark then).
    QCoro::Task<> dealFriend(qint64 applyId, QString uuid, int status, QString remark, DoneCallback onDone,
                             std::function<void(const FriendList&)> onAccepted = {});

protected:
    void onInit() override;
    void onClose() override;

private:
    QCoro::Task<> audit(qint64 applyId, QString uuid, int status, QString remark, DoneCallback onDone,
                        std::function<void(const FriendList&)> onAccepted);
    // The accept block: the friend fetched, stored and announced; false when any step failed.
    QCoro::Task<bool> acceptFriend(QString uuid, std::function<void(const FriendList&)> onAccepted);

    QMetaObject::Connection m_remarkListener;
};

// Registers the review controller lazily for "/audit-friend".
class AuditFriendBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The registered review controller, registered first when there is none.
AuditFriendController& auditFriendController();

} // namespace app
