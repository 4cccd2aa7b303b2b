/*
 * Draws the transfer page from the registered TransferDetailsController and sends user input back
 * to it. The constructor builds the widgets empty, and bind() then attaches them to the controller
 * and fills them; it runs again whenever the page is shown. Typed text goes to amountEdited(),
 * whose feeRefresh signal comes back here and rebuilds the fee card, so the page computes no
 * totals of its own. While the program starts up, the code also registers the page as a route, as
 * a pane of the chat area, and with a reader for development arguments.
 */
#include "app/wallet/transfer_detail.h"

#include "app/core/translation_service.h"
#include "app/messaging/message_management_service.h"
#include "app/service/json_readers.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/transfer_details_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kTransferPageWidth = 600;
constexpr QRgb kTransferText = 0xFF312B3E;

// The fee card's face: the card picture, rounded.
class TransferFeeCard final : public QWidget {
public:
    explicit TransferFeeCard(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("transferFeeCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        painter.setClipPath(clip);
        const QPixmap picture = uiAssetPixmap(QStringLiteral("card_background"), size());
        // Without the picture a solid colour is painted, because the rows on the card are white
        // text and need a dark ground.
        if (picture.isNull()) {
            painter.fillRect(rect(), QColor(0xFF6715FF));
        } else {
            painter.drawPixmap(rect(), picture);
        }
    }
};

// Builds one line of the fee card. The value label gets the bare name and the caption gets name +
// "Label"; feeCardText() finds both by these object names, so renaming them breaks that lookup.
// The caption takes the stretch, which pushes the value to the right edge.
QWidget* transferFeeRow(const QString& icon, const QString& label, const QString& value, const QString& name,
                        QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* mark = new QLabel(row);
    mark->setPixmap(uiAssetPixmap(icon, QSize(18, 18), QColor(Qt::white)));
    line->addWidget(mark);
    auto* caption = makePlainLabel(label, uiFont(14), QColor(Qt::white), Qt::AlignLeft | Qt::AlignVCenter, row);
    caption->setObjectName(name + QStringLiteral("Label"));
    line->addWidget(caption, 1);
    auto* shown = makePlainLabel(value, uiFont(16, 600), QColor(Qt::white), Qt::AlignRight | Qt::AlignVCenter, row);
    shown->setObjectName(name);
    line->addWidget(shown);
    return row;
}

// The lambda runs during static initialisation; the bool exists only to give it something to
// initialise.
const bool kTransferPagesRegistered = [] {
    PageSources::registerPage(QStringLiteral("/transfer_money"),
                              {[] { return new TransferDetail; }, walletRouteBinding(QStringLiteral("/transfer_money"))});
    // A development run opens the page with a conversation named by its channel and a direction.
    registerOpenArgument(QStringLiteral("/transfer_money"), [](const QString& json) {
        OpenArguments opened;
        // With exceptions switched off, malformed text gives a discarded value instead of
        // throwing.
        const auto object = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
        const QString channel = jsonTextAt(object, "channel").value_or(QString());
        QVariantMap arguments;
        MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel);
        if (!conversation && !channel.isEmpty()) {
            // A run opened before the store read its conversations: the channel alone.
            conversation = MessageBody::create(0, channel);
        }
        if (conversation) {
            arguments.insert(QStringLiteral("msgBody"), QVariant::fromValue(conversation));
        }
        // The keys "msgBody" and "type" must match those the controller's default constructor
        // reads from the navigator. A missing type becomes 1, the same default as there.
        arguments.insert(QStringLiteral("type"), static_cast<int>(jsonIntegerAt(object, "type").value_or(1)));
        opened.arguments = arguments;
        return opened;
    });
    // The pane's second function answers whether a controller is registered, since the page has
    // nothing to show without one.
    ChatAreaPanes::registerPane(kChatAreaTransfer,
                                {[](QWidget* parent) { return new TransferDetail(parent); },
                                 [] { return framework::Registry::instance().isRegistered<TransferDetailsController>(); }});
    return true;
}();

} // namespace

