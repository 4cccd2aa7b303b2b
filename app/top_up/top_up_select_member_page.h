#pragma once

#include "app/core/im_event_bus.h"
#include "app/service/records/top_up_members.h"
#include "app/ui_kit/swipe_reveal_row.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace app {

class GraySearchBox;
class MyButton;
class ThrottleButton;
class TopUpSelectMemberController;

// One member of the picker: check box, avatar, bold name and "ID:" with the public id. A switched-off
// member is drawn faded and takes no tap; a member the user manages ("is_local" 1) slides aside to reveal
// the switch action. While its actions show, the row closes them on CancelSelectMemberShowActionsEvent.
class SelectMemberItem final : public SwipeRevealRow {
    Q_OBJECT
public:
    static constexpr int kActionWidth = 80;
    static constexpr int kRowHeight = 68;

    SelectMemberItem(ClubMemberModel member, bool selected, std::function<void()> onSelect,
                     std::function<void()> onSwitch, QWidget* parent = nullptr);
    ~SelectMemberItem() override;

    [[nodiscard]] const ClubMemberModel& member() const { return m_member; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] bool switchedOff() const { return m_member.status == 2; }
    [[nodiscard]] bool listensForClose() const { return m_subscription.isActive(); }
    [[nodiscard]] ThrottleButton* rowButton() const { return m_rowButton; }
    [[nodiscard]] QWidget* checkBox() const { return m_checkBox; }
    [[nodiscard]] ThrottleButton* switchButton() const { return m_switchButton; }
    [[nodiscard]] QString switchLabel() const;

private:
    void onActionsOpen(bool open);

    ClubMemberModel m_member;
    bool m_selected = false;
    ThrottleButton* m_rowButton = nullptr;
    QWidget* m_checkBox = nullptr;
    ThrottleButton* m_switchButton = nullptr;
    IMEventSubscription m_subscription;
};

// The member picker "/TopUpSelectMember".
class TopUpSelectMemberPage final : public QWidget {
    Q_OBJECT
public:
    explicit TopUpSelectMemberPage(QWidget* parent = nullptr);
    ~TopUpSelectMemberPage() override;

    [[nodiscard]] TopUpSelectMemberController& controller() const { return *m_controller; }
    [[nodiscard]] QList<SelectMemberItem*> rows() const { return m_rows; }
    [[nodiscard]] QLabel* headerLabel() const { return m_header; }
    [[nodiscard]] QWidget* selectAllButton() const { return m_selectAll; }
    [[nodiscard]] MyButton* nextButton() const { return m_next; }
    [[nodiscard]] GraySearchBox* searchBox() const { return m_search; }
    [[nodiscard]] QWidget* recordButton() const { return m_record; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    QPointer<TopUpSelectMemberController> m_controller;
    std::unique_ptr<TopUpSelectMemberController> m_fallback;
    QLabel* m_title = nullptr;
    QWidget* m_record = nullptr;
    GraySearchBox* m_search = nullptr;
    QLabel* m_header = nullptr;
    QWidget* m_selectAll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<SelectMemberItem*> m_rows;
    MyButton* m_next = nullptr;
};

} // namespace app
