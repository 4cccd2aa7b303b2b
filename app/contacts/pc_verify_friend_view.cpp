/*
 * Shows a friend request with an editable remark, and below it either the accept and refuse
 * buttons or one disabled button naming the outcome. The panel is redrawn whole when the
 * controller's refresh flag or decision changes; the click handlers start a task and leave the
 * widgets alone. Typed text is mirrored into the controller's remarkController, where accept() and
 * refuse() read it, while Return saves straight from the field.
 */
#include "app/contacts/pc_verify_friend_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/messaging/im_common_util.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace app {

namespace {

// Both arguments are taken by value because the coroutine keeps them in its own frame while it
// waits, after the caller's copies may be gone. The answer is dropped, so the panel reports
// nothing about the save.
QCoro::Task<> saveRemark(std::optional<FriendList> contact, QString remark) {
    (void)co_await IMCommonUtil::instance().pcChangeRemark(std::move(contact), std::move(remark));
}

// A result without a "message" entry gives an empty string, which is passed on as it is.
void toastResult(const QVariantMap& result) {
    showToastCenter(result.value(QStringLiteral("message")).toString());
}

} // namespace

PcVerifyFriendView::PcVerifyFriendView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&auditFriendController()) {
    setObjectName(QStringLiteral("PcVerifyFriendView"));
    fillBackground(this, QColor(kPcPanelGround));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(40, 40, 40, 40);
    m_column->setSpacing(0);
    m_controller->refreshFlag.listen(this, [this](bool) { rebuild(); });
    m_controller->decision.listen(this, [this](int) { rebuild(); });
    rebuild();
}

void PcVerifyFriendView::rebuild() {
    clearLayout(m_column);
    // Reset together with the column, as these plain pointers would otherwise outlive their
    // widgets. Afterwards either m_accept and m_refuse are set or m_decided is, depending on the
    // decision.
    m_card = nullptr;
    m_remark = nullptr;
    m_im = nullptr;
    m_accept = nullptr;
    m_refuse = nullptr;
    m_decided = nullptr;
    if (!m_controller) {
        return;
    }
    const std::optional<FriendList>& request = m_controller->applyInfo;
    const QString remark = request ? request->friendRemark.value_or(QString()) : QString();
    m_card = new PcCommonInfo(request ? request->avatar.value_or(QString()) : QString(),
                              request ? request->nickName.value_or(QString()) : QString(), remark, this);
    m_column->addWidget(m_card);
    m_column->addSpacing(24);
    m_column->addWidget(makePlainLabel(text("user_remark"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    m_column->addSpacing(8);
    m_remark = pcBoxField(remark, text("Click_to_edit_notes"), false, this);
    m_remark->setObjectName(QStringLiteral("remarkField"));
    m_remark->installEventFilter(this);
    // Set before the binding so that the field and the controller start with the same text, and so
    // that text typed for an earlier request is not sent with this one. It also means that a
    // redraw drops typing that was not saved and puts the request's own remark back.
    m_controller->remarkController.setValue(remark);
    bindTextInput(m_remark, m_controller->remarkController);
    m_column->addWidget(m_remark);
    m_column->addSpacing(20);
    m_column->addWidget(makePlainLabel(text("user_im"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    m_column->addSpacing(8);
    m_im = pcBoxField(request ? request->imCode() : QString(), QString(), true, this);
    m_im->setObjectName(QStringLiteral("imField"));
    m_column->addWidget(m_im);
    m_column->addSpacing(40);

    const int decision = m_controller->decision.value();
    // 0 means undecided. Below, 1 is labelled as agreed and every other value as refused, so a
    // further decision code would need its own label here.
    if (decision == 0) {
        // The this-> is required: the local pointer has the same name as the method and hides it
        // inside the lambda. Capturing the bare this is enough because the button is a child of
        // the panel and does not outlive it.
        auto* accept = new CommonButton([this] { this->accept(); }, text("verify_success"), kFillWidth, {}, this);
        accept->setObjectName(QStringLiteral("acceptButton"));
        m_accept = accept;
        m_column->addWidget(accept);
        m_column->addSpacing(12);
        CommonButtonOptions pale;
        pale.color = Qt::white;
        pale.hoverColor = QColor(0xFFF2F2F5);
        pale.textColor = QColor(0xFF1A1A1A);
        auto* refuse = new CommonButton([this] { this->refuse(); }, text("refused"), kFillWidth, pale, this);
        refuse->setObjectName(QStringLiteral("refuseButton"));
        m_refuse = refuse;
        m_column->addWidget(refuse);
    } else {
        CommonButtonOptions grey;
        // The outcome is drawn as a button that cannot be pressed, hence the empty callback.
        grey.enabled = false;
        grey.disabledColor = QColor(0xFFE5E5EA);
        grey.textColor = QColor(0xFF8E8E93);
        auto* decided = new CommonButton({}, text(decision == 1 ? "agreed" : "refused_label"), kFillWidth, grey,
                                         this);
        decided->setObjectName(QStringLiteral("decidedButton"));
        m_decided = decided;
        m_column->addWidget(decided);
    }
    m_column->addStretch(1);
}

void PcVerifyFriendView::accept() {
    if (!m_controller) {
        return;
    }
    const std::optional<FriendList> request = m_controller->applyInfo;
    // Read now and captured by value, because the callback runs later, when the controller may
    // already hold another request or other text.
    const QString typed = m_controller->remarkController.value();
    const QString shown = request ? request->friendRemark.value_or(QString()) : QString();
    // The remark is saved once the friend exists here, so that the server knows the friendship first.
    auto afterAccept = [typed, shown](const FriendList& contact) {
        // With "Ann" shown, typing "Bob" is saved, while leaving "Ann" or emptying the field saves
        // nothing. Emptying the field and pressing Return does send the empty remark, as that path
        // makes no comparison.
        if (!typed.isEmpty() && typed != shown) {
            framework::startTask(saveRemark(contact, typed), QStringLiteral("pcChangeRemark"));
        }
    };
    // An absent id goes out as 0 and an absent user id as an empty string. The text argument is
    // empty here because the remark takes its own way through afterAccept.
    framework::startTask(m_controller->dealFriend(request ? request->id.value_or(0) : 0,
                                                  request ? request->userUUid.value_or(QString()) : QString(),
                                                  AuditFriendController::kAccept, QString(), toastResult,
                                                  afterAccept),
                         QStringLiteral("dealFriend"));
}

void PcVerifyFriendView::refuse() {
    if (!m_controller) {
        return;
    }
    const std::optional<FriendList> request = m_controller->applyInfo;
    // Here the typed text travels with the refusal itself, in the argument that accept() leaves
    // empty. No follow-up callback is passed, so refusing does not save a remark.
    framework::startTask(m_controller->dealFriend(request ? request->id.value_or(0) : 0,
                                                  request ? request->userUUid.value_or(QString()) : QString(),
                                                  AuditFriendController::kRefuse,
                                                  m_controller->remarkController.value(), toastResult),
                         QStringLiteral("dealFriend"));
}

bool PcVerifyFriendView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_remark && m_remark && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Saves the remark without deciding the request, so both buttons stay usable. The
        // controller is part of the condition: without one, the key goes on to the base class and
        // the field handles it as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_controller) {
            framework::startTask(saveRemark(m_controller->applyInfo, m_remark->text()),
                                 QStringLiteral("pcChangeRemark"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
