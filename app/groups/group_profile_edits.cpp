/*
 * Runs the two pages that edit a group's name and its introduction. Each controller takes the
 * group record from the route argument in onInit, and in onReady fills its text field and starts
 * to watch it. Submitting sends the text to the server, and only an answered request leads to
 * closeEditPage. That stores the text under the page's route in one shared map, where the opening
 * page can fetch it through GroupEditResults, and then closes the page.
 */
#include "app/groups/group_profile_edits.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"

#include <QHash>
#include <QPointer>

namespace app {

namespace {

// One map for both pages, created on first use and keyed by route. It has no lock, so all access
// has to stay on one thread.
QHash<QString, QString>& savedEdits() {
    static QHash<QString, QString> saved;
    return saved;
}

// Text that is not wholly a number, is empty or overflows gives 0: "42" becomes 42, "42a" becomes
// 0.
qint64 editUserIdNumber(const QString& text) {
    bool parsed = false;
    const qint64 id = text.toLongLong(&parsed);
    return parsed ? id : 0;
}

// The body carries the one changed field next to the ids. User "42", group 7 and the name "Team"
// give userId 42, groupId 7 and groupName "Team". Without a record or its id, groupId is still
// present but null.
records::Json editBody(const QString& userId, const std::optional<GroupModel>& record, const char* key,
                       const QString& value) {
    records::Json body = records::Json::object();
    body["userId"] = editUserIdNumber(userId);
    body["groupId"] = record && record->id ? records::Json(*record->id) : records::Json();
    body[key] = value.toStdString();
    return body;
}

// The type is compared first because value() on a variant of another type could hand back a
// default-made GroupModel, which would pass for a real record.
std::optional<GroupModel> groupEditRecordOf(const QVariant& argument) {
    if (argument.metaType() == QMetaType::fromType<GroupModel>()) {
        return argument.value<GroupModel>();
    }
    return std::nullopt;
}

// The route of the page that is being built: the top one while its binding and controller are made.
framework::Registry::RouteId groupEditRouteId() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    // 0 stands for no page; closeEditPage then leaves the navigator alone.
    return navigator && navigator->current() ? navigator->current()->id : 0;
}

QVariant groupEditRouteArgument() {
    const framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

// Saves the text for the page that opened this one, then closes this page.
void closeEditPage(const QString& route, framework::Registry::RouteId id, const QString& saved,
                   const std::function<void(const QString&)>& closeWith) {
    // Stored before anything closes, so the text is already there when the opening page gets
    // control back. This holds for closeWith too.
    GroupEditResults::set(route, saved);
    if (closeWith) {
        closeWith(saved);
        return;
    }
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || id == 0) {
        return;
    }
    // The save is awaited, so another page may have been opened on top meanwhile. back() would
    // close that one; removing by id takes out this page wherever it lies.
    if (navigator->current() && navigator->current()->id == id) {
        navigator->back();
    } else {
        navigator->remove(id);
    }
}

} // namespace

// A second save for the same route replaces the text that was not yet taken.
void GroupEditResults::set(const QString& route, const QString& text) {
    savedEdits().insert(route, text);
}

// Reading consumes the entry, so a saved text is delivered once. No value means nothing was saved,
// which differs from an empty text.
std::optional<QString> GroupEditResults::take(const QString& route) {
    const auto found = savedEdits().find(route);
    if (found == savedEdits().end()) {
        return std::nullopt;
    }
    // Copied out first, because erase invalidates the iterator.
    QString text = found.value();
    savedEdits().erase(found);
    return text;
}

void GroupEditResults::clear(const QString& route) {
    savedEdits().remove(route);
}

// ---- Name ----

GroupModifyNameController::GroupModifyNameController(RepositoryImpl& repository)
    : BaseController(repository) {}

void GroupModifyNameController::onInit() {
    BaseController::onInit();
    userId = UserData::instance().userId();
    // With routeArgument set, the page does not depend on the navigator: the id stays 0, so
    // closeWith is then what closes it.
    m_route = routeArgument ? 0 : groupEditRouteId();
    groupModel = groupEditRecordOf(routeArgument ? routeArgument() : groupEditRouteArgument());
}

