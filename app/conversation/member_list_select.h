#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/rx.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace app {

class ChatInputController;
class RepositoryImpl;

// The members a mention picks from in a group conversation: one page of the group's members without the
// user, sorted by index letter, the ticks of the multi-select sheet, the search and the desktop list's
// hovered row. Registered by type without a tag.
class MemberListSelectController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // The ticked strip shows this many avatars before it scrolls, one step per further member.
    static constexpr int kStripVisible = 7;
    static constexpr int kStripStep = 40;
    static constexpr int kStripScrollMs = 100;
    static constexpr int kTempFinishMs = 100;

    explicit MemberListSelectController(QString groupId);
    MemberListSelectController(RepositoryImpl& repository, QString groupId);

    QString userId;
    QString nickName;
    framework::RxList<FriendList> memberList;
    framework::RxMap<QString, bool> tickMap;
    QString groupId;
    InputTextSpanController searchTextController;
    framework::Rx<QString> searchKey{QString()};
    framework::RxList<FriendList> searchResultList;
    framework::RxList<FriendList> selectedList;
    framework::Rx<int> hoverIndex{-1};
    // Where the ticked strip should scroll; the sheet animates its strip there over kStripScrollMs.
    framework::Rx<int> selectedScrollOffset{0};

    void getFriendsList();
    [[nodiscard]] bool getCheckStatus(const QString& uuid) const;
    void addCheckItem(const QString& uuid);
    void addCheckValue(const QString& uuid, bool ticked);
    void selectedFinish();
    void selectedAllMember();
    void tempAddItem(const FriendList& member);
    void pcSelectedFinish(const FriendList& member);
    void dismissView();
    // After a group text went out: nothing picked, nothing ticked.
    void messageSendFinish();
    // The search field's committed text.
    void search(const QString& committed);
    // The input of the conversation page opened from the history search when there is one, else the
    // desktop pane's.
    [[nodiscard]] ChatInputController* inputController() const;

    // Replaces the list with one delivered page of members: the user dropped, ticks of the delivered
    // members cleared, ordered by index letter ("#" after Z) and, within a letter, by the shown name.
    void applyPage(const std::vector<Members>& page);
    // The all-members entry handed to the input.
    [[nodiscard]] static FriendList allMembersEntry();

protected:
    void onInit() override;
    void onReady() override;
};

} // namespace app
