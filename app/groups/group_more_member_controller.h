#pragma once

#include "app/groups/paging_list_data.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace app {

// All members of one group, loaded page by page from the server, with a search on the server, the
// member's details on a tap and, for a user who manages members, the entries to add and remove them.
class GroupMoreMemberController final : public BaseController,
                                        public PagingDataHasRefresherMixin<Members, PagingListData<Members>> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // What the total reads as until a reply names one.
    static constexpr int kDefaultTotal = 50;

    GroupMoreMemberController() = default;
    explicit GroupMoreMemberController(RepositoryImpl& repository);
    ~GroupMoreMemberController() override;

    std::optional<GroupModel> groupModel;
    // 1 (owner) or 2 may add and remove members.
    int authorType = 0;
    QString groupId;
    QString userId;
    InputTextSpanController searchController;
    framework::Rx<QString> searchKey{QString()};
    int pageSize = kPageSize;
    int total = kDefaultTotal;
    PagingListData<Members> pagingData;

    // The route's text parameters when not the navigator's (tests).
    std::function<QMap<QString, QString>()> routeParameters;
    // Opens a route and calls back with the result it closed with (none without one) once it left the
    // stack; the navigator's and the friend picker's outcome unless a test gives its own.
    using RouteOpener = std::function<void(const QString& name, const QVariant& arguments,
                                           const QList<std::pair<QString, QString>>& parameters,
                                           std::function<void(std::optional<int> result)> closed)>;
    RouteOpener openRoute;
    // The loading box over the page while the whole list reloads; the common dialog's unless set.
    std::function<void()> showLoadingBox;
    std::function<void()> dismissLoadingBox;

    PagingListData<Members>& pagingListData() override { return pagingData; }
    QCoro::Task<std::optional<PagingDataWrapper<Members>>> fetch(int offset) override;

    // A tap on the grid: index < loaded count opens that member, index == count adds, above removes. The
    // limit callback gets the text shown when the group is full.
    void membersOperation(int index, const std::function<void(const QString&)>& limit);
    void memberClick(const Members& member);
    // The first loaded owner's uuid; empty text when none is loaded.
    [[nodiscard]] QString getGroupOwnerUserUUid() const;
    // The friend picker's text parameters for adding (false) or removing (true), in their order.
    [[nodiscard]] QList<std::pair<QString, QString>> pickerParameters(bool remove) const;
    // The committed text of the search box.
    void onSearchCommitted(const QString& committed);
    // After the picker changed the members: one page of them all, under the loading box.
    QCoro::Task<> reloadAllMembers();
    [[nodiscard]] bool managesMembers() const { return authorType == 1 || authorType == 2; }

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void open(const QString& name, const QVariant& arguments, const QList<std::pair<QString, QString>>& parameters,
              std::function<void(std::optional<int>)> closed);

    bool m_listening = false;
};

// "/group-more-member": the member list's controller, made on its first lookup.
class GroupMoreMemberBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
