#include "app/core/json_variant.h"
#include "app/groups/br_group_chat_manager_view.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/groups/group_managers_pages.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "framework/registry.h"

namespace app {

namespace {

// The administrators' routes: the settings controller is registered beside theirs when they are opened
// without the settings route below them, so each page finds the group it works on.
class GroupChatManagersBinding final : public framework::Binding {
public:
    void dependencies() override { GroupChatBinding().dependencies(); }
};

class GroupManagersOperationBinding final : public framework::Binding {
public:
    void dependencies() override { GroupChatBinding().dependencies(); }
};

// A development run names the group by its id: a number or a text.
OpenArguments groupIdArgument(const QString& json) {
    const QVariant value = variantOfJsonText(json);
    return {value.isValid() ? QVariant(value.toString()) : QVariant(json), {}};
}

const bool kGroupManagersRoutesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/group-chat-manager"),
                              {[]() -> QWidget* { return new BrGroupChatManagerView; }, std::make_shared<GroupChatBinding>()});
    PageSources::registerPage(QStringLiteral("/group-chat-managers"),
                              {[]() -> QWidget* { return new GroupChatManagersView; },
                               std::make_shared<GroupChatManagersBinding>()});
    PageSources::registerPage(QStringLiteral("/group-chat-managers-operations"),
                              {[]() -> QWidget* { return new GroupManagersOperationView; },
                               std::make_shared<GroupManagersOperationBinding>()});
    for (const char* route : {"/group-chat-manager", "/group-chat-managers", "/group-chat-managers-operations"}) {
        registerOpenArgument(QString::fromLatin1(route), groupIdArgument);
    }
    return true;
}();

} // namespace

} // namespace app
