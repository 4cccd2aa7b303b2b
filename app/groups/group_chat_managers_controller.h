#pragma once

#include "app/groups/group_managers_picking.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

namespace app {

class GroupChatManagerController;

// The newer layout's administrators: the list of the administrators page and the grid page, and the
// operation page's candidates, picks and confirmed operation. It reads the user, the group and its record
// from the registered group settings controller.
class GroupChatManagersController final : public GroupManagersPicking {
    Q_OBJECT
public:
    static constexpr int kOrdinaryMembersQuery = 2;
    static constexpr int kStripScrollMs = 100;

    using GroupManagersPicking::GroupManagersPicking;

    QPointer<GroupChatManagerController> groupChatInfoController;
    QList<Members> candidates;
    // Where the strip of picked avatars scrolls to after a pick, over kStripScrollMs.
    framework::Rx<double> stripPosition{0};

    [[nodiscard]] const QList<Members>& shownList() const override { return candidates; }

    // Loads query type (3 the administrators, 2 the ordinary members) into the administrators, or into the
    // candidates for a mode's load: the caller decides, however late a delivery comes. The reply raises
    // the counter.
    void getGroupManagersData(int queryType, bool loading, bool intoCandidates = false);
    // The delivered list: ticks set, picked members kept ticked, sorted by index letter.
    void handleList(QList<Members>& list);
    // A tap on an entry or cell; opens no page.
    void managersOperation(int index);
    [[nodiscard]] bool isManager() const;
    [[nodiscard]] bool isCreator() const;
    // The operation page's action button; the toast callback shows {"message", "icon"}.
    void confirm(std::function<void()> closePage);
    void groupOperations(int mode, QList<qint64> ids, std::function<void(const QVariantMap&)> toast,
                         std::function<void(std::function<void()>)> confirmRemoval, std::function<void()> closePage);
    QCoro::Task<> doGroupManagerOperation(int mode, QList<qint64> ids, std::function<void(const QVariantMap&)> toast,
                                          std::function<void()> closePage);
    void sendAddOrRemoveManagersPubMessage(int mode);
    void operationDataClear() override;

protected:
    void onInit() override;
    void picksChanged() override;
};

} // namespace app