TransferDetail::TransferDetail(QWidget* parent)
    : QWidget(parent) {
    m_route = new RoutePane(this);
    QVBoxLayout* column = wallet::whitePageColumn(this, QStringLiteral("transferDetail"), kTransferPageWidth,
                                                  QMargins(0, 0, 0, 24), 12);
    QWidget* body = column->parentWidget();
    wallet::WalletAppbarPcOptions title;
    title.title = text("transfer_detail");
    title.centerTitle = true;
    title.onBack = [this] { back(); };
    m_bar = new wallet::WalletAppbarPc(std::move(title), body);
    column->addWidget(m_bar);
    m_avatar = new QWidget(body);
    m_avatar->setFixedSize(68, 68);
    // The layout stays empty here; bind() puts the avatar in and replaces it when the controller
    // changes.
    new QVBoxLayout(m_avatar);
    m_avatar->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_heading = makePlainLabel(QString(), uiFont(16, 600), QColor(kTransferText), Qt::AlignCenter, body);
    m_heading->setObjectName(QStringLiteral("transferHeading"));
    column->addWidget(m_heading);
    m_im = makePlainLabel(QString(), uiFont(13), QColor(0xFF6B6780), Qt::AlignCenter, body);
    m_im->setObjectName(QStringLiteral("transferIm"));
    column->addWidget(m_im);

    CommenTextFiledOptions amount;
    amount.labelText = text("enter_the_amount");
    amount.hintText = QStringLiteral("0");
    amount.keyboardType = Qt::ImhFormattedNumbersOnly;
    // m_bound is a QPointer and turns null when the controller is destroyed, so later typing is
    // simply dropped.
    amount.onChanged = [this](const QString& typed) {
        if (m_bound) {
            m_bound->amountEdited(typed);
        }
    };
    auto* field = new CommenTextFiled(amount, body);
    m_amount = field->field();
    m_amount->setObjectName(QStringLiteral("transferAmount"));
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(24, 0, 24, 0);
    padded->setSpacing(12);
    padded->addWidget(field);
    m_card = new TransferFeeCard(body);
    m_card->setFixedHeight(170);
    new QVBoxLayout(m_card);
    padded->addWidget(m_card);
    column->addLayout(padded);
    column->addStretch(1);
    MyButtonOptions wide;
    // 600 - 48 = 552, which lines the button up with the amount field and the card, inset by 24 on
    // each side.
    wide.width = kTransferPageWidth - 48;
    m_send = new MyButton([this] {
        if (m_bound) {
            m_bound->securityCheck();
        }
    }, text("collection"), wide, body);
    m_send->setObjectName(QStringLiteral("transferSend"));
    column->addWidget(m_send, 0, Qt::AlignHCenter);
    // Comes last because bind() writes to the amount field, the avatar holder, the labels and the
    // card created above.
    bind();
}

// A controller may be registered or replaced after the page was built, so each showing looks
// again; bind() returns early when nothing changed.
void TransferDetail::showEvent(QShowEvent* event) {
    bind();
    QWidget::showEvent(event);
}