void GroupModifyNameController::onReady() {
    BaseController::onReady();
    // The field is filled before the listener is attached, so the starting state is set by calling
    // changed once by hand below.
    textController.setValue(groupModel ? groupModel->chatGroupName.value_or(QString()) : QString());
    const auto changed = [this](const QString& text) {
        hasText.setValue(!text.isEmpty());
        setClick();
    };
    textController.listen(this, changed);
    changed(textController.value());
}

void GroupModifyNameController::setClick() {
    canSubmit.setValue(!textController.value().isEmpty());
}

QCoro::Task<> GroupModifyNameController::modifyName(std::function<void()> deniedAction) {
    if (!canSubmit.value()) {
        co_return;
    }
    // A missing record or member type counts as 0 and so takes the denied path, like every role
    // but 1 and 3.
    const qint64 role = groupModel ? groupModel->currentMemberType.value_or(0) : 0;
    if (role != 1 && role != 3) {
        if (deniedAction) {
            deniedAction();
        }
        co_return;
    }
    // Copied before the request, so the page closes with the text that was sent even if the field
    // changes while waiting.
    const QString name = textController.value();
    // The controller may be destroyed while the request runs. After the await, self has to be
    // tested before any member is touched.
    QPointer<GroupModifyNameController> self(this);
    auto call = callDataService<ApiResponse>(
        repository().modifyGroupInfo(editBody(userId, groupModel, "groupName", name)), {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    // Without an answer nothing is stored and the page stays open with the typed text, so the user
    // can submit again.
    if (!self || !saved) {
        co_return;
    }
    self->close(name);
}

void GroupModifyNameController::close(const QString& saved) {
    closeEditPage(QString::fromLatin1(kRoute), m_route, saved, closeWith);
}

// ---- Description ----

GroupModifyDescriptionController::GroupModifyDescriptionController(RepositoryImpl& repository)
    : BaseController(repository) {}

void GroupModifyDescriptionController::onInit() {
    BaseController::onInit();
    userId = UserData::instance().userId();
    m_route = routeArgument ? 0 : groupEditRouteId();
    groupModel = groupEditRecordOf(routeArgument ? routeArgument() : groupEditRouteArgument());
}

void GroupModifyDescriptionController::onReady() {
    BaseController::onReady();
    textController.setValue(groupModel ? groupModel->description.value_or(QString()) : QString());
    // Attached after the field is filled, hence the direct setClick call that follows.
    textController.listen(this, [this](const QString&) { setClick(); });
    setClick();
}

void GroupModifyDescriptionController::setClick() {
    canSubmit.setValue(!textController.value().isEmpty());
}

QCoro::Task<> GroupModifyDescriptionController::modifyDescription() {
    if (!canSubmit.value()) {
        co_return;
    }
    const QString typed = textController.value();
    // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // counts as two. A text of exactly kMaxLength passes; a longer one is neither cut nor sent,
    // and the page stays open.
    if (typed.size() > kMaxLength) {
        UserNotices::toastTextCenter(text("update_fail") + QStringLiteral(" ") + text("content_too_long") +
                                     QStringLiteral("！"));
        co_return;
    }
    QPointer<GroupModifyDescriptionController> self(this);
    auto call = callDataService<ApiResponse>(repository().modifyGroupInfo(editBody(userId, groupModel, "desc", typed)),
                                             {});
    const std::optional<ApiResponse> saved = co_await std::move(call);
    // As for the name, a destroyed controller or a missing answer ends here, before anything is
    // stored.
    if (!self || !saved) {
        co_return;
    }
    self->close(typed);
}

void GroupModifyDescriptionController::close(const QString& saved) {
    closeEditPage(QString::fromLatin1(kRoute), m_route, saved, closeWith);
}

void GroupModifyNameBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    // A controller that is already registered is kept, so running the binding again does not
    // replace one that may be in use.
    if (!registry.isRegistered<GroupModifyNameController>()) {
        registry.lazyPut<GroupModifyNameController>([] { return std::make_unique<GroupModifyNameController>(); });
    }
}

void GroupModifyDescriptionBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<GroupModifyDescriptionController>()) {
        registry.lazyPut<GroupModifyDescriptionController>(
            [] { return std::make_unique<GroupModifyDescriptionController>(); });
    }
}

} // namespace app
