#include "app/top_up/top_up_select_member_controller.h"

#include "app/core/file_utils.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/toasts.h"
#include "framework/task.h"

namespace app {

TopUpSelectMemberController::TopUpSelectMemberController(QVariantMap arguments)
    : m_arguments(std::move(arguments))
{
}

TopUpSelectMemberController::TopUpSelectMemberController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
}

void TopUpSelectMemberController::onInit()
{
    friendModel = topUpFriendArgument(m_arguments, QStringLiteral("friendModel"));
    framework::startTask(requestMembers(), QStringLiteral("top-up members"));
    searchController.listen(this, [this](const QString&) {
        framework::startTask(requestMembers(), QStringLiteral("top-up members"));
    });
    BaseController::onInit();
}

QCoro::Task<> TopUpSelectMemberController::requestMembers()
{
    if (!friendModel || !friendModel->userId) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const quint64 request = ++m_requests;
    const QString search = searchController.value();
    std::optional<ClubMemberListModel> page;
    try {
        const ApiResponse reply = co_await repository().queryPayUserList(search, *friendModel->userId);
        if (!alive || request != m_requests) {
            co_return;
        }
        page = ClubMemberListModel::fromJson(reply.data);
    } catch (const AppException& error) {
        if (alive && request == m_requests) {
            showToastTextCenter(error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        if (alive && request == m_requests) {
            FileUtils::writeToLogFile(QStringLiteral("top-up members: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    memberPage = page;
    members = QList<ClubMemberModel>(page->list.begin(), page->list.end());
    clubName.setValue(page->clubName.value_or(QString()));
    redraw();
}

bool TopUpSelectMemberController::showAllMember() const
{
    return members.isEmpty() || members.first().isLocal == 2;
}

bool TopUpSelectMemberController::isSelectedByIndex(int index) const
{
    if (index < 0 || index >= members.size()) {
        return false;
    }
    return members.at(index).thUserId == selectedMember.value().thUserId;
}

void TopUpSelectMemberController::onSelectByIndex(int index)
{
    if (index < 0 || index >= members.size()) {
        return;
    }
    selectedMember.setValue(members.at(index));
    redraw();
}

void TopUpSelectMemberController::onSelectAll()
{
    selectAll = !selectAll;
    redraw();
}

QCoro::Task<> TopUpSelectMemberController::requestDisableUser(int index)
{
    if (index < 0 || index >= members.size() || !friendModel || !friendModel->userId || !memberPage ||
        !memberPage->clubRandomId) {
        co_return;
    }
    const ClubMemberModel member = members.at(index);
    if (!member.thUserRandomId) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const qint64 state = member.status == 2 ? 1 : 2;
    try {
        auto request = repository().requestPayUserDisable(state, *memberPage->clubRandomId, *member.thUserRandomId,
                                                          *friendModel->userId);
        co_await std::move(request);
    } catch (const AppException& error) {
        if (alive) {
            showToastTextCenter(error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        if (alive) {
            FileUtils::writeToLogFile(QStringLiteral("top-up member switch: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    IMEventBus::instance().fire(CancelSelectMemberShowActionsEvent{});
    // A search answer may have replaced the list meanwhile: the member is found again by his public id.
    for (ClubMemberModel& shown : members) {
        if (shown.thUserRandomId != member.thUserRandomId) {
            continue;
        }
        const bool wasChosen = shown.thUserId == selectedMember.value().thUserId;
        shown.status = shown.status == 2 ? 1 : 2;
        if (shown.status == 2 && wasChosen) {
            selectedMember.setValue(ClubMemberModel{});
        } else if (wasChosen) {
            selectedMember.setValue(shown);
        }
    }
    redraw();
}

void TopUpSelectMemberController::toInputCostPage()
{
    // A tap on the grey button opens nothing: the amount page needs a member with his ids.
    if (!canGoOn()) {
        return;
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QVariantMap arguments;
    if (friendModel) {
        arguments.insert(QStringLiteral("friendModel"), QVariant::fromValue(*friendModel));
    }
    arguments.insert(QStringLiteral("selectMemberList"),
                     QVariant::fromValue(QList<ClubMemberModel>{selectedMember.value()}));
    arguments.insert(QStringLiteral("clubName"), clubName.value());
    if (memberPage && memberPage->clubRandomId) {
        arguments.insert(QStringLiteral("clubId"), QVariant::fromValue<qint64>(*memberPage->clubRandomId));
    }
    navigator->open(QString::fromLatin1(topup_routes::kInputCost), arguments);
}

void TopUpSelectMemberController::toOrderRecordList()
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QString::fromLatin1(topup_routes::kOrderList));
    }
}

} // namespace app
