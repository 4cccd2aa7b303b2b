#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace app {

// What both layouts' administrator controllers share: the entries of the grid, the search over the shown
// list, the picks with their ticks and ids, the notice to the group and the reset. Each layout says which
// list is shown and where a delivery goes.
class GroupManagersPicking : public BaseController {
    Q_OBJECT
public:
    static constexpr int kDeviceCode = 3;
    static constexpr int kAdministratorsQuery = 3;
    static constexpr int kMemberPageSize = 50;
    static constexpr qint64 kOwnerType = 1;
    static constexpr qint64 kAdministratorType = 3;

    using BaseController::BaseController;

    // 0 adding administrators, 1 removing them.
    enum Mode { adding = 0, removing = 1 };
    // What a tap on grid cell index does with n administrators: nothing, or one of the two modes.
    enum class Entry { none, add, remove };
    [[nodiscard]] static Entry entryAt(int index, int administrators);

    // The search rule of both layouts: a member matches when its remark or its nickname contains the key
    // with both case-folded; the two outcomes are kept on the member for the row's name.
    static bool markMatch(Members& member, const QString& key);
    [[nodiscard]] static QList<Members> matching(const QList<Members>& list, const QString& key);
    // The members by index letter, "#" last, keeping their order within a letter.
    static void sortByLetter(QList<Members>& list);
    // The name a row shows: the remark when set, else the nickname; with a nickname match beside a remark
    // that did not match, the remark over the nickname.
    [[nodiscard]] static QString rowName(const Members& member);

    framework::Rx<int> refreshCounter{0};
    framework::Rx<int> mode{adding};
    framework::Rx<QString> searchKey{QString()};
    QList<Members> administrators;
    framework::RxList<Members> searchResults;
    framework::RxList<Members> pickedList;
    framework::RxMap<QString, bool> checkMap;
    framework::RxList<qint64> pickedIds;
    bool operationFlag = false;
    InputTextSpanController searchField;
    // Raised when the search field is to be emptied; the views empty their boxes on it.
    framework::Rx<int> searchFieldClears{0};

    // The list a pick is taken from: the candidates of the current mode.
    [[nodiscard]] virtual const QList<Members>& shownList() const = 0;

    [[nodiscard]] bool getCheckStatus(const QString& uuid) const { return checkMap.get(uuid, false); }
    // A tap on a row: picks an unpicked member, unpicks a picked one; the search is emptied.
    void addOrRemoveCheckItem(const QString& uuid, qint64 userId);
    void addCheckValue(const QString& uuid, qint64 userId, bool value);
    // A change of the search field's text.
    void applySearch(const QString& text);
    // Empties the search field and its results; a later search of the same text runs again.
    void clearSearch();
    // The picks, the search and the flag dropped; the mode stays.
    virtual void operationDataClear();

    // The administrator operation on the server without the loading state: mode 0 adds, 1 removes; false
    // after a failure, which the request runner has shown.
    QCoro::Task<bool> requestManagerOperation(QString userId, QString groupId, QList<qint64> ids, int operationMode);
    // The group's channel: its record's, else the one the contact store knows for the id; empty without both.
    [[nodiscard]] static QString groupChannelFor(const std::optional<GroupModel>& record, const QString& groupId);
    // The notice naming the picked members, on channel (nothing and a log line without one).
    void sendManagersNotice(const QString& channel, MessageMap notice) const;
    [[nodiscard]] QStringList pickedTexts(const std::function<QString(const Members&)>& of) const;

protected:
    void onReady() override;
    // Called after a pick changed; the newer layout scrolls its strip.
    virtual void picksChanged() {}
};

// The strip of picked avatars on the newer layout's operation page: its width and where a pick scrolls it.
namespace ManagersStrip {
[[nodiscard]] double width(int picks);
[[nodiscard]] double scrollTarget(int picks);
} // namespace ManagersStrip

} // namespace app
