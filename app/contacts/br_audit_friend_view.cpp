/*
 * Shows a pending friend request and passes the user's choice to the shared AuditFriendController.
 * The constructor lays out a fixed app bar over an empty body; rebuild() fills that body from
 * applyInfo and runs again when refreshFlag changes. The remark goes through the controller's
 * remarkController, which decide() reads when either button is tapped. The registration at the end
 * ties the page to its route and to the binding for its controller.
 */
#include "app/contacts/br_audit_friend_view.h"
#include "app/core/translation_service.h"

#include "app/contacts/audit_friend_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace app {

namespace {

// The buttons' distance from the bottom edge.
constexpr int kBottomGap = 27; // 26.7

QLabel* fieldLabel(const char* key, QWidget* parent) {
    auto* label = makePlainLabel(text(key), uiFont(13), QColor(0xFF8E8E93), Qt::AlignLeft, parent);
    label->setContentsMargins(4, 0, 0, 0);
    return label;
}

} // namespace

BrAuditFriendView::BrAuditFriendView(AuditFriendController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("brAuditFriendView"));
    fillBackground(this, QColor(0xFFF7F7FC));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(text("audit_friend"), this));
    m_body = new QWidget(this);
    // The layout installs itself on m_body. rebuild() fetches it with m_body->layout() and casts
    // it without a check, so it has to stay a QVBoxLayout.
    new QVBoxLayout(m_body);
    page->addWidget(m_body, 1);
    controller.refreshFlag.listen(this, [this](bool) { rebuild(); });
    // Only the clear button's visibility follows the flag, so typing does not rebuild the page
    // under the cursor. m_clear is null when rebuild() stopped early for want of a controller.
    controller.remarkNotEmpty.listen(this, [this](bool shown) {
        if (m_clear) {
            m_clear->setVisible(shown);
        }
    });
    rebuild();
}