void TransferDetail::bind() {
    auto* controller = framework::Registry::instance().tryFind<TransferDetailsController>();
    // If the old controller was destroyed and no other took its place, both sides are null: the
    // page returns here and keeps its last contents.
    if (controller == m_bound) {
        return;
    }
    if (m_bound) {
        disconnect(m_bound, nullptr, this, nullptr);
    }
    m_bound = controller;
    m_route->closeWith(controller);
    if (!controller) {
        return;
    }
    // The amount lives in the controller, so a newly built page takes up what was typed before.
    m_amount->setText(controller->amountText.value());
    controller->partner.listen(this, [this](const FriendList&) { refreshPartner(); });
    controller->feeCharge.listen(this, [this](const FeeChargeModel&) { rebuildFeeCard(); });
    controller->feeRefresh.listen(this, [this](int) { rebuildFeeCard(); });
    controller->amountFocus.listen(this, [this](int) { m_amount->setFocus(); });
    // onInit() may have raised the counter before this page was listening; a value above zero
    // means that focus request is still to be met.
    if (controller->amountFocus.value() > 0) {
        m_amount->setFocus();
    }
    // takeAt() only detaches the layout item, so the widget and the item must each be deleted.
    while (QLayoutItem* item = m_avatar->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ImageLoadOptions circle;
    circle.radius = 70;
    circle.width = 68;
    circle.height = 68;
    // The picture comes from the conversation and is set once per binding; the partner's record
    // does not change it.
    m_avatar->layout()->addWidget(new ImageLoad(
        controller->conversation ? controller->conversation->avatar.value_or(QString()) : QString(), circle, m_avatar));
    // Draws what the controller already holds, since its answers may have arrived before the
    // listeners were attached.
    refreshPartner();
    rebuildFeeCard();
}

void TransferDetail::refreshPartner() {
    if (!m_bound) {
        return;
    }
    // The nickname comes from the conversation and only the IM number from the partner's record,
    // so the heading is complete before that record arrives. Until then the second line has no
    // number after "IM: ".
    const QString nickname =
        m_bound->conversation ? m_bound->conversation->nickName.value_or(QString()) : QString();
    m_heading->setText(text(m_bound->headingKey()) + QLatin1Char(' ') + nickname);
    m_im->setText(QStringLiteral("IM: ") + m_bound->partner.value().randomNo.value_or(QString()));
}

// Throws away the rows and builds them again, after each edit and each fee answer. Without fee
// data the card is left empty and hidden.
void TransferDetail::rebuildFeeCard() {
    QLayout* rows = m_card->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<FeeData> fee = m_bound ? m_bound->feeCharge.value().feeData : std::nullopt;
    m_card->setVisible(fee.has_value());
    if (!fee) {
        return;
    }
    rows->setContentsMargins(20, 16, 20, 16);
    const QString typed = m_bound->amountText.value();
    // Empty input is shown as "0" and other text exactly as typed, even if it cannot be read as an
    // amount; the computed rows count such text as zero.
    rows->addWidget(transferFeeRow(QStringLiteral("ic_amount"), text(m_bound->amountLabelKey()),
                                   typed.isEmpty() ? QStringLiteral("0") : typed, QStringLiteral("amount"), m_card));
    rows->addWidget(transferFeeRow(QStringLiteral("ic_fee"), text("handling_fee"),
                                   PaymentSheetAmounts::handlingFee(fee->feeAmount.hundredths()),
                                   QStringLiteral("handling"), m_card));
    // The rate is held per mille and shown as a percentage: 30 per mille reads as 3%.
    rows->addWidget(transferFeeRow(
        QStringLiteral("ic_fee"),
        text("service_fee") + QLatin1Char(' ') + QString::number(TransferAmounts::percent(fee->serviceRatePerMille)) +
            QLatin1Char('%'),
        m_bound->serviceFeeText(), QStringLiteral("service"), m_card));
    rows->addWidget(transferFeeRow(QStringLiteral("ic_amount"), text(m_bound->totalLabelKey()), m_bound->totalText(),
                                   QStringLiteral("total"), m_card));
}

// The cast holds because the constructor assigns m_bar nothing but a WalletAppbarPc.
QWidget* TransferDetail::backButton() const { return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton(); }

QString TransferDetail::headingText() const { return m_heading->text(); }

QString TransferDetail::imText() const { return m_im->text(); }

// isHidden() reports the card's own state, set by rebuildFeeCard(); isVisible() would also be
// false whenever the page itself is off screen.
bool TransferDetail::feeCardShown() const { return !m_card->isHidden(); }

QString TransferDetail::feeCardText(const QString& name) const {
    if (m_card->isHidden()) {
        return QString();
    }
    // A name that matches no row gives an empty string, as a hidden card does.
    const auto* label = m_card->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// The route pane decides how to leave; the callback it receives puts the chat area back on the
// conversation.
void TransferDetail::back() {
    m_route->leave([] { ChatAreaPanes::setMode(kChatAreaConversation); });
}

} // namespace app
