/*
 * Fills the right-hand panel for the candidate held by the add-channel controller, either as a
 * friend-request form or as a service card. A change of candidate clears the column and builds it
 * anew, so no widget in it survives a switch. The form binds its message and remark to the
 * controller's inputs, and its button starts the controller's task for adding. The card's button
 * goes through BrController, which can call back with a title; that opens a confirmation, and only
 * confirming starts the follow task.
 */
#include "app/contacts/pc_add_channel_right_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/br_controller.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

// The one-button notice that the user has as many friends as allowed.
void showFriendLimit() {
    // Without a current overlay host there is nowhere to show the dialog, and the notice is
    // skipped.
    if (OverlayHost* host = OverlayHost::current()) {
        host->showDialog(new ZavezozorAlterDialog(text("max_number_friends"), text("confirm")));
    }
}

} // namespace

PcAddChannelRightView::PcAddChannelRightView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&addChannelController()) {
    setObjectName(QStringLiteral("PcAddChannelRightView"));
    fillBackground(this, QColor(kPcPanelGround));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(40, 40, 40, 40);
    m_column->setSpacing(0);
    m_controller->candidate.listen(this, [this](const FriendList&) { rebuild(); });
    // The listener above reports later changes only, so the present candidate is drawn once here.
    rebuild();
}

void PcAddChannelRightView::rebuild() {
    clearLayout(m_column);
    // The form and the service card fill different members. Resetting them all first keeps those
    // of the branch not taken null instead of pointing at removed widgets.
    m_card = nullptr;
    m_request = nullptr;
    m_remark = nullptr;
    m_im = nullptr;
    m_add = nullptr;
    m_serviceButton = nullptr;
    if (!m_controller) {
        return;
    }
    const FriendList shown = m_controller->candidate.value();
    // Type 0 alone leads to the form. A missing type becomes -1 and takes the service card, just
    // as a type of 2 would.
    if (shown.type.value_or(-1) != 0) {
        m_column->addWidget(serviceDetailWidget(), 1);
        return;
    }
    m_card = new PcCommonInfo(shown.avatar.value_or(QString()), shown.nickName.value_or(QString()), QString(),
                              this);
    m_column->addWidget(m_card);
    m_column->addSpacing(24);
    // Adds the label, the field and the gaps around them in one go, so the order of the calls
    // below is the order on the page.
    const auto labelled = [this](const char* key, QLineEdit* field) {
        m_column->addWidget(makePlainLabel(text(key), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
        m_column->addSpacing(8);
        m_column->addWidget(field);
        m_column->addSpacing(20);
    };
    m_request = pcBoxField(QString(), text("Click_to_edit_notes"), false, this);
    m_request->setObjectName(QStringLiteral("requestField"));
    bindTextInput(m_request, m_controller->requestTextController);
    labelled("message_to_friend", m_request);
    m_remark = pcBoxField(QString(), text("Click_to_edit_notes"), false, this);
    m_remark->setObjectName(QStringLiteral("remarkField"));
    bindTextInput(m_remark, m_controller->remarkController);
    labelled("user_remark", m_remark);
    // Not bound to the controller like the two fields above: it displays the candidate's number,
    // or 0 when there is none.
    m_im = pcBoxField(shown.randomNo.value_or(QStringLiteral("0")), QString(), true, this);
    m_im->setObjectName(QStringLiteral("imField"));
    labelled("user_im", m_im);
    m_column->addSpacing(20);
    // The button's handler holds the controller weakly and checks it at the click. The limit
    // notice is passed along as a callback, so the controller need not know the dialog.
    QPointer<AddChannelController> controller = m_controller;
    auto* add = new CommonButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->addFriends(showFriendLimit), QStringLiteral("addFriends"));
            }
        },
        text("add_contacts"), kFillWidth, {}, this);
    add->setObjectName(QStringLiteral("addButton"));
    m_add = add;
    m_column->addWidget(add);
    m_column->addStretch(1);
}

// Reads the controller without a check, so it may be called only after rebuild has made sure there
// is one.
QWidget* PcAddChannelRightView::serviceDetailWidget() {
    const FriendList shown = m_controller->candidate.value();
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With the two parts of stretch at the end, this one part puts the card a third of the way
    // down the free height.
    column->addStretch(1);
    ImageLoadOptions square;
    square.width = 128;
    square.height = 128;
    square.radius = 12;
    column->addWidget(new ImageLoad(shown.avatar.value_or(QString()), square, panel), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(
        makePlainLabel(shown.nickName.value_or(QString()), uiFont(18, 600), Qt::black, Qt::AlignCenter, panel));
    column->addSpacing(8);
    auto* number = makePlainLabel(QStringLiteral("IM号:") + shown.randomNo.value_or(QString()), uiFont(13),
                                  QColor(0xFF8E8E93), Qt::AlignCenter, panel);
    number->setObjectName(QStringLiteral("serviceNumber"));
    column->addWidget(number);
    column->addSpacing(32);
    // Checked twice, at the click and again when the title arrives, because the panel can be gone
    // by then.
    QPointer<PcAddChannelRightView> self(this);
    auto* button = new CommonButton(
        [self] {
            if (self && self->m_controller) {
                BrController(*self->m_controller).serviceSendChannel([self](const QString& title) {
                    if (self) {
                        self->showAttentionDialog(title);
                    }
                });
            }
        },
        text(shown.isFriend != 0 ? "send_message" : "attention"), 240, {}, panel);
    button->setObjectName(QStringLiteral("serviceButton"));
    m_serviceButton = button;
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return panel;
}

void PcAddChannelRightView::showAttentionDialog(const QString& title) {
    // The confirmation holds the controller, not this panel, so following still works if the panel
    // is closed while the question is open.
    QPointer<AddChannelController> controller = m_controller;
    showFollowConfirmation(title, [controller] {
        if (controller) {
            framework::startTask(BrController(*controller).attentionServiceRandomNo(),
                                     QStringLiteral("attentionServiceRandomNo"));
        }
    });
}

} // namespace app
