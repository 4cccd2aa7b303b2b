#pragma once

#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace app {

// The member picker of a club top-up or withdraw: the club's members as the server lists them for the
// search text, the chosen one, and switching members the user manages off and on.
class TopUpSelectMemberController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpSelectMemberController(QVariantMap arguments = {});
    TopUpSelectMemberController(RepositoryImpl& repository, QVariantMap arguments);

    // The members of the last answer, in the server's order.
    QList<ClubMemberModel> members;
    // The chosen member; a record without th_user_id while none is chosen.
    framework::Rx<ClubMemberModel> selectedMember{ClubMemberModel{}};
    // Flipped by "select_all"; nothing reads it yet.
    bool selectAll = false;
    std::optional<ClubMemberListModel> memberPage;
    // The club account, from the route argument "friendModel".
    std::optional<FriendList> friendModel;
    TextInput searchController{QString()};
    framework::Rx<QString> clubName{QString()};
    // Raised whenever the page must be drawn again.
    framework::Rx<int> updates{0};

    // Loads the members for the current search text. Each load carries the next sequence number and only
    // the answer of the newest one is applied, so answers that overtake each other leave the list of the
    // text that is in the field at the end.
    QCoro::Task<> requestMembers();

    [[nodiscard]] bool showAllMember() const;
    [[nodiscard]] bool isSelectedByIndex(int index) const;
    void onSelectByIndex(int index);
    void onSelectAll();
    // Switches the member at index off, or on when he is off.
    QCoro::Task<> requestDisableUser(int index);

    // Whether "next_step" leads on: a member is chosen.
    [[nodiscard]] bool canGoOn() const { return selectedMember.value().thUserId.has_value(); }
    // Opens the amount page with the chosen member; nothing while none is chosen.
    void toInputCostPage();
    void toOrderRecordList();

    // The number of the newest member load (tests).
    [[nodiscard]] quint64 lastRequest() const { return m_requests; }

protected:
    void onInit() override;

private:
    void redraw() { updates.setValue(updates.value() + 1); }

    QVariantMap m_arguments;
    quint64 m_requests = 0;
};

} // namespace app
