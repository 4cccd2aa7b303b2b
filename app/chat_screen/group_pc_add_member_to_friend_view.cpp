#include "app/chat_screen/group_pc_add_member_to_friend_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/core/user_notices.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace {

GroupPCManagerController* cardController() {
    return framework::Registry::instance().tryFind<GroupPCManagerController>();
}

ThrottleButton* dialogButton(const char* name, const char* key, bool accent, std::function<void()> tap,
                             QWidget* parent) {
    QLabel* label = makePlainLabel(text(key), uiFont(14, 600), accent ? QColor(Qt::white) : QColor(kMessagingDarkText),
                                   Qt::AlignCenter);
    label->setFixedHeight(40);
    label->setAttribute(Qt::WA_StyledBackground, true);
    label->setStyleSheet(accent ? QStringLiteral("background: #6715FF; border-radius: 8px;")
                                : QStringLiteral("background: #F2F2F7; border-radius: 8px;"));
    auto* button = new ThrottleButton(std::move(tap), label, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

void GroupPCAddMemberToFriendView::show(FriendList contact) {
    if (OverlayHost* host = OverlayHost::current()) {
        OverlayOptions options;
        options.tag = QStringLiteral("add_member_to_friend");
        host->showOverlay(new GroupPCAddMemberToFriendView(std::move(contact)), options);
    }
}

GroupPCAddMemberToFriendView::GroupPCAddMemberToFriendView(FriendList contact, QWidget* parent)
    : QWidget(parent)
    , m_contact(std::move(contact)) {
    setObjectName(QStringLiteral("addMemberToFriendView"));
    setFixedWidth(kWidth);
    GroupPCManagerController* owner = cardController();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    QLabel* title = makePlainLabel(text("request_to_add_friends"), uiFont(17, 700), QColor(kMessagingDarkText),
                                   Qt::AlignLeft, this);
    title->setObjectName(QStringLiteral("addFriendTitle"));
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(makePlainLabel(text("request_add_contacts_tip"), uiFont(13), QColor(kMessagingGreyText),
                                     Qt::AlignLeft, this));
    m_greeting = new QPlainTextEdit(this);
    m_greeting->setObjectName(QStringLiteral("greetingField"));
    m_greeting->setFont(uiFont(14));
    m_greeting->setFixedHeight(QFontMetrics(m_greeting->font()).lineSpacing() * 3 + 20);
    m_greeting->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 4px; }"));
    m_greeting->setPlainText(owner ? owner->greetingController.value() : QString());
    limitGraphemes(m_greeting, kGreetingLimit);
    connect(m_greeting, &QPlainTextEdit::textChanged, this, [this] {
        if (GroupPCManagerController* controller = cardController()) {
            controller->greetingController.setValue(m_greeting->toPlainText());
        }
    });
    column->addWidget(m_greeting);
    column->addSpacing(8);
    column->addWidget(
        makePlainLabel(text("add_mark_label"), uiFont(13), QColor(kMessagingGreyText), Qt::AlignLeft, this));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("requestRemarkField"));
    m_remark->setFixedHeight(44);
    m_remark->setPlaceholderText(text("edit_mark_hit_tip"));
    m_remark->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 0 12px; }"));
    m_remark->setText(owner ? owner->remarkController.value() : QString());
    m_remark->setClearButtonEnabled(owner && owner->hasRemark.value());
    limitGraphemes(m_remark, kRemarkLimit);
    // The field as the limit left it, not the text that went past it.
    connect(m_remark, &QLineEdit::textChanged, this, [this] {
        if (GroupPCManagerController* controller = cardController()) {
            controller->remarkController.setValue(m_remark->text());
        }
    });
    column->addWidget(m_remark);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = dialogButton("cancelAddFriend", "cancel", false,
                            [] {
                                UserNotices::dismiss();
                                if (GroupPCManagerController* controller = cardController()) {
                                    controller->clearPreEdit();
                                }
                            },
                            this);
    const FriendList requested = m_contact;
    m_complete = dialogButton("completeAddFriend", "complete", true,
                              [requested] {
                                  GroupPCManagerController* controller = cardController();
                                  if (!controller) {
                                      return;
                                  }
                                  framework::startTask(controller->addFriends(requested,
                                                                              [](QString message) {
                                                                                  CommonDialogOptions options;
                                                                                  options.isShowCancelBtn = false;
                                                                                  ZavezozorCommonDialog::show(
                                                                                      message, options);
                                                                              }),
                                                       QStringLiteral("addFriends"));
                              },
                              this);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_complete, 1);
    column->addLayout(buttons);
    adjustSize();
}

void GroupPCAddMemberToFriendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace app
