#include "app/messaging/im_common_util.h"
#include "app/core/translation_service.h"

#include "app/core/console_log.h"
#include "app/core/redaction.h"
#include "app/core/user_notices.h"
#include "app/messaging/contact_conversations.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <stdexcept>

namespace app {

namespace {

// The failure's kind, status and message; never the request or its headers.
QString failureSummary(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.kind() + QStringLiteral(" ") + QString::number(error.status()) + QStringLiteral(" ") +
               error.message();
    } catch (const BaseException& error) {
        return error.kind() + QStringLiteral(" ") + error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("Exception ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

IMCommonUtil& IMCommonUtil::instance() {
    static IMCommonUtil util;
    return util;
}

QCoro::Task<bool> IMCommonUtil::pcChangeRemark(std::optional<FriendList> friend_, QString remark) {
    std::exception_ptr failure;
    try {
        auto* repository =
            framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
        if (!repository) {
            throw std::runtime_error("no repository");
        }
        RepositoryImpl::Json body = RepositoryImpl::Json::object();
        // The friend's integer user id; his uuid travels in "edit_mark" below.
        const std::optional<qint64> friendUserId = friend_ ? friend_->userId : std::nullopt;
        body["friend_user_id"] = friendUserId ? RepositoryImpl::Json(*friendUserId) : RepositoryImpl::Json();
        body["userId"] = RepositoryImpl::idValue(messagingOwnUserId());
        body["friendRemark"] = remark.toStdString();
        auto saving = repository->updateFriendInfor(std::move(body));
        if (!co_await saving) {
            throw std::runtime_error("remark refused");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        UserNotices::toastTextCenter(text("save_failure"));
        ConsoleLog::write(redactText(QString::fromUtf8(kRemarkFailureLine) + failureSummary(failure)), true);
        co_return false;
    }
    UserNotices::toastTextCenter(text("save_success"));
    const QString friendUuid = friend_ ? friend_->userUUid.value_or(QString()) : QString();
    ContactConversations& conversations = ContactConversations::current();
    conversations.changeRemark(friendUuid, remark);
    framework::startTask(conversations.sendEditMark(remark, friendUuid), QStringLiteral("edit_mark"));
    ChangeRemarkEvent changed;
    changed.changed = true;
    changed.friend_ = friend_;
    IMEventBus::instance().fire(std::move(changed));
    co_return true;
}

} // namespace app
