// The newer layout's group settings from the development server's routes over loopback: the settings page of
// "Analytical Engine" (501) as its owner Ada, its rename page and its "more" page, and the settings page of
// "Difference Engine Society" (502), where Ada is an ordinary member.
#include "app/groups/br_group_chat_manager_view.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/groups/group_profile_edits.h"
#include "app/groups/group_profile_pages.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

using GroupSettingsCapture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

bool shootGroupSettingsPage(QWidget* content, const QString& path, const GroupSettingsCapture& capture) {
    QWidget window;
    window.resize(390, 780);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(&window);
    layout->addWidget(content);
    window.show();
    app::OverlayHost::install(&window);
    return capture(&window, path, 700);
}

app::GroupChatManagerController* openGroupSettings(const QString& groupId, bool& ok) {
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::GroupChatManagersController>({}, true);
    registry.remove<app::GroupChatManagerController>({}, true);
    // The first requests of a run may meet a server that is still starting: one more try then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        registry.remove<app::GroupChatManagerController>({}, true);
        auto settings = std::make_unique<app::GroupChatManagerController>();
        settings->routeArgument = [groupId] { return groupId; };
        app::GroupChatManagerController& made = registry.put(std::move(settings));
        if (settleEventsUntil([&made] {
                return made.groupModel && made.groupModel->currentMemberType && !made.pagingData.items.isEmpty();
            })) {
            return &made;
        }
    }
    ok = false;
    return registry.tryFind<app::GroupChatManagerController>();
}

} // namespace

bool captureGroupSettings(const QDir& out, const GroupSettingsCapture& capture) {
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    const GalleryDevServer devServer;
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setUuid(QStringLiteral("d3f1a001-0000-4000-8000-000000010001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();

    // The owner's page, the rename page and the "more" page of 501.
    app::GroupChatManagerController* owner = openGroupSettings(QStringLiteral("501"), ok);
    ok &= shootGroupSettingsPage(new app::BrGroupChatManagerView(*owner), out.filePath(QStringLiteral("group_settings_owner.png")),
                                 capture);
    {
        auto name = std::make_unique<app::GroupModifyNameController>();
        const QVariant record = owner->groupModel ? QVariant::fromValue(*owner->groupModel) : QVariant();
        name->routeArgument = [record] { return record; };
        app::GroupModifyNameController& made = registry.put(std::move(name));
        ok &= shootGroupSettingsPage(new app::ZavezozorGroupChatModifyName(made),
                                     out.filePath(QStringLiteral("group_settings_rename.png")), capture);
        registry.remove<app::GroupModifyNameController>({}, true);
    }
    ok &= shootGroupSettingsPage(new app::BrGroupSettingView(*owner), out.filePath(QStringLiteral("group_settings_more.png")),
                                 capture);

    // An ordinary member's page of 502.
    app::GroupChatManagerController* member = openGroupSettings(QStringLiteral("502"), ok);
    ok &= shootGroupSettingsPage(new app::BrGroupChatManagerView(*member),
                                 out.filePath(QStringLiteral("group_settings_member.png")), capture);
    registry.remove<app::GroupChatManagersController>({}, true);
    registry.remove<app::GroupChatManagerController>({}, true);
    return ok;
}
