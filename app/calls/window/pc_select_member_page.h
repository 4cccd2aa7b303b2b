#pragma once

#include "app/calls/call_invite_pickers.h"
#include "app/messaging/call_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace app {

class MyButton;

// The desktop picker of the group members to call: a white card 658 by 505.33 with radius 21.33, the
// members and their search on the left (288 wide), the picked members' chips, "cancel" and "finished" on
// the right. The own record is picked from the start; "finished" acts once one more member is picked.
class PcSelectMemberPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 658;
    static constexpr qreal kHeight = 505.33;
    static constexpr int kListWidth = 288;

    // Registers a PcSelectMemberLogic with a new state, or keeps the one registered; arguments:
    // "groupId", "groupChannel" (and "chatRoomList", not used), read after the first frame.
    explicit PcSelectMemberPage(std::optional<QVariantMap> arguments = std::nullopt, QWidget* parent = nullptr);

    // Null once the controller was removed.
    PcSelectMemberLogic* logicOrNull() const { return m_logic; }
    PcSelectMemberLogic& logic() const { return *m_logic; }
    // The dialog's answer: the participants after "finished", none after "cancel".
    std::function<void(std::optional<QList<ChatUserModel>>)> onClose;

    void cancel();
    void finish();

private:
    void rebuildMembers();
    void rebuildChosen();

    QPointer<PcSelectMemberLogic> m_logic;
    QLineEdit* m_search = nullptr;
    QWidget* m_members = nullptr;
    QWidget* m_chosen = nullptr;
    QLabel* m_count = nullptr;
    MyButton* m_finish = nullptr;
};

// Shows the picker as a dialog over the app's window and completes with the participants picked, or none
// when it was cancelled or closed. PcSelectMemberLogic is removed from the registry afterwards.
QCoro::Task<std::optional<QList<ChatUserModel>>> openPcSelectMember(QVariantMap arguments);

} // namespace app
