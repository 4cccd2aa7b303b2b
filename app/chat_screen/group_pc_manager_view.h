#pragma once

#include "app/messaging/message_body.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class GroupPCManagerController;
class GroupPCMemberWidget;
class ThrottleButton;
class UiSwitch;

// The side panel of a group conversation at the right edge of the desktop chat pages: the member grid, the
// group's name and introduction, the administrators entry, the mute switch, the avatar, the history and
// clear-history entries and the leave or dissolve button, over a thin line at its left. It slides in and out
// with its controller's animation. The controller may be deleted at any time and is looked up at every
// build, so the panel never holds one past its deletion.
class GroupPCManagerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;

    explicit GroupPCManagerView(QWidget* parent = nullptr);

    // Shows the panel for the group and its conversation (which may be missing), slid in when shown. A shown
    // panel registers a controller for the group unless one for it is registered; one of another group is
    // replaced. A hidden panel loads nothing.
    void build(const QString& groupId, MessageBodyPtr conversation, bool shown);
    [[nodiscard]] GroupPCManagerController* controller() const;
    // Where the panel stands in its parent at the slide's present offset.
    void place();
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] QString groupId() const { return m_groupId; }

    [[nodiscard]] GroupPCMemberWidget* memberGrid() const { return m_grid; }
    [[nodiscard]] QLineEdit* nameField() const { return m_name; }
    [[nodiscard]] QPlainTextEdit* descriptionField() const { return m_description; }
    [[nodiscard]] QWidget* managersRow() const { return m_managers; }
    [[nodiscard]] UiSwitch* muteSwitch() const { return m_mute; }
    [[nodiscard]] QWidget* avatarRow() const { return m_avatarRow; }
    // The address the avatar row shows.
    [[nodiscard]] QString avatarShown() const { return m_avatarShown; }
    [[nodiscard]] QWidget* historyRow() const { return m_history; }
    [[nodiscard]] QWidget* clearHistoryRow() const { return m_clearHistory; }
    [[nodiscard]] ThrottleButton* leaveButton() const { return m_leave; }
    [[nodiscard]] QLabel* leaveLabel() const { return m_leaveLabel; }

    // The leave or dissolve confirmation, the history dialog and the administrators dialog.
    void deleteGroupAction();
    void showChatHistoryDialog();
    static void showPCGroupChatManagersView();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindController(GroupPCManagerController* owner);
    void refreshGroup();
    void refreshMembers();
    void refreshAvatar();

    QString m_groupId;
    MessageBodyPtr m_conversation;
    bool m_shown = false;
    QPointer<GroupPCManagerController> m_bound;
    QList<QMetaObject::Connection> m_watches;
    QScrollArea* m_scroll = nullptr;
    GroupPCMemberWidget* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QWidget* m_managers = nullptr;
    UiSwitch* m_mute = nullptr;
    QWidget* m_avatarRow = nullptr;
    QWidget* m_avatarSlot = nullptr;
    QString m_avatarShown;
    QWidget* m_history = nullptr;
    QWidget* m_clearHistory = nullptr;
    ThrottleButton* m_leave = nullptr;
    QLabel* m_leaveLabel = nullptr;
};

} // namespace app
