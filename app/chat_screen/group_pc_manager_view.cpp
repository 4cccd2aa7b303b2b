#include "app/chat_screen/group_pc_manager_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/clear_history_dialog.h"
#include "app/chat_screen/group_pc_member_widget.h"
#include "app/chat_screen/messaging_colours.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/conversation/chat_message_actions.h"
#include "app/core/user_notices.h"
#include "app/groups/group_members_controller.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/groups/pc_group_chat_managers_controller.h"
#include "app/groups/pc_group_chat_managers_view.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/focus_node.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kPanelInset = 16;

// A separator of 1 pixel, black at 6 %, inset 16 pixels on both sides.
QWidget* panelLine(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("panelLine"));
    holder->setFixedHeight(1);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,15);"));
    row->addWidget(line);
    return holder;
}

QLabel* panelSectionTitle(const char* key, QWidget* parent) {
    QLabel* label = makePlainLabel(text(key), uiFont(14, 600), QColor(kMessagingDarkText), Qt::AlignLeft, parent);
    label->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    return label;
}

QWidget* rowArrow(QWidget* parent) {
    auto* arrow = makePlainLabel(QStringLiteral("›"), uiFont(20), QColor(0xFF9A9AA5), Qt::AlignCenter, parent);
    arrow->setFixedWidth(16);
    return arrow;
}

// A full-width row with a title and a right arrow that acts on a click.
ThrottleButton* arrowRow(const char* name, const char* key, std::function<void()> tap, QWidget* parent) {
    auto* content = new QWidget;
    content->setFixedHeight(50);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    row->addWidget(makePlainLabel(text(key), uiFont(14), QColor(kMessagingDarkText), Qt::AlignLeft | Qt::AlignVCenter,
                                  content),
                   1);
    row->addWidget(rowArrow(content));
    auto* button = new ThrottleButton(std::move(tap), content, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Named by its text alone: the arrow says nothing to a screen reader.
    button->setAccessibleName(text(key));
    return button;
}

GroupPCManagerController* registeredPanelController() {
    return framework::Registry::instance().tryFind<GroupPCManagerController>();
}

} // namespace

