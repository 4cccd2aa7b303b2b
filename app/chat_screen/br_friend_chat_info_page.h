#pragma once

#include "framework/navigator.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace app {

class CommonSettingsItem;
class FriendChatInfoController;

// Provides the page's controller, made when the page first asks for it.
class FriendChatBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The friend chat settings page of "/friend-chat-manager" (argument: the friend's uuid): the friend's
// header, the retention period, mute, the history search and the clearing of the history.
class BrFriendChatInfoPage final : public QWidget {
    Q_OBJECT
public:
    explicit BrFriendChatInfoPage(QWidget* parent = nullptr);

    [[nodiscard]] CommonSettingsItem* timeLimitedRow() const { return m_timeLimited; }
    [[nodiscard]] CommonSettingsItem* muteRow() const { return m_mute; }

private:
    void rebuild();

    QPointer<FriendChatInfoController> m_controller;
    QVBoxLayout* m_list = nullptr;
    CommonSettingsItem* m_timeLimited = nullptr;
    CommonSettingsItem* m_mute = nullptr;
};

} // namespace app
