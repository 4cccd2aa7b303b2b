/*
 * Shows how a top-up or withdrawal ended: the page after submitting, the page for a handled order
 * and a plain reminder page. The two success pages look up their controller in the registry when
 * built and fall back to a private one if none is registered. For a handled order, the controller
 * loads the record and signals through observable values; the page answers by rebuilding its whole
 * content from handleSuccessLook and handleSuccessAccount, two functions that turn order numbers
 * into pictures, text keys and flags. A static registration at the end offers that page as a chat
 * area pane, which can be built before its controller exists, so it looks again each time it is
 * shown.
 */
#include "app/top_up/top_up_results.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_app_bar.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr QRgb kTopUpResultText = 0xFF1A1A1A;

// The key must be plain Latin-1 text and the pointer need only live for the call, as the
// characters are copied into a QString at once.
QString resultText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

// Word wrap is on by default, so long translations grow downwards instead of widening the page; a
// caller that needs one line turns it off again afterwards.
QLabel* resultLabel(const QString& shown, int size, int weight, QColor colour, QWidget* parent,
                    Qt::Alignment alignment = Qt::AlignCenter)
{
    QLabel* label = makePlainLabel(shown, uiFont(size, weight), colour, alignment, parent);
    label->setWordWrap(true);
    return label;
}

// The asset name is kept as a dynamic property because the pixmap alone does not tell which
// picture was chosen. The fixed size keeps the layout steady even when the pixmap comes back null.
QWidget* resultPicture(const QString& asset, int side, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("resultImage"));
    picture->setProperty("asset", asset);
    picture->setPixmap(uiAssetPixmap(asset, QSize(side, side)));
    picture->setFixedSize(side, side);
    return picture;
}

MyButton* resultButton(const QString& shown, std::function<void()> onTap, QWidget* parent)
{
    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 50;
    return new MyButton(std::move(onTap), shown, look, parent);
}

// The wallet card behind the account rows.
class ResultAccountCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rounded path does two jobs: it clips the background picture to 14-pixel corners, and it
    // is the shape that gets filled with a flat colour when the picture cannot be loaded, so the
    // white row texts stay readable either way.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPixmap background = uiAssetPixmap(QStringLiteral("wallet_background"), size());
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.setClipPath(path);
        if (background.isNull()) {
            painter.fillPath(path, QColor(0xFF6715FF));
        } else {
            painter.drawPixmap(rect(), background);
        }
    }
};

// Reads one optional integer of an optional order through a member pointer. A missing order and a
// missing field both give 0, so callers cannot tell them apart from a stored 0.
qint64 orderInteger(const std::optional<OrderItem>& order, std::optional<qint64> OrderItem::*field)
{
    return order && (*order.*field) ? *(*order.*field) : 0;
}
} // namespace

// ---- Submit success ----

TopUpSubmitSuccessController::TopUpSubmitSuccessController(QVariantMap arguments)
    : m_arguments(std::move(arguments))
{
}

TopUpSubmitSuccessController::TopUpSubmitSuccessController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
}

// Must run before the page is built, since the page reads clubName and the tip once in its
// constructor and does not listen for changes.
void TopUpSubmitSuccessController::onInit()
{
    const std::optional<TransactionType> type =
        transactionTypeFromText(topUpTextArgument(m_arguments, QStringLiteral("transactionType")));
    // An unknown or absent type leaves transactionType at its initial value.
    if (type) {
        transactionType = *type;
    }
    // Compares the optional itself, so an absent type counts as not a top-up and selects the
    // withdrawal tip.
    isTopUp = type == TransactionType::topup;
    clubName = topUpTextArgument(m_arguments, QStringLiteral("clubName"));
    transactionId = topUpIntegerArgument(m_arguments, QStringLiteral("transactionId"));
    BaseController::onInit();
}

QString TopUpSubmitSuccessController::submitSuccessTip() const
{
    return resultText(isTopUp ? "top_up_submit_success_tip" : "withdraw_submit_success_tip");
}

void TopUpSubmitSuccessController::onViewOrderDetail()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QVariantMap arguments;
    // Without an id the detail route is still opened, but with no "orderId" argument at all rather
    // than a zero one.
    if (transactionId) {
        arguments.insert(QStringLiteral("orderId"), QVariant::fromValue<qint64>(*transactionId));
    }
    navigator->open(QString::fromLatin1(topup_routes::kOrderDetail), arguments);
}

