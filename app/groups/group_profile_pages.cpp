#include "app/groups/group_profile_pages.h"

#include "app/core/translation_service.h"
#include "app/groups/group_profile_edits.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QVBoxLayout>

namespace app {

namespace {

// The column of an edit page: the title bar with its "ok", the connection banner, then the labelled box.
QVBoxLayout* groupEditColumn(QWidget* page, const QString& title, ActionButton* ok) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("background:white;"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ImAppBarOptions options;
    options.list = {ok};
    column->addWidget(imAppBar(title, page, std::move(options)));
    column->addWidget(new PubnubNetStatusAniView(nullptr, page));
    column->addSpacing(12);
    return column;
}

} // namespace

ZavezozorGroupChatModifyName::ZavezozorGroupChatModifyName(QWidget* parent)
    : QWidget(parent)
    , m_controller(&framework::find<GroupModifyNameController>()) {
    build();
}

ZavezozorGroupChatModifyName::ZavezozorGroupChatModifyName(GroupModifyNameController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    build();
}

void ZavezozorGroupChatModifyName::build() {
    setObjectName(QStringLiteral("groupChatModifyName"));
    m_ok = new ActionButton(QStringLiteral("ok"), [this] { ok(); });
    m_ok->setObjectName(QStringLiteral("groupModifyNameOk"));
    QVBoxLayout* column = groupEditColumn(this, text("modify_group_name"), m_ok);
    if (!m_controller) {
        return;
    }
    InputBoxOptions options;
    options.label = text("after_modifying_notify");
    options.hintText = text("group_name");
    m_box = new InputBoxWidget(m_controller->textController, std::move(options), this);
    column->addWidget(m_box);
    column->addStretch(1);
}

void ZavezozorGroupChatModifyName::ok() {
    reportUsage(QStringLiteral("abn***001"));
    if (!m_controller) {
        return;
    }
    framework::startTask(m_controller->modifyName([] {
        CommonDialogOptions options;
        options.conform = text("chat_know");
        options.isShowCancelBtn = false;
        ZavezozorCommonDialog::show(text("group_chat_only_owner_edit_group_name"), std::move(options));
    }),
                         QStringLiteral("modify group name"));
}

ZavezozorGroupChatModifyDescription::ZavezozorGroupChatModifyDescription(QWidget* parent)
    : QWidget(parent)
    , m_controller(&framework::find<GroupModifyDescriptionController>()) {
    build();
}

ZavezozorGroupChatModifyDescription::ZavezozorGroupChatModifyDescription(GroupModifyDescriptionController& controller,
                                                                         QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    build();
}

void ZavezozorGroupChatModifyDescription::build() {
    setObjectName(QStringLiteral("groupChatModifyDescription"));
    m_ok = new ActionButton(QStringLiteral("ok"), [this] { ok(); });
    m_ok->setObjectName(QStringLiteral("groupModifyDescriptionOk"));
    QVBoxLayout* column = groupEditColumn(this, text("group_introduction"), m_ok);
    if (!m_controller) {
        return;
    }
    InputBoxOptions options;
    options.label = text("group_introduction");
    options.hintText = text("type_here");
    m_box = new InputBoxWidget(m_controller->textController, std::move(options), this);
    column->addWidget(m_box);
    column->addStretch(1);
}

void ZavezozorGroupChatModifyDescription::ok() {
    reportUsage(QStringLiteral("abo***002"));
    if (m_controller) {
        framework::startTask(m_controller->modifyDescription(), QStringLiteral("modify group description"));
    }
}

namespace {
const bool kGroupProfilePagesRegistered = [] {
    PageSources::registerPage(QString::fromLatin1(GroupModifyNameController::kRoute),
                              {[]() -> QWidget* { return new ZavezozorGroupChatModifyName; },
                               std::make_shared<GroupModifyNameBinding>()});
    PageSources::registerPage(QString::fromLatin1(GroupModifyDescriptionController::kRoute),
                              {[]() -> QWidget* { return new ZavezozorGroupChatModifyDescription; },
                               std::make_shared<GroupModifyDescriptionBinding>()});
    return true;
}();
} // namespace

} // namespace app
