#include "app/chat_screen/time_limited_page.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/conversation/time_limited_message_controller.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {


// A white-on-grey rounded box that holds rows separated by thin lines.
QFrame* roundedBox(const char* name, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F7F7FC; border-radius: 10px; }")
                           .arg(QString::fromLatin1(name)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    return box;
}

QWidget* optionDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E8E8EE; margin: 0 16px;"));
    return line;
}

QLabel* sectionTitle(const char* key, QWidget* parent) {
    QLabel* title = makePlainLabel(text(key), uiFont(13, 700), QColor(kMessagingViolet),
                                   Qt::AlignLeft | Qt::AlignVCenter, parent);
    title->setContentsMargins(4, 18, 0, 8);
    return title;
}

} // namespace

void TimeLimitedMessageBinding::dependencies() {
    framework::Registry::instance().lazyPut<TimeLimitedMessageController>(
        [] { return std::make_unique<TimeLimitedMessageController>(); });
}

ZavezozorTimeLimitedMessageView::ZavezozorTimeLimitedMessageView(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<TimeLimitedMessageController>()) {
    setObjectName(QStringLiteral("timeLimitedPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(text("chat_time_limited_message"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    const bool oneToOne = !m_controller || !m_controller->isGroupPage();
    if (oneToOne) {
        m_relation = makePlainLabel(QString(), uiFont(11), ColorUtils::secondTextColor(), Qt::AlignCenter, this);
        m_relation->setObjectName(QStringLiteral("relationLine"));
        const auto relation = [this](const QString& nickName) {
            m_relation->setText(framework::translateArgs(QStringLiteral("relationship_and"), {text("you"), nickName}));
        };
        relation(m_controller ? m_controller->nickName.value() : QString());
        if (m_controller) {
            m_controller->nickName.listen(this, relation);
        }
        column->addWidget(m_relation);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("timeLimitedScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(0);
    auto* logo = new AssetPicture(QStringLiteral("ic_logo_murvel"), QSizeF(80, 80), std::nullopt, content);
    body->addWidget(logo, 0, Qt::AlignHCenter);
    body->addSpacing(16);
    QLabel* summary = makePlainLabel(text("chat_time_limited_message_summary"), uiFont(16, 700), Qt::black,
                                     Qt::AlignCenter, content);
    summary->setWordWrap(true);
    body->addWidget(summary);
    body->addSpacing(8);
    QLabel* description = makePlainLabel(text("chat_time_limited_message_desc"), uiFont(12),
                                         ColorUtils::secondTextColor(), Qt::AlignCenter, content);
    description->setWordWrap(true);
    body->addWidget(description);

    m_permissions = new QWidget(content);
    m_permissions->setObjectName(QStringLiteral("permissionSection"));
    auto* permissionColumn = new QVBoxLayout(m_permissions);
    permissionColumn->setContentsMargins(0, 0, 0, 0);
    permissionColumn->setSpacing(0);
    permissionColumn->addWidget(sectionTitle("chat_time_limited_message_permission", m_permissions));
    m_permissionBox = roundedBox("permissionBox", m_permissions);
    permissionColumn->addWidget(m_permissionBox);
    body->addWidget(m_permissions);
    m_permissions->setVisible(m_controller && m_controller->showsPermissions());

    body->addWidget(sectionTitle("chat_time_limited_message_retention_time", content));
    m_optionBox = roundedBox("retentionBox", content);
    m_optionLayout = qobject_cast<QVBoxLayout*>(m_optionBox->layout());
    body->addWidget(m_optionBox);
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    buildOptions();
    buildPermissions();
    if (m_controller) {
        m_controller->selectedIndex.listen(this, [this](int) { buildOptions(); });
        m_controller->isTimedManager.listen(this, [this](bool) { buildPermissions(); });
        m_controller->isTimedMember.listen(this, [this](bool) { buildPermissions(); });
    }
}

void ZavezozorTimeLimitedMessageView::buildOptions() {
    while (QLayoutItem* item = m_optionLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_options.clear();
    struct Option {
        int index;
        QString title;
    };
    const QList<Option> options = {
        {1, framework::translateArgs(QStringLiteral("hours_later"), {QStringLiteral("24")})},
        {2, framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("7")})},
        {3, framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("90")})},
        {-1, text("close")},
    };
    const int selected = m_controller ? m_controller->selectedIndex.value() : -1;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const Option& option = options.at(i);
        QPointer<ZavezozorTimeLimitedMessageView> self(this);
        const int index = option.index;
        auto* row = new ZavezozorCommonSingleChooseItem(
            [self, index] {
                if (!self || !self->m_controller) {
                    return;
                }
                framework::startTask(self->m_controller->changeLimitedTimes(index, [](const QString& denial) {
                    CommonDialogOptions dialog;
                    dialog.isShowCancelBtn = false;
                    ZavezozorCommonDialog::show(denial, dialog);
                }),
                                     QStringLiteral("changeLimitedTimes"));
            },
            // The row's own 9 px title is for a phone's scaled pixels: unreadable on the desktop.
            option.title, option.index == selected, 52, std::nullopt, uiFont(15, 500), m_optionBox);
        row->setObjectName(QStringLiteral("retentionOption%1").arg(option.index));
        m_optionLayout->addWidget(row);
        m_options.append(row);
        if (i + 1 < options.size()) {
            m_optionLayout->addWidget(optionDivider(m_optionBox));
        }
    }
}

void ZavezozorTimeLimitedMessageView::buildPermissions() {
    if (!m_controller || !m_controller->showsPermissions()) {
        return;
    }
    QLayout* layout = m_permissionBox->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QPointer<TimeLimitedMessageController> controller = m_controller;
    const auto row = [&](const char* key, bool on, std::function<void(bool)> onSwitch) {
        CommonSettingsItemOptions options;
        options.isShowRightSwitchButton = true;
        options.switchOn = on;
        options.onSwitch = std::move(onSwitch);
        options.height = 52;
        auto* item = new CommonSettingsItem(text(key), options, m_permissionBox);
        item->setObjectName(QString::fromLatin1(key));
        return item;
    };
    m_manager = row("group_manage", controller->isTimedManager.value(), [controller](bool on) {
        if (controller) {
            framework::startTask(controller->switchManagerLimitedPermission(on), QStringLiteral("is_timed_manager"));
        }
    });
    m_member = row("member", controller->isTimedMember.value(), [controller](bool on) {
        if (controller) {
            framework::startTask(controller->switchMemberLimitedPermission(on), QStringLiteral("is_timed_member"));
        }
    });
    layout->addWidget(m_manager);
    layout->addWidget(optionDivider(m_permissionBox));
    layout->addWidget(m_member);
}

namespace {
const bool kTimeLimitedPageRegistered = PageSources::registerPage(
    QStringLiteral("/time_limited"),
    {[]() -> QWidget* { return new ZavezozorTimeLimitedMessageView; }, std::make_shared<TimeLimitedMessageBinding>()});
} // namespace

} // namespace app
