#pragma once

#include "app/groups/group_managers_picking.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace app {

class GroupPCManagerController;

// The desktop administrators dialog's controller: the group's administrators for the grid, and for the
// operation dialog the members offered for adding (closed accounts left out) or the administrators offered
// for removing, the picks and the confirmed operation. The group panel registers it when it opens the
// dialog; the chat page's panel toggle removes it with the panel's own.
class PCGroupChatManagersController final : public GroupManagersPicking {
    Q_OBJECT
public:
    static constexpr int kMembersQuery = 0;
    static constexpr int kResetDelayMs = 600;

    using GroupManagersPicking::GroupManagersPicking;

    QPointer<GroupPCManagerController> groupChatInfoController;
    QList<Members> members;

    [[nodiscard]] const QList<Members>& shownList() const override {
        return mode.value() == adding ? members : administrators;
    }

    // query type 0 loads every member, 3 the administrators; each delivery raises the counter.
    void getGroupManagersData(int queryType, bool loading);
    // A tap on grid tile index; openDialog shows the operation dialog of the mode entered.
    void managersOperation(int index, const std::function<void()>& openDialog);
    // In add mode owners and administrators are shown ticked and take no taps.
    [[nodiscard]] bool isLocked(const Members& member) const;
    // The confirm button: nothing without picks; removing asks first, its confirm closing the question.
    void groupOperations(std::function<void()> closeDialog);
    QCoro::Task<> doGroupManagerOperation(int mode, QList<qint64> ids, std::function<void()> closeDialog);
    void sendAddOrRemoveManagersPubMessage(int mode);
    // The operation dialog closed by "cancel" or a success: the picks go 600 ms later.
    void scheduleReset();
    void cancelPendingReset();
    [[nodiscard]] bool isResetPending() const { return m_reset.isActive(); }
    [[nodiscard]] bool isCreator() const;

protected:
    void onInit() override;

private:
    [[nodiscard]] QString noticeChannel() const;

    QTimer m_reset;
};

} // namespace app