GroupPCManagerView::GroupPCManagerView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupPanel"));
    // Each opening of a group's panel starts with fresh controllers, so the group is loaded again.
    ChatMessageActions::SidePaneHooks hooks;
    hooks.dropControllers = [](bool isGroup) {
        if (isGroup) {
            framework::Registry::instance().remove<GroupPCManagerController>({}, true);
            framework::Registry::instance().remove<PCGroupChatManagersController>({}, true);
        }
    };
    ChatMessageActions::setSidePaneHooks(std::move(hooks));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("groupPanelScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("groupPanelContent"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("QWidget#groupPanelContent { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 20, 0, 24);
    column->setSpacing(0);
    m_scroll->setWidget(content);

    // 1. The member grid.
    auto* gridHolder = new QWidget(content);
    auto* gridRow = new QHBoxLayout(gridHolder);
    gridRow->setContentsMargins(kPanelInset, 0, kPanelInset, 12);
    m_grid = new GroupPCMemberWidget(gridHolder);
    gridRow->addWidget(m_grid);
    column->addWidget(gridHolder);

    // 2. The name.
    column->addWidget(panelSectionTitle("group_chat_name", content));
    column->addSpacing(8);
    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("groupNameField"));
    m_name->setFixedHeight(44);
    m_name->setPlaceholderText(text("edit_mark_hit_tip"));
    m_name->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 0 12px; }"));
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (GroupPCManagerController* owner = controller()) {
            owner->nameController.setValue(typed);
        }
    });
    auto* nameHolder = new QWidget(content);
    auto* nameRow = new QHBoxLayout(nameHolder);
    nameRow->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    nameRow->addWidget(m_name);
    column->addWidget(nameHolder);
    column->addSpacing(16);

    // 3. The introduction.
    column->addWidget(panelSectionTitle("group_introduction", content));
    column->addSpacing(8);
    m_description = new QPlainTextEdit(content);
    m_description->setObjectName(QStringLiteral("groupDescriptionField"));
    m_description->setFixedHeight(100);
    m_description->setPlaceholderText(text("type_here"));
    m_description->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 6px; }"));
    m_description->installEventFilter(this);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (GroupPCManagerController* owner = controller(); owner && m_description->hasFocus()) {
            owner->descController.setValue(m_description->toPlainText());
        }
    });
    auto* descHolder = new QWidget(content);
    auto* descRow = new QHBoxLayout(descHolder);
    descRow->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    descRow->addWidget(m_description);
    column->addWidget(descHolder);
    column->addSpacing(8);

    // 4. The administrators.
    m_managers = arrowRow("managersRow", "group_chat_manage",
                          [] {
                              if (GroupPCManagerController* owner = registeredPanelController()) {
                                  owner->showGroupManagersOperationDialog(&GroupPCManagerView::showPCGroupChatManagersView);
                              }
                          },
                          content);
    column->addWidget(m_managers);
    column->addWidget(panelLine(content));

    // 6. Mute.
    auto* muteRow = new QWidget(content);
    muteRow->setObjectName(QStringLiteral("muteRow"));
    muteRow->setFixedHeight(50);
    auto* muteLayout = new QHBoxLayout(muteRow);
    muteLayout->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    muteLayout->addWidget(makePlainLabel(text("group_chat_mute"), uiFont(14), QColor(kMessagingDarkText),
                                         Qt::AlignLeft | Qt::AlignVCenter, muteRow),
                          1);
    m_mute = new UiSwitch(false, QColor(kMessagingViolet),
                          [this](bool) {
                              if (GroupPCManagerController* owner = controller()) {
                                  framework::startTask(owner->modifyGroupVoice(owner->isVoiceOn.value()),
                                                       QStringLiteral("group mute"));
                              }
                          },
                          muteRow);
    m_mute->setObjectName(QStringLiteral("groupMuteSwitch"));
    m_mute->setAccessibleName(text("group_chat_mute"));
    muteLayout->addWidget(m_mute);
    column->addWidget(muteRow);
    column->addWidget(panelLine(content));

    // 8. The avatar.
    auto* avatarContent = new QWidget;
    avatarContent->setFixedHeight(50);
    auto* avatarLayout = new QHBoxLayout(avatarContent);
    avatarLayout->setContentsMargins(kPanelInset, 0, kPanelInset, 0);
    avatarLayout->addWidget(makePlainLabel(text("group_chat_avatar"), uiFont(14), QColor(kMessagingDarkText),
                                           Qt::AlignLeft | Qt::AlignVCenter, avatarContent),
                            1);
    m_avatarSlot = new QWidget(avatarContent);
    m_avatarSlot->setFixedSize(32, 32);
    new QHBoxLayout(m_avatarSlot);
    m_avatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(m_avatarSlot);
    m_avatarRow = new ThrottleButton(
        [this] {
            GroupPCManagerController* owner = controller();
            if (!owner) {
                return;
            }
            if (!owner->mayEdit()) {
                GroupPCManagerController::showOnlyOwnerMayEditPrompt();
                return;
            }
            framework::startTask(owner->modifyGroupAvatar(), QStringLiteral("group avatar"));
        },
        avatarContent, content);
    m_avatarRow->setObjectName(QStringLiteral("avatarRow"));
    column->addWidget(m_avatarRow);
    column->addWidget(panelLine(content));
    column->addSpacing(8);
    column->addWidget(panelLine(content));

    // 10. History and clearing it.
    m_history = arrowRow("historyRow", "search_chat_record", [this] { showChatHistoryDialog(); }, content);
    column->addWidget(m_history);
    column->addWidget(panelLine(content));
    m_clearHistory = arrowRow("clearHistoryRow", "clear_chat_record",
                              [this] {
                                  if (m_conversation) {
                                      DeleteMessageDialog::clearHistoryMessage(MessageManagementService::instance(),
                                                                               m_conversation);
                                  }
                              },
                              content);
    column->addWidget(m_clearHistory);
    column->addWidget(panelLine(content));
    column->addSpacing(20);

    // 14. Leaving or dissolving.
    m_leaveLabel = makePlainLabel(text("delete_and_exit"), uiFont(15, 600), QColor(0xFFFA5151), Qt::AlignCenter);
    m_leaveLabel->setFixedHeight(44);
    m_leave = new ThrottleButton([this] { deleteGroupAction(); }, m_leaveLabel, content);
    m_leave->setObjectName(QStringLiteral("leaveButton"));
    column->addWidget(m_leave);
    column->addStretch(1);
    hide();
}

