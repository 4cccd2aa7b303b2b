#pragma once

#include "app/service/records/contact_records.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace app {

class GroupChatManagerController;
class ThrottleButton;

// The group settings page's geometry: the offset from which the header has left the view, the search
// tap's trigger, and the member section's top inset at a scroll offset.
namespace BrGroupChatGeometry {
inline constexpr double kHeaderScrollExtent = 228.67;
inline constexpr double kSearchScrollTrigger = 229.33;
inline constexpr double kMaxMemberListTop = 42;
inline constexpr int kSearchScrollMs = 350;
[[nodiscard]] double memberListTop(double offset);
} // namespace BrGroupChatGeometry

// The group's header on the settings page: the avatar (with the add badge for an owner or administrator),
// the name row, the action row and the description box, rebuilt with the record.
class BrGroupChatHeaderWidget final : public QWidget {
    Q_OBJECT
public:
    explicit BrGroupChatHeaderWidget(GroupChatManagerController* controller, QWidget* parent = nullptr);

    // One item of the action row: type 0 mute, 1 administrators, 2 history, 3 time-limited, 4 more; state 1
    // shows the mute item's "on" face.
    [[nodiscard]] QWidget* headerItemWidget(int type, int state, const QColor& color);
    // The avatar's tap: the choice of camera or album for an owner or administrator, else the only-owner
    // notice.
    void modifyGroupAvatar();
    // What the header shows now (for the page's checks and tests).
    [[nodiscard]] QWidget* avatarButton() const { return m_avatar; }
    [[nodiscard]] QWidget* avatarBadge() const { return m_badge; }
    [[nodiscard]] QString avatarAddress() const { return m_avatarAddress; }
    [[nodiscard]] QWidget* nameButton() const { return m_name; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QWidget* editIcon() const { return m_edit; }
    [[nodiscard]] QWidget* descriptionButton() const { return m_description; }
    [[nodiscard]] QLabel* descriptionLabel() const { return m_descriptionLabel; }
    // The action row's items by type; an item not shown is absent.
    [[nodiscard]] QList<int> itemTypes() const;
    [[nodiscard]] ThrottleButton* item(int type) const;

private:
    void rebuild();

    QPointer<GroupChatManagerController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_avatar = nullptr;
    QWidget* m_badge = nullptr;
    QString m_avatarAddress;
    QWidget* m_name = nullptr;
    QLabel* m_nameLabel = nullptr;
    QWidget* m_edit = nullptr;
    QWidget* m_description = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QList<QPair<int, ThrottleButton*>> m_items;
};

// The member section of the settings page: the search box, the add and remove buttons for an owner or
// administrator, and the members with the search key highlighted.
class BrGroupMemberWidget final : public QWidget {
    Q_OBJECT
public:
    // scrollOffset answers the page's scroll offset; scrollTo animates it.
    BrGroupMemberWidget(GroupChatManagerController* controller, std::function<double()> scrollOffset,
                        std::function<void(double offset, int durationMs)> scrollTo, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchView() const { return m_search; }
    [[nodiscard]] QWidget* addButton() const { return m_add; }
    [[nodiscard]] QWidget* removeButton() const { return m_remove; }
    // The member rows shown, in order.
    [[nodiscard]] QList<ThrottleButton*> memberRows() const;
    [[nodiscard]] QWidget* memberViewItem(const Members& member);
    void addRemoveAssistant(int kind);
    // The search field was pressed.
    void searchTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildButtons();
    void rebuildMembers();

    QPointer<GroupChatManagerController> m_controller;
    std::function<double()> m_offset;
    std::function<void(double, int)> m_scrollTo;
    QWidget* m_inset = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_buttons = nullptr;
    QWidget* m_add = nullptr;
    QWidget* m_remove = nullptr;
    QVBoxLayout* m_members = nullptr;
};

// The group settings page of "/group-chat-manager": the banner and the header in the scrolling head, the
// member section below.
class BrGroupChatManagerView final : public QWidget {
    Q_OBJECT
public:
    // The registered settings controller.
    explicit BrGroupChatManagerView(QWidget* parent = nullptr);
    explicit BrGroupChatManagerView(GroupChatManagerController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QScrollArea* scrollView() const { return m_scroll; }
    [[nodiscard]] BrGroupChatHeaderWidget* header() const { return m_header; }
    [[nodiscard]] BrGroupMemberWidget* members() const { return m_members; }
    [[nodiscard]] double scrollOffset() const;
    void animateScrollTo(double offset, int durationMs);
    [[nodiscard]] QVariantAnimation* scrollAnimation() const { return m_animation; }

protected:
    // A pull past the top (a wheel turn up at offset 0) reloads the members.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void scrolled(int value);

    QPointer<GroupChatManagerController> m_controller;
    QScrollArea* m_scroll = nullptr;
    BrGroupChatHeaderWidget* m_header = nullptr;
    BrGroupMemberWidget* m_members = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

// The "more" page of "/groupSettingPage" over the settings page: clearing the chat record and leaving or
// dissolving the group.
class BrGroupSettingView final : public QWidget {
    Q_OBJECT
public:
    explicit BrGroupSettingView(QWidget* parent = nullptr);
    explicit BrGroupSettingView(GroupChatManagerController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* clearRow() const { return m_clear; }
    [[nodiscard]] QWidget* leaveButton() const { return m_leave; }
    [[nodiscard]] QString leaveText() const;
    [[nodiscard]] QString leaveMessage() const;

private:
    void build();

    QPointer<GroupChatManagerController> m_controller;
    QWidget* m_clear = nullptr;
    QWidget* m_leave = nullptr;
    QLabel* m_leaveLabel = nullptr;
};

} // namespace app