// Empties the body and builds it again from the controller's current request. Without a request
// the same widgets appear with empty texts; without a controller the body stays empty.
void BrAuditFriendView::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    clearLayout(column);
    // The old widgets leave with the layout, and the return below can end the rebuild before new
    // ones exist. Null pointers keep the accessors and mousePressEvent() from reaching removed
    // widgets.
    m_card = nullptr;
    m_remark = nullptr;
    m_clear = nullptr;
    m_desc = nullptr;
    m_refuse = nullptr;
    m_agree = nullptr;
    if (!m_controller) {
        return;
    }
    column->setContentsMargins(16, 16, 16, kBottomGap);
    column->setSpacing(8);
    const std::optional<FriendList>& request = m_controller->applyInfo;
    m_card = new NewCommonInfo(request ? request->avatar.value_or(QString()) : QString(),
                               request ? request->nickName.value_or(QString()) : QString(),
                               request ? request->randomNo : std::nullopt, 48, 48, std::nullopt, m_body);
    column->addWidget(m_card);
    column->addSpacing(12);

    column->addWidget(fieldLabel("user_remark", m_body));
    auto* box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("auditRemarkBox"));
    // A plain QWidget paints a style sheet background only with this attribute. The
    // #auditRemarkBox selector keeps the white rounded box off the children.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#auditRemarkBox{background:white;border-radius:10px;}"));
    box->setFixedHeight(45);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    m_remark = new QLineEdit(box);
    m_remark->setObjectName(QStringLiteral("auditRemarkField"));
    m_remark->setFrame(false);
    m_remark->setStyleSheet(QStringLiteral("background:transparent;"));
    m_remark->setFont(uiFont(14));
    m_remark->setPlaceholderText(text("input") + QStringLiteral(" ") + text("user_remark"));
    // decide() takes the remark from remarkController and not from this field, so this binding is
    // what carries the typed text into the decision.
    bindTextInput(m_remark, m_controller->remarkController);
    limitGraphemes(m_remark, kRemarkLength);
    row->addWidget(m_remark, 1);
    // The handler holds a QPointer, so a tap after the controller has gone does nothing.
    QPointer<AuditFriendController> owner = m_controller;
    m_clear = new CommonDeleteWidget(
        [owner] {
            if (owner) {
                owner->remarkController.setValue(QString());
            }
        },
        box);
    m_clear->setObjectName(QStringLiteral("auditRemarkClear"));
    // The starting state is read from the flag here, because a rebuild makes a new button without
    // the flag having changed.
    m_clear->setVisible(m_controller->remarkNotEmpty.value());
    row->addWidget(m_clear);
    column->addWidget(box);
    column->addSpacing(12);

    column->addWidget(fieldLabel("verification_message", m_body));
    m_desc = new QPlainTextEdit(m_body);
    m_desc->setObjectName(QStringLiteral("auditDescField"));
    QString desc = request ? request->desc : QString();
    // The cut counts UTF-16 units: a text of 250 units shows its first 200, a shorter one is shown
    // whole.
    m_desc->setPlainText(desc.left(kDescLength));
    m_desc->setEnabled(false);
    m_desc->setFont(uiFont(14));
    m_desc->setFrameShape(QFrame::NoFrame);
    m_desc->setStyleSheet(QStringLiteral("QPlainTextEdit{background:white;border-radius:10px;color:#1A1A1A;"
                                         "padding:6px;}"));
    // Room for three lines plus 24 pixels for padding and margins: a line spacing of 17 gives 17 *
    // 3 + 24 = 75.
    m_desc->setFixedHeight(m_desc->fontMetrics().lineSpacing() * 3 + 24);
    m_desc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_desc);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    CommonButtonOptions pale;
    pale.color = QColor(0xFFEDE6FF);
    pale.hoverColor = QColor(0xFFE2D8FF);
    pale.textColor = QColor(0xFF6715FF);
    pale.radius = 12;
    QPointer<BrAuditFriendView> self(this);
    auto* refuse = new CommonButton(
        [self] {
            if (self) {
                reportUsage(QStringLiteral("abw***002"));
                self->decide(AuditFriendController::kRefuse);
            }
        },
        text("refused"), kFillWidth, pale, m_body);
    refuse->setObjectName(QStringLiteral("auditRefuseButton"));
    m_refuse = refuse;
    CommonButtonOptions filled;
    filled.radius = 12;
    auto* agree = new CommonButton(
        [self] {
            if (self) {
                reportUsage(QStringLiteral("abw***003"));
                self->decide(AuditFriendController::kAccept);
            }
        },
        text("agree"), kFillWidth, filled, m_body);
    agree->setObjectName(QStringLiteral("auditAgreeButton"));
    m_agree = agree;
    buttons->addWidget(refuse, 1);
    buttons->addWidget(agree, 1);
    column->addLayout(buttons);
}

// Sends the decision with the remark as it stands at the tap. If there is no request, id 0 and an
// empty uuid go to dealFriend().
void BrAuditFriendView::decide(int status) {
    if (!m_controller) {
        return;
    }
    const std::optional<FriendList> request = m_controller->applyInfo;
    // The task is not awaited, and its callback captures nothing of the page, so the toast can
    // still appear after the page has closed.
    framework::startTask(m_controller->dealFriend(request ? request->id.value_or(0) : 0,
                                                  request ? request->userUUid.value_or(QString()) : QString(),
                                                  status, m_controller->remarkController.value(),
                                                  [](const QVariantMap& result) {
                                                      showToastCenter(
                                                          result.value(QStringLiteral("message")).toString());
                                                  }),
                         QStringLiteral("dealFriend"));
}

void BrAuditFriendView::mousePressEvent(QMouseEvent* event) {
    if (m_remark) {
        m_remark->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

namespace {

// The constant exists for its initialiser, which registers the page during static initialisation.
const bool kBrAuditFriendViewRegistered = PageSources::registerPage(
    QStringLiteral("/audit-friend"),
    {[]() -> QWidget* {
         // Without a registered controller the route gets a blank widget, since the view's
         // constructor needs a reference to a live one.
         auto* controller = framework::Registry::instance().tryFind<AuditFriendController>();
         return controller ? static_cast<QWidget*>(new BrAuditFriendView(*controller)) : new QWidget;
     },
     std::make_shared<AuditFriendBinding>()});

} // namespace

} // namespace app