GroupPCManagerController* GroupPCManagerView::controller() const {
    return registeredPanelController();
}

void GroupPCManagerView::build(const QString& givenGroupId, MessageBodyPtr conversation, bool shown) {
    framework::Registry& registry = framework::Registry::instance();
    // A conversation opened without its group's id: the contact store knows the group by its channel.
    QString groupId = givenGroupId;
    if (groupId.isEmpty() && conversation && messagingParts().contacts) {
        if (const std::optional<GroupModel> stored = messagingParts().contacts->groupByChannel(conversation->sendChannel);
            stored && stored->id) {
            groupId = QString::number(*stored->id);
        }
    }
    GroupPCManagerController* owner = controller();
    // A controller of another group (or of a card, without one) never shows here.
    if (owner && shown && owner->groupId != groupId) {
        registry.remove<GroupPCManagerController>({}, true);
        owner = nullptr;
    }
    if (!owner && shown && !groupId.isEmpty()) {
        owner = &registry.put(std::make_unique<GroupPCManagerController>(groupId));
    }
    m_groupId = groupId;
    m_conversation = std::move(conversation);
    m_shown = shown;
    if (owner && owner->groupId != groupId) {
        owner = nullptr; // a card's controller while the panel is hidden
    }
    if (owner != m_bound) {
        bindController(owner);
    }
    if (owner) {
        owner->slide(shown);
    }
    place();
}

void GroupPCManagerView::bindController(GroupPCManagerController* owner) {
    for (const QMetaObject::Connection& connection : std::as_const(m_watches)) {
        disconnect(connection);
    }
    m_watches.clear();
    m_bound = owner;
    if (owner) {
        owner->nameFocusNode->bind(m_name);
        owner->descFocusNode->bind(m_description);
        m_watches << owner->memberVersion.listen(this, [this](int) { refreshMembers(); });
        m_watches << owner->groupVersion.listen(this, [this](int) { refreshGroup(); });
        m_watches << owner->isShowAll.listen(this, [this](bool) { m_grid->rebuild(); });
        m_watches << owner->isVoiceOn.listen(this, [this](bool on) { m_mute->setValue(!on); });
        m_watches << owner->avatarPath.listen(this, [this](const QString&) { refreshAvatar(); });
        m_watches << owner->nameController.listen(this, [this](const QString& name) {
            if (!m_name->hasFocus() || m_name->text() != name) {
                m_name->setText(name);
            }
        });
        m_watches << owner->descController.listen(this, [this](const QString& typed) {
            if (m_description->toPlainText() != typed) {
                m_description->setPlainText(typed);
            }
        });
        if (owner->aniCtrl) {
            m_watches << connect(owner->aniCtrl, &QVariantAnimation::valueChanged, this, [this] { place(); });
            m_watches << connect(owner->aniCtrl, &QVariantAnimation::finished, this, [this] { place(); });
        }
        m_name->setText(owner->nameController.value());
        m_description->setPlainText(owner->descController.value());
    }
    refreshGroup();
    refreshMembers();
}

void GroupPCManagerView::refreshMembers() {
    m_grid->rebuild();
    refreshGroup();
}

void GroupPCManagerView::refreshGroup() {
    const GroupPCManagerController* owner = m_bound;
    m_managers->setVisible(owner && owner->membersModel && (owner->isCreator() || owner->mayEdit()));
    m_mute->setValue(owner && !owner->isVoiceOn.value());
    m_leaveLabel->setText(text(owner && owner->isCreator() ? "delete_and_dismiss" : "delete_and_exit"));
    refreshAvatar();
}

