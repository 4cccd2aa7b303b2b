#pragma once

#include "app/groups/group_chat_manager_pc_dialog_event.h"
#include "app/groups/group_members_controller.h"
#include "app/service/records/contact_records.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace app {

class CommonFriendItemPC;
class ThrottleButton;

// A picked person in the desktop member picker: the avatar, the remark or nickname cut at about 43 pixels,
// and the cancel mark, which un-picks him through the registered GroupMembersController.
class MemberPCHeaderWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 60;
    static constexpr int kAvatar = 58;

    explicit MemberPCHeaderWidget(FriendList contact, QWidget* parent = nullptr);

    [[nodiscard]] ThrottleButton* cancelMark() const { return m_cancel; }
    [[nodiscard]] QLabel* nameLabel() const { return m_name; }

private:
    FriendList m_contact;
    ThrottleButton* m_cancel = nullptr;
    QLabel* m_name = nullptr;
};

// The desktop member picker's dialog, 505 high: the grouped candidates on the left (288 wide), on the right
// (376 wide) the title of the mode, the number of picks, the grid of picked people and "cancel" beside the
// confirm button. It registers its controller when built and removes it when it goes, so closing it
// discards the picks.
class GroupMembersView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 505;
    static constexpr int kLeftWidth = 288;
    static constexpr int kRightWidth = 376;

    // Opens the picker in a large dialog that a click outside closes; the controller is the app's unless
    // one is given (tests hand one over their own repository and store).
    static GroupMembersView* show(std::optional<QString> groupId, GroupMembersMode mode,
                                  std::optional<QStringList> currentMembers,
                                  std::unique_ptr<GroupMembersController> controller = nullptr);

    explicit GroupMembersView(std::unique_ptr<GroupMembersController> controller, QWidget* parent = nullptr);
    ~GroupMembersView() override;

    // The question before removing: a pop-up whose confirm runs the removal and stays until it ends.
    void deleteMemberFromGroupMethod();

    [[nodiscard]] GroupMembersController* controller() const { return m_controller; }
    [[nodiscard]] QList<CommonFriendItemPC*> rows() const;
    [[nodiscard]] QList<MemberPCHeaderWidget*> pickedTiles() const;
    [[nodiscard]] QLabel* title() const { return m_title; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] QPushButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] bool confirmHighlighted() const;

private:
    void rebuildCandidates();
    void rebuildPicked();
    void closeDialog();

    QPointer<GroupMembersController> m_controller;
    std::optional<std::uint64_t> m_dialog;
    QScrollArea* m_left = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace app