void TopUpSubmitSuccessController::toOrderRecordList()
{
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QString::fromLatin1(topup_routes::kOrderList));
    }
}

TopUpSubmitSuccessPage::TopUpSubmitSuccessPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpSubmitSuccessPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpSubmitSuccessPage { background: white; }"));
    // The fallback controller is owned by the page and never gets onInit from here, so it shows
    // its initial values. The registered one belongs to the registry's side, hence the weak
    // pointer that the button callbacks check before use.
    m_controller = framework::Registry::instance().tryFind<TopUpSubmitSuccessController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TopUpSubmitSuccessController>();
        m_controller = m_fallback.get();
    }
    QPointer<TopUpSubmitSuccessController> self(m_controller.data());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel* title = resultLabel(m_controller->clubName, 17, 700, QColor(kTopUpResultText), nullptr);
    // Undoes the wrapping set by resultLabel, so a long club name stays on a single line in the
    // app bar.
    title->setWordWrap(false);
    auto* record = new ActionButton(QStringLiteral("record"), [self] {
        if (self) {
            self->toOrderRecordList();
        }
    });
    record->setObjectName(QStringLiteral("recordAction"));
    m_record = record;
    column->addWidget(topUpAppBar(title, {record}, this));

    column->addSpacing(60);
    auto* picture = resultPicture(QStringLiteral("ic_payment_ok"), 96, this);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_tip = resultLabel(m_controller->submitSuccessTip(), 20, 700, QColor(kTopUpResultText), this);
    m_tip->setObjectName(QStringLiteral("submitSuccessTip"));
    column->addWidget(m_tip);
    column->addStretch(1);
    m_detail = resultButton(resultText("view_order_detail"), [self] {
        if (self) {
            self->onViewOrderDetail();
        }
    }, this);
    m_detail->setObjectName(QStringLiteral("viewOrderDetail"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(20, 0, 20, 28);
    foot->addWidget(m_detail);
    column->addLayout(foot);
}

TopUpSubmitSuccessPage::~TopUpSubmitSuccessPage() = default;

// ---- Handle success ----

HandleSuccessLook handleSuccessLook(qint64 status, qint64 review, bool topUp)
{
    // Maps an order's status and its reviewed amount, in hundredths, to what the page shows. With
    // no order loaded both are 0, which gives "ic_payment_ok", "submit_waiting_paid", the account
    // card, a gap of 40 and no receipt button.
    HandleSuccessLook look;
    // 7 has to be caught before the range test below, which would otherwise give it the success
    // picture.
    if (status == 7 || status == 4) {
        look.image = QStringLiteral("failed_status");
    } else if (status >= 5) {
        look.image = QStringLiteral("ic_payment_ok");
    } else {
        // For statuses below 4 the reviewed amount decides: 0 keeps the success picture, while 1,
        // meaning 0.01, already switches to the failed one.
        look.image = review < 1 ? QStringLiteral("ic_payment_ok") : QStringLiteral("failed_status");
    }
    // The branches run from narrow to broad, so their order matters. Status 7 with a reviewed
    // amount is taken before plain 7, and a withdrawal at 6 before the general range from 5 up. A
    // top-up at 6 therefore falls through to "top_up_compete", while a withdrawal at 6 gets
    // "withdrawal_completed_prompt".
    if (status == 4 && review == 0) {
        look.resultKey = topUp ? QStringLiteral("top_up_rejected") : QStringLiteral("withdraw_rejected");
    } else if (status == 7 && review > 0) {
        look.resultKey = QStringLiteral("abormal_transact");
    } else if (status == 6 && !topUp) {
        look.resultKey = QStringLiteral("withdrawal_completed_prompt");
    } else if (status == 7) {
        look.resultKey = topUp ? QStringLiteral("top_up_failed") : QStringLiteral("withdraw_failed");
    } else if (status >= 5) {
        look.resultKey = topUp ? QStringLiteral("top_up_compete") : QStringLiteral("withdraw_compete");
    } else {
        look.resultKey = QStringLiteral("submit_waiting_paid");
    }
    look.changedAmount = status == 6 && review >= 1;
    // Status 4 is excluded by hand because it would pass the "below 5" test; the card is thus left
    // to unreviewed orders with status 3 or lower, or 5 and above excluded.
    look.accountCard = review < 1 && status < 5 && status != 4;
    look.gap = status <= 4 ? 40 : 0;
    // The same condition as the "withdrawal_completed_prompt" branch, apart from the branches
    // before it, which need status 4 or 7; prompt and button therefore always appear together.
    look.receiptButton = !topUp && status == 6;
    return look;
}

HandleSuccessAccount handleSuccessAccount(const std::optional<OrderItem>& order)
{
    HandleSuccessAccount account;
    account.orderNumber = order && order->infoNo ? *order->infoNo : QString();
    // A missing goldType reads as 0, so the account row is shown unless the order explicitly says
    // 6.
    account.accountRow = orderInteger(order, &OrderItem::goldType) != 6;
    // An absent trade type counts as 1, the same default loadOrder uses for isTopUp, so the label
    // and the page's direction agree.
    const qint64 tradeType = order && order->tradeType ? *order->tradeType : 1;
    account.accountLabelKey = tradeType == 1 ? QStringLiteral("payment_account") : QStringLiteral("receiver_account");
    const QString realName = order && order->realName ? *order->realName : QString();
    const QString number = order && order->bankNumber ? *order->bankNumber : QString();
    // Shows no more than the first four characters of the number: a name "Li" with "62220001"
    // becomes "Li  (6222)". If both are missing the row still reads as two spaces and empty
    // brackets.
    account.accountValue = realName + QStringLiteral("  (") + number.left(4) + QStringLiteral(")");
    // Any payment type other than 1 or 2, including a missing one, ends up as "alipay".
    switch (orderInteger(order, &OrderItem::paymentType)) {
    case 1:
        account.paymentTypeKey = QStringLiteral("bank_card");
        break;
    case 2:
        account.paymentTypeKey = QStringLiteral("wechat");
        break;
    default:
        account.paymentTypeKey = QStringLiteral("alipay");
        break;
    }
    return account;
}

TopUpHandleSuccessController::TopUpHandleSuccessController(QVariantMap arguments)
    : m_arguments(std::move(arguments))
{
}

TopUpHandleSuccessController::TopUpHandleSuccessController(RepositoryImpl& repository, QVariantMap arguments)
    : BaseController(repository)
    , m_arguments(std::move(arguments))
{
}

void TopUpHandleSuccessController::onInit()
{
    transactionId = topUpIntegerArgument(m_arguments, QStringLiteral("transactionId"));
    const QString image = topUpTextArgument(m_arguments, QStringLiteral("urlImagePay"));
    // An empty argument leaves paymentImage unset, which later keeps the picture row off the
    // account card.
    if (!image.isEmpty()) {
        paymentImage = image;
    }
    // A provisional title from the initial isTopUp; loadOrder sets it again once the order's trade
    // type is known.
    titleText.setValue(resultText(isTopUp ? "top_up_text" : "withdraw_text"));
    framework::startTask(loadOrder(), QStringLiteral("top-up handled order"));
    BaseController::onInit();
}

QString TopUpHandleSuccessController::formatSecondsToMMSS(int seconds)
{
    return formatMinutesSeconds(seconds);
}

HandleSuccessLook TopUpHandleSuccessController::look() const
{
    const qint64 status = orderInteger(order, &OrderItem::status);
    // Converted to hundredths so that handleSuccessLook can compare whole numbers: a reviewed
    // amount of 12.50 arrives there as 1250, and none as 0.
    const qint64 review = order && order->review_amount ? order->review_amount->hundredths() : 0;
    return handleSuccessLook(status, review, isTopUp);
}

QCoro::Task<> TopUpHandleSuccessController::loadOrder()
{
    if (!transactionId) {
        co_return;
    }
    // Taken before the first co_await, because the controller may be destroyed while the request
    // runs. After resuming, members may be touched only once this guard still reads true.
    const framework::LifeGuard alive = guard();
    std::optional<OrderInfo> answer;
    try {
        answer = co_await repository().getClubTopUpOrderDetail(*transactionId);
    } catch (const BaseException& error) {
        if (alive) {
            showToastTextCenter(error.message());
        }
        // A failed load leaves order, title and counter untouched, so the page keeps showing what
        // it had.
        co_return;
    } catch (const std::exception& error) {
        if (alive) {
            FileUtils::writeToLogFile(QStringLiteral("top-up handled order: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    // An answer without preTrade clears the order too. The order and isTopUp are both set before
    // the observables below, since their listeners rebuild the page from these fields.
    order = answer->preTrade;
    // A top-up unless the order says otherwise.
    isTopUp = !order || !order->tradeType || *order->tradeType == 1;
    titleText.setValue(resultText(isTopUp ? "top_up_text" : "withdraw_text"));
    // The title may well be the same as before; the counter takes a new value on each successful
    // load, so it signals the change even when only the order's fields differ.
    viewCounter.setValue(viewCounter.value() + 1);
}

QCoro::Task<> TopUpHandleSuccessController::confirmReceiveAmount()
{
    // Turns away a second tap while a confirmation is under way. The flag is set before the first
    // suspension, so no other call can slip in between the test and the request.
    if (m_confirming) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    m_confirming = true;
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    const qint64 orderId = orderInteger(order, &OrderItem::id);
    bool confirmed = false;
    try {
        co_await repository().confirmReceiveAmount(orderId, kReceiptSourceType);
        confirmed = true;
    } catch (const BaseException& error) {
        if (alive) {
            // The loading box is closed before the message appears, and the flag is cleared so
            // that the user can try again after a failure.
            closeWalletOverlay(box);
            m_confirming = false;
            showToastTextCenter(error.message());
        }
        co_return;
    } catch (const std::exception& error) {
        if (alive) {
            closeWalletOverlay(box);
            m_confirming = false;
            FileUtils::writeToLogFile(QStringLiteral("top-up receipt: %1").arg(QString::fromUtf8(error.what())));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    m_confirming = false;
    if (confirmed) {
        // The flag is already clear and the box closed here, so the refresh runs as a separate
        // step after the confirmation and its outcome does not affect them.
        co_await refreshOrderDetails();
    }
}

TopUpHandleSuccessPage::TopUpHandleSuccessPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpHandleSuccessPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpHandleSuccessPage { background: white; }"));
    m_routePane = new RoutePane(this);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    bind();
}

TopUpHandleSuccessPage::~TopUpHandleSuccessPage() = default;

void TopUpHandleSuccessPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // As the chat area's pane the page may be built before the card selection registered its controller.
    auto* registered = framework::Registry::instance().tryFind<TopUpHandleSuccessController>();
    // Rebinds only when a different controller has appeared. Binding again to the same one would
    // add a second set of listeners and rebuild the page twice for every change.
    if (registered && registered != m_controller.data()) {
        bind();
    }
}

void TopUpHandleSuccessPage::bind()
{
    m_controller = framework::Registry::instance().tryFind<TopUpHandleSuccessController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TopUpHandleSuccessController>();
        m_controller = m_fallback.get();
    } else {
        // Runs after m_controller has been pointed at the registered controller, so dropping the
        // old fallback does not leave the page on a destroyed object.
        m_fallback.reset();
    }
    // Three separate signals lead to the same full rebuild; a change of reminderSeconds, for
    // instance, recreates the receipt note with the new time.
    m_controller->viewCounter.listen(this, [this](int) { rebuild(); });
    m_controller->reminderSeconds.listen(this, [this](int) { rebuild(); });
    m_controller->titleText.listen(this, [this](const QString&) { rebuild(); });
    rebuild();
}

void TopUpHandleSuccessPage::back()
{
    // The switch back to the conversation is passed as a callback, leaving it to the route pane to
    // decide how the page is left.
    m_routePane->leave([] { ChatAreaPanes::setMode(kChatAreaConversation); });
}

QStringList TopUpHandleSuccessPage::shownTexts() const
{
    QStringList texts;
    if (!m_content) {
        return texts;
    }
    for (const QLabel* label : m_content->findChildren<QLabel*>()) {
        // Labels carrying a pixmap are skipped, so the result is the visible wording without
        // pictures, limited to the current content widget.
        if (!label->text().isEmpty() && label->pixmap().isNull()) {
            texts << label->text();
        }
    }
    return texts;
}

void TopUpHandleSuccessPage::rebuild()
{
    // The old content may hold the very button whose tap led here, so it is deleted later from the
    // event loop. Hiding it first takes it off the screen and out of the layout's space until
    // then.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Both pointed into the old content and are not recreated on every rebuild: the copy button
    // needs the account card and the receipt button needs look.receiptButton. Clearing them avoids
    // dangling pointers.
    m_copy = nullptr;
    m_receipt = nullptr;
    m_content = new QWidget(this);
    m_body->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TopUpHandleSuccessController& c = *m_controller;
    QPointer<TopUpHandleSuccessPage> self(this);
    wallet::WalletAppbarPcOptions barOptions;
    barOptions.title = resultText("transfer_detail");
    barOptions.onBack = [self] {
        if (self) {
            self->back();
        }
    };
    auto* bar = new wallet::WalletAppbarPc(std::move(barOptions), m_content);
    m_back = bar->backButton();
    column->addWidget(bar);

    const HandleSuccessLook look = c.look();
    m_imageName = look.image;
    column->addSpacing(40);
    column->addWidget(resultPicture(look.image, 96, m_content), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    // The temporary Latin-1 array lives until the end of the full expression, so the raw pointer
    // stays valid throughout the resultText call.
    auto* result = resultLabel(resultText(look.resultKey.toLatin1().constData()), 20, 700, QColor(kTopUpResultText), m_content);
    result->setObjectName(QStringLiteral("resultText"));
    column->addWidget(result);
    // Names both the requested and the reviewed amount; either one shows as a default Money if the
    // order lacks it.
    if (look.changedAmount && c.order) {
        const QString changed = framework::translateParams(
            QStringLiteral("change_amount_text"),
            {{QStringLiteral("amount"), formatNumber(c.order->tradeAmount.value_or(Money()))},
             {QStringLiteral("review"), formatNumber(c.order->review_amount.value_or(Money()))}});
        auto* line = resultLabel(changed, 14, 400, QColor(0xFF8A8A8A), m_content);
        line->setObjectName(QStringLiteral("changedAmount"));
        column->addSpacing(10);
        column->addWidget(line);
    }
    if (look.accountCard) {
        column->addSpacing(24);
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(20, 0, 20, 0);
        holder->addWidget(accountCard(m_content));
        column->addLayout(holder);
    }
    column->addSpacing(look.gap);
    column->addStretch(1);
    if (look.receiptButton) {
        // Held weakly because the button belongs to the page's content while the controller may be
        // owned elsewhere and go first.
        QPointer<TopUpHandleSuccessController> controller(&c);
        m_receipt = resultButton(resultText("withdrawal_completed_button"), [controller] {
            if (controller) {
                framework::startTask(controller->confirmReceiveAmount(), QStringLiteral("top-up receipt"));
            }
        }, m_content);
        m_receipt->setObjectName(QStringLiteral("receiptButton"));
        auto* foot = new QHBoxLayout;
        foot->setContentsMargins(20, 0, 20, 0);
        foot->addWidget(m_receipt);
        column->addLayout(foot);
        // Built from the value at this moment; the note stays current because every change of
        // reminderSeconds rebuilds the content.
        const QString reminder = framework::translateParams(
            QStringLiteral("withdrawal_completed_reminder"),
            {{QStringLiteral("time"), TopUpHandleSuccessController::formatSecondsToMMSS(c.reminderSeconds.value())}});
        auto* note = resultLabel(reminder, 12, 400, QColor(0xFF8A8A8A), m_content);
        note->setObjectName(QStringLiteral("receiptReminder"));
        column->addSpacing(8);
        column->addWidget(note);
        column->addSpacing(24);
    }
}

QWidget* TopUpHandleSuccessPage::accountCard(QWidget* parent)
{
    TopUpHandleSuccessController& c = *m_controller;
    const HandleSuccessAccount account = handleSuccessAccount(c.order);
    auto* card = new ResultAccountCard(parent);
    card->setObjectName(QStringLiteral("accountCard"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(18, 16, 18, 16);
    rows->setSpacing(12);
    // Adds one line to the card: the label on the left, a stretch, then the given widget pushed to
    // the right edge. Calls appear on the card in the order they are made.
    const auto row = [card, rows](const QString& label, QWidget* value) {
        auto* line = new QHBoxLayout;
        line->addWidget(resultLabel(label, 14, 400, Qt::white, card, Qt::AlignLeft | Qt::AlignVCenter));
        line->addStretch(1);
        line->addWidget(value);
        rows->addLayout(line);
    };

    auto* orderBox = new QWidget(card);
    auto* orderLine = new QHBoxLayout(orderBox);
    orderLine->setContentsMargins(0, 0, 0, 0);
    orderLine->setSpacing(6);
    // Copied by value into the tap handler, so copying yields the full number even though the
    // label below may show a shortened one.
    const QString number = account.orderNumber;
    auto* copyIcon = new QLabel;
    copyIcon->setPixmap(uiAssetPixmap(QStringLiteral("ic_copy"), QSize(16, 16), Qt::white));
    m_copy = new ThrottleButton([number] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(number);
        }
        if (CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showSuccessToast(framework::translate(QStringLiteral("copied")));
        }
    }, copyIcon, orderBox);
    m_copy->setObjectName(QStringLiteral("copyOrderNumber"));
    orderLine->addWidget(m_copy);
    auto* numberLabel = new QLabel(orderBox);
    numberLabel->setObjectName(QStringLiteral("orderNumber"));
    numberLabel->setTextFormat(Qt::PlainText);
    numberLabel->setFont(uiFont(14, 600));
    numberLabel->setStyleSheet(QStringLiteral("color: white;"));
    // The font must be set before this, as the width of 180 pixels is measured with the label's
    // own metrics.
    numberLabel->setText(numberLabel->fontMetrics().elidedText(number, Qt::ElideRight, 180));
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    orderLine->addWidget(numberLabel);
    row(resultText("order_number"), orderBox);

    if (account.accountRow) {
        auto* value = resultLabel(account.accountValue, 14, 600, Qt::white, card, Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("accountValue"));
        row(resultText(account.accountLabelKey.toLatin1().constData()), value);
    }
    auto* paymentValue = resultLabel(resultText(account.paymentTypeKey.toLatin1().constData()), 14, 600, Qt::white, card,
                                     Qt::AlignRight | Qt::AlignVCenter);
    paymentValue->setObjectName(QStringLiteral("paymentTypeValue"));
    row(resultText("payment_type"), paymentValue);
    // Needs both a picture address from the route arguments and a top-up; a withdrawal never shows
    // this row, even with an address.
    if (c.paymentImage && c.isTopUp) {
        const QString address = *c.paymentImage;
        auto* qr = new QLabel;
        qr->setPixmap(uiAssetPixmap(QStringLiteral("qrCode"), QSize(20, 20), Qt::white));
        auto* open = new ThrottleButton([address] { TopUpHandleSuccessPage::getPaymentInfo(address); }, qr, card);
        open->setObjectName(QStringLiteral("paymentImageButton"));
        row(resultText("payment_image"), open);
    }
    return card;
}

void TopUpHandleSuccessPage::getPaymentInfo(const QString& address)
{
    // With no overlay host there is nowhere to show the picture, so the tap does nothing.
    OverlayHost* host = OverlayHost::currentFor("the payment picture");
    if (!host) {
        return;
    }
    ImageLoadOptions look;
    look.width = 320;
    look.height = 320;
    look.fit = ImageFit::contain;
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("paymentPicture"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto* picture = new ImageLoad(address, look, frame);
    column->addWidget(picture);
    QPointer<OverlayHost> watched(host);
    // The close handler needs the overlay's id, which exists only after showOverlay returns. The
    // shared cell starts at 0, meaning not shown yet, and is filled in afterwards; the handler
    // ignores 0.
    std::shared_ptr<OverlayHost::Id> id = std::make_shared<OverlayHost::Id>(0);
    // The picture frame is the button's content, so a tap on the picture itself closes the
    // overlay, and so does a tap on the mask around it.
    auto* closer = new ThrottleButton([watched, id] {
        if (watched && *id != 0) {
            watched->dismissId(*id);
        }
    }, frame);
    closer->setObjectName(QStringLiteral("paymentPictureClose"));
    OverlayOptions options;
    options.clickMaskDismiss = true;
    *id = host->showOverlay(closer, options);
}

// ---- The result page ----

TopUpResultPage::TopUpResultPage(QWidget* parent)
    : QWidget(parent)
{
    // A fixed layout without a controller: the app bar, the connection banner, and a stretch that
    // keeps both at the top.
    setObjectName(QStringLiteral("TopUpResultPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpResultPage { background: #F8F8FC; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    IMAppBarOptions bar;
    bar.title = resultLabel(resultText("message_reminding"), 17, 700, Qt::white, nullptr);
    column->addWidget(new IMAppBar(bar, this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    column->addStretch(1);
}

namespace {
// The chat area's right pane shows the page while the card selection has registered its controller.
const bool kHandleSuccessPaneRegistered = ChatAreaPanes::registerPane(
    kChatAreaTopUpHandleSuccess,
    {[](QWidget* parent) -> QWidget* { return new TopUpHandleSuccessPage(parent); },
     [] { return framework::Registry::instance().isRegistered<TopUpHandleSuccessController>(); }});
} // namespace

} // namespace app
