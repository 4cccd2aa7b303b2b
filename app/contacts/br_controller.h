#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace app {

class AddChannelController;

// The service-account operations of the add-friend panel, on the account its controller found: follow or
// unfollow it and open its conversation. Holds the controller weakly; nothing happens once it is gone.
class BrController final {
public:
    explicit BrController(AddChannelController& controller);

    // A followed account opens its chat; any other asks askToFollow with the confirmation's title first.
    void serviceSendChannel(const std::function<void(const QString& title)>& askToFollow) const;
    QCoro::Task<> attentionServiceRandomNo() const;
    QCoro::Task<> goToChatPage(bool afterFollow) const;

private:
    QPointer<AddChannelController> m_controller;
};

} // namespace app