void GroupPCManagerView::refreshAvatar() {
    const GroupPCManagerController* owner = m_bound;
    const QString picked = owner ? owner->avatarPath.value() : QString();
    const QString stored = owner && owner->groupModel ? owner->groupModel->groupAvatar.value_or(QString()) : QString();
    // A web address without a host: the loader's default group picture.
    const QString shown = !picked.isEmpty() ? picked : !stored.isEmpty() ? stored : QStringLiteral("https://");
    if (shown == m_avatarShown && m_avatarSlot->layout()->count() > 0) {
        return;
    }
    m_avatarShown = shown;
    while (QLayoutItem* item = m_avatarSlot->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ImageLoadOptions options;
    options.width = 32;
    options.height = 32;
    options.radius = 32;
    options.isGroup = true;
    // The user's own pick shows while it uploads.
    options.ownFile = !picked.isEmpty() && picked == shown && !picked.startsWith(QLatin1String("http"));
    m_avatarSlot->layout()->addWidget(new ImageLoad(shown, options, m_avatarSlot));
}

void GroupPCManagerView::place() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    const GroupPCManagerController* owner = m_bound;
    const double offset = owner ? owner->offset() : 1.0;
    setGeometry(host->width() - kWidth + static_cast<int>(offset * kWidth), 0, kWidth, host->height());
    setVisible(owner && offset < 0.999);
    raise();
}

bool GroupPCManagerView::eventFilter(QObject* watched, QEvent* event) {
    const bool field = watched == m_name || watched == m_description;
    if (field && event->type() == QEvent::FocusIn) {
        GroupPCManagerController* owner = controller();
        if (owner && !owner->mayEdit()) {
            auto* widget = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, widget, [widget] { widget->clearFocus(); });
            GroupPCManagerController::showOnlyOwnerMayEditPrompt();
        }
    }
    if (field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        GroupPCManagerController* owner = controller();
        if (enter && owner && watched == m_name) {
            owner->nameController.setValue(m_name->text());
            framework::startTask(owner->modifyName(), QStringLiteral("group rename"));
            return true;
        }
        // The introduction's send key saves it; Shift+Enter starts a new line.
        if (enter && owner && watched == m_description && !(key->modifiers() & Qt::ShiftModifier)) {
            owner->descController.setValue(m_description->toPlainText());
            framework::startTask(owner->modifyDescription(), QStringLiteral("group introduction"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GroupPCManagerView::deleteGroupAction() {
    const GroupPCManagerController* owner = controller();
    const bool creator = owner && owner->isCreator();
    showMyPopUp(text("confirm"), text("cancel"), QString(), text(creator ? "remove_and_dismiss" : "remove_and_leave"),
                [] {
                    UserNotices::dismiss();
                    if (GroupPCManagerController* controller = registeredPanelController()) {
                        framework::startTask(controller->initiativeDeleteGroup(), QStringLiteral("leave group"));
                    }
                });
}

void GroupPCManagerView::showChatHistoryDialog() {
    framework::Registry& registry = framework::Registry::instance();
    const GroupPCManagerController* owner = m_bound;
    const std::optional<GroupModel> group = owner ? owner->groupModel : std::nullopt;
    if (!registry.isRegistered<GroupPCManagerController>() && group && group->id) {
        registry.put(std::make_unique<GroupPCManagerController>(QString::number(*group->id)));
    }
    if (!registry.isRegistered<PCGroupChatManagersController>()) {
        registry.put(std::make_unique<PCGroupChatManagersController>());
    }
    const QString channel = group ? group->groupChannelName.value_or(QString()) : QString();
    const MessageBodyPtr conversation =
        channel.isEmpty() ? nullptr : MessageManagementService::instance().conversationOf(channel);
    if (!conversation) {
        return;
    }
    auto* history = new PCSearchHistoryView(std::nullopt, group);
    history->setObjectName(QStringLiteral("groupHistoryView"));
    history->setFixedSize(733, 767);
    showPCLargeDialog(history);
}

void GroupPCManagerView::showPCGroupChatManagersView() {
    showPCLargeDialog(new PCGroupChatManagersView);
}

void GroupPCManagerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xFFE6E6EB));
    painter.drawLine(0, 0, 0, height());
}

} // namespace app
