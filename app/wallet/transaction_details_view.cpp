#include "app/wallet/transaction_details_view.h"
#include "app/wallet/preview_image.h"
#include "framework/navigator.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/files/file_manager.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "app/wallet/wallet_form_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kRemarkLimit = 170;
constexpr QRgb kCardText = 0xFF181E23;
constexpr QRgb kFaded = 0xFF8E8E93;

QString orderAmountText(qint64 hundredths)
{
    return formatNumber(Money::fromHundredths(hundredths));
}

QString serviceRateText(qint64 tenths)
{
    QString written = QString::number(static_cast<double>(tenths) / 10.0, 'f', 1);
    if (written.endsWith(QStringLiteral(".0"))) {
        written.chop(2);
    }
    return written;
}

// Two overlapping white sheets.
QIcon copyIcon()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.5));
    painter.drawRoundedRect(QRectF(4, 10, 16, 18), 3, 3);
    painter.drawRoundedRect(QRectF(11, 4, 16, 18), 3, 3);
    return QIcon(picture);
}

// The order time in its standard form, year-month-day hours:minutes:seconds with milliseconds (a "Z"
// for UTC), without a ".000Z" ending; a text that does not read stays as written.
QString orderTimeText(const QString& written)
{
    const std::optional<qint64> ms = TransactionDetailController::instantMs(written);
    if (!ms) {
        return written;
    }
    const QDateTime parsed = QDateTime::fromString(written, Qt::ISODateWithMs);
    const bool utc = parsed.isValid() && parsed.timeSpec() != Qt::LocalTime;
    QString shown = utc ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                              QLatin1Char('Z')
                        : QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    shown.remove(QStringLiteral(".000Z"));
    return shown;
}

// A stored picture fetched through the file store; shown once it arrives while its widget lives.
void loadPicture(const QString& address, QWidget* owner, std::function<void(const QPixmap&)> show)
{
    QPointer<QWidget> alive(owner);
    framework::startTask(
        [](QString url, QPointer<QWidget> target, std::function<void(const QPixmap&)> done) -> QCoro::Task<> {
            auto download = FileManager::instance().downloadFile(url, false);
            const QString local = co_await std::move(download);
            const QPixmap loaded(local);
            if (target && !loaded.isNull()) {
                done(loaded);
            }
        }(address, alive, std::move(show)),
        QStringLiteral("order picture"));
}

QLabel* named(QLabel* label, const char* name)
{
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* actionButton(const QString& label, std::function<void()> onPress, const QString& name,
                          bool outlined = false, QRgb colour = 0xFF6715FF)
{
    auto* button = new QPushButton(label);
    button->setObjectName(name);
    button->setMinimumSize(100, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(outlined ? QStringLiteral("QPushButton { background: white; color: #6715FF; border: 1px solid "
                                                    "#6715FF; border-radius: 22px; padding: 0 16px; }")
                                   : QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                                    "border-radius: 22px; padding: 0 16px; font-weight: 600; }")
                                         .arg(QColor::fromRgba(colour).name()));
    QObject::connect(button, &QPushButton::clicked, button, [onPress = std::move(onPress)] { onPress(); });
    return button;
}

} // namespace

// ---- The proof area ----

UploadPictureWidget::UploadPictureWidget(TransactionDetailController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("uploadPictureWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#uploadPictureWidget { background: #F5F5F7; border-radius: 10px; }"));
    setFixedHeight(150);
    auto* column = new QVBoxLayout(this);
    auto* first = new QHBoxLayout;
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("remarkInput"));
    m_remark->setPlaceholderText(text("Please enter your remarks here..."));
    m_remark->setMaxLength(kRemarkLimit);
    m_remark->setText(controller.remark.value());
    first->addWidget(m_remark, 1);
    m_counter = named(walletLabel(QString(), 12, 400, QColor(kFaded), this), "remarkCounter");
    first->addWidget(m_counter);
    column->addLayout(first);
    connect(m_remark, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (m_controller) {
            m_controller->setRemark(typed);
        }
    });
    controller.remarkLength.listen(this, [this](int length) { m_counter->setText(QStringLiteral("%1/170").arg(length)); });
    m_counter->setText(QStringLiteral("%1/170").arg(controller.remarkLength.value()));
    m_thumbnails = new QWidget(this);
    new QHBoxLayout(m_thumbnails);
    column->addWidget(m_thumbnails);
    controller.pickedImages.listen(this, [this](const QList<QString>&) { rebuildThumbnails(); });
    rebuildThumbnails();
}

QString UploadPictureWidget::counterText() const
{
    return m_counter->text();
}

void UploadPictureWidget::rebuildThumbnails()
{
    auto* row = static_cast<QHBoxLayout*>(m_thumbnails->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<TransactionDetailController> controller = m_controller;
    auto* upload = actionButton(text("upload"),
                                [controller] {
                                    if (controller) {
                                        framework::startTask(controller->selectFromGallery());
                                    }
                                },
                                QStringLiteral("uploadTile"), true);
    upload->setFixedSize(60, 60);
    upload->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #6715FF; border: 1px dashed #6715FF; "
                                         "border-radius: 8px; padding: 0; }"));
    row->addWidget(upload);
    if (!controller) {
        return;
    }
    const QList<QString> images = controller->pickedImages.value();
    for (int index = 0; index < images.size(); ++index) {
        auto* thumb = new QLabel;
        thumb->setObjectName(QStringLiteral("thumbnail"));
        thumb->setFixedSize(60, 60);
        thumb->setPixmap(QPixmap(images.at(index)).scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        if (controller->uploadFailed(index)) {
            thumb->setStyleSheet(QStringLiteral("border: 2px solid #F44336; border-radius: 6px;"));
            thumb->setToolTip(text("something_went_wrong"));
        }
        auto* mark = new QPushButton(QStringLiteral("×"), thumb);
        mark->setObjectName(QStringLiteral("ic_black_x"));
        mark->setFixedSize(15, 15);
        mark->move(45, 0);
        mark->setStyleSheet(QStringLiteral("QPushButton { background: black; color: white; border-radius: 7px; "
                                           "font-size: 10px; padding: 0; }"));
        connect(mark, &QPushButton::clicked, thumb, [controller, index] {
            if (controller) {
                controller->deleteImage(index);
            }
        });
        row->addWidget(thumb);
    }
    row->addStretch(1);
}

// ---- The stored pictures ----

DisplayPicturesWidget::DisplayPicturesWidget(TransactionDetailController& controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("displayPicturesWidget"));
    const OrderFacts order(controller.transactionData.value());
    const QString storedRemark = order.textOf("transaction_pic_remark");
    QStringList addresses;
    for (const QString& address : controller.transactionData.value().transactionPictureList) {
        addresses.append(address);
    }
    if (storedRemark.isEmpty() && addresses.isEmpty()) {
        hide();
        return;
    }
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#displayPicturesWidget { background: #F5F5F7; border-radius: 10px; }"));
    setFixedHeight(150);
    auto* column = new QVBoxLayout(this);
    auto* first = new QHBoxLayout;
    auto* remark = new QLineEdit(controller.remark.value(), this);
    remark->setReadOnly(true);
    remark->setPlaceholderText(storedRemark);
    first->addWidget(remark, 1);
    if (!storedRemark.isEmpty()) {
        first->addWidget(walletLabel(QStringLiteral("%1/170").arg(storedRemark.size()), 12, 400, QColor(kFaded), this));
    }
    column->addLayout(first);
    auto* row = new QHBoxLayout;
    for (const QString& address : addresses) {
        auto* picture = new QPushButton(this);
        picture->setObjectName(QStringLiteral("storedPicture"));
        picture->setFixedSize(60, 60);
        picture->setIconSize(QSize(60, 60));
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(address);
        picture->setStyleSheet(QStringLiteral("QPushButton { background: #DDDDDF; border: none; border-radius: 6px; }"));
        connect(picture, &QPushButton::clicked, picture, [address] { PreviewImage::open(address); });
        loadPicture(address, picture, [picture](const QPixmap& loaded) {
            picture->setIcon(QIcon(loaded.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        });
        row->addWidget(picture);
    }
    row->addStretch(1);
    column->addLayout(row);
}

// ---- The page ----

TransactionDetailsView::TransactionDetailsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionDetailsView"));
    m_controller = framework::Registry::instance().tryFind<TransactionDetailController>();
    if (!m_controller) {
        m_fallback = std::make_unique<TransactionDetailController>();
        m_controller = m_fallback.get();
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new wallet::WalletAppbarPc({.title = QString(), .onBack = [] {
        // Opened by route (the buy page's hand-off), the page leaves its route; its controller goes with it.
        framework::Navigator* navigator = framework::Navigator::instance();
        if (navigator && navigator->currentName() == QLatin1String("/transaction_detail_page")) {
            navigator->maybeBack();
            return;
        }
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->backFromDetails(WalletPane::transactionHistory);
        }
        framework::Registry::instance().remove<TransactionDetailController>();
    }});
    m_bar = bar;
    m_title = bar->titleLabel();
    column->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(55, 8, 55, 50);
    m_content->setSpacing(12);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    TransactionDetailController& c = *m_controller;
    c.transactionData.listen(this, [this](const TransactionData&) { rebuild(); });
    c.matchCountdown.listen(this, [this](int) {
        if (auto* text = findChild<QLabel*>(QStringLiteral("matchCountdownText"))) {
            const int left = m_controller->matchCountdown.value();
            text->setText(app::text("Order_will_expire_in") + QStringLiteral(": ") + QString::number(std::max(0, left / 60)) +
                          QLatin1Char(' ') + app::text("minutes_and") + QLatin1Char(' ') +
                          QString::number(((left % 60) + 60) % 60) + QLatin1Char(' ') + app::text("seconds"));
        }
    });
    c.expireCountdown.listen(this, [this](int) { rebuildFooterInfo(); });
    rebuild();
}

TransactionDetailController& TransactionDetailsView::controller() const
{
    return *m_controller;
}

TransactionDetailsView::~TransactionDetailsView() = default;

QString TransactionDetailsView::titleText() const
{
    return m_title->text();
}

QStringList TransactionDetailsView::shownTexts(const QString& objectName) const
{
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>(objectName)) {
        texts.append(label->text());
    }
    return texts;
}

QWidget* TransactionDetailsView::findPart(const QString& objectName) const
{
    return findChild<QWidget*>(objectName);
}

QWidget* TransactionDetailsView::backButton() const
{
    return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton();
}

void TransactionDetailsView::rebuild()
{
    const TransactionDetailController& c = *m_controller;
    const OrderFacts order(c.transactionData.value());
    m_title->setText(!c.hasOrder() ? QString()
                                   : text(order.integer("transaction_type") == 1 ? "recharge_detail_page"
                                                                                : "withdraw_detail_page"));
    while (QLayoutItem* item = m_content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_footerInfo = nullptr;
    m_content->addWidget(header());
    m_content->addWidget(accountCard(false));
    const qint64 type = order.integer("transaction_type");
    if (order.integer("channel_type") != 3 || (order.integer("send_money_status") == 4 && type != 1) ||
        (order.integer("receive_money_status") != 1 && type == 1)) {
        m_content->addWidget(accountCard(true));
    }
    m_content->addSpacing(16);
    m_content->addWidget(footer());
    m_content->addWidget(actionArea());
    m_content->addStretch(1);
    rebuildFooterInfo();
}

QWidget* TransactionDetailsView::header()
{
    TransactionDetailController& c = *m_controller;
    const TransactionData& data = c.transactionData.value();
    const OrderFacts order(data);
    const OrderRoles roles = c.roles();
    const bool matched = order.integer("channel_type") == 3 && order.integer("receive_money_status") != 1;
    auto* card = new QWidget;
    card->setObjectName(matched ? QStringLiteral("matchedHeader") : QStringLiteral("summaryHeader"));
    card->setAttribute(Qt::WA_StyledBackground);
    const QString background = c.getBackgroundColor();
    const QString fill = background.contains(QLatin1String("green"))
                             ? QStringLiteral("#07C160")
                             : (background.contains(QLatin1String("red")) ? QStringLiteral("#F44336")
                                                                          : QStringLiteral("#376BF5"));
    card->setProperty("backgroundAsset", background);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(card->objectName(), fill));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    const QColor white(Qt::white);
    column->addWidget(named(walletLabel(text(c.getStatusText().toUtf8().constData()), 18, 700, white, card), "headerStatus"));
    const auto row = [&](const QString& label, QWidget* value) {
        auto* line = new QHBoxLayout;
        line->addWidget(named(walletLabel(label, 13, 400, white, card), "headerLabel"));
        line->addStretch(1);
        line->addWidget(value);
        column->addLayout(line);
    };
    const auto plain = [&](const QString& value) {
        return named(walletLabel(value, 13, 500, white, card, Qt::AlignRight | Qt::AlignVCenter), "headerValue");
    };
    auto* number = new QWidget;
    auto* numberLine = new QHBoxLayout(number);
    numberLine->setContentsMargins(0, 0, 0, 0);
    numberLine->addWidget(plain(order.textOf("transaction_no")));
    const QString orderNumber = order.textOf("transaction_no");
    auto* copy = new QPushButton;
    copy->setObjectName(QStringLiteral("copy_icon"));
    copy->setFixedSize(24, 24);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setIcon(copyIcon());
    copy->setFlat(true);
    copy->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    QObject::connect(copy, &QPushButton::clicked, copy, [orderNumber] {
        QApplication::clipboard()->setText(orderNumber);
        UserNotices::toastTextCenter(text("copy"));
    });
    numberLine->addWidget(copy);
    row(text("order_number"), number);
    QString created = orderTimeText(order.textOf("create_time"));
    row(text("order_time"), plain(created));
    if (matched) {
        row(text("status"), plain(text(c.getSubStatus().toUtf8().constData())));
    }
    const bool reviewed = matched && order.integer("review_amount") > 0 && order.integer("status") != 3;
    const qint64 original = order.integer("original_amount");
    const qint64 fee = order.integer("fee_amount");
    const qint64 service = order.integer("service_amount");
    const qint64 reviewOriginal = order.integer("review_amount");
    const qint64 reviewFee = order.integer("review_fee_amount");
    const qint64 reviewService = order.integer("review_service_amount");
    const auto money = [&](qint64 ordered, qint64 review) -> QWidget* {
        if (!reviewed) {
            return plain(orderAmountText(ordered));
        }
        auto* pair = new QWidget;
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        QColor faded(Qt::white);
        faded.setAlphaF(0.6);
        auto* before = named(walletLabel(orderAmountText(ordered), 13, 400, faded, pair), "reviewBefore");
        QFont struck = before->font();
        struck.setStrikeOut(true);
        before->setFont(struck);
        line->addWidget(before);
        line->addWidget(named(walletLabel(QStringLiteral("→"), 13, 400, white, pair), "arro-right-review"));
        line->addWidget(named(walletLabel(orderAmountText(review), 14, 700, QColor(0xFFFF3B30), pair), "reviewAfter"));
        return pair;
    };
    row(text(roles.sender ? "recharge_amount" : "withdraw_amount"), money(original, reviewOriginal));
    row(text("handling_fee"), money(fee, reviewFee));
    const QString serviceLabel = text("service_fee") + QLatin1Char(' ') + serviceRateText(order.integer("channel_service_rate")) +
                         QLatin1Char('%');
    row(serviceLabel, money(service, reviewService));
    row(text(roles.sender ? "total_amount_recharge" : "total_amount"),
        money(service + original + fee, reviewService + reviewOriginal + reviewFee));
    return card;
}

QWidget* TransactionDetailsView::accountCard(bool second)
{
    TransactionDetailController& c = *m_controller;
    const OrderFacts order(c.transactionData.value());
    const qint64 type = order.integer("transaction_type");
    auto* card = new QWidget;
    card->setObjectName(second ? QStringLiteral("secondCard") : QStringLiteral("firstCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: #F5F5F7; border-radius: 12px; }").arg(card->objectName()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 14, 20, 14);
    const bool payment = second ? type != 1 : type == 1;
    column->addWidget(walletLabel(text(payment ? "payment_account_information" : "receiving_account_information"), 15,
                                  700, QColor(kCardText), card));
    const auto line = [&](const QString& label, QWidget* value) {
        auto* row = new QHBoxLayout;
        row->addWidget(walletLabel(label, 13, 400, QColor(kFaded), card));
        row->addStretch(1);
        row->addWidget(value);
        column->addLayout(row);
    };
    const bool senderName = second ? type == 2 : type == 1;
    line(text("user_name"), named(walletLabel(order.textOf(senderName ? "send_money_real_name" : "receive_money_real_name"),
                                              13, 500, QColor(kCardText), card),
                                  "accountName"));
    line(text("type"), walletLabel(text(type == 1 ? "recharge" : "withdraw"), 13, 500, QColor(kCardText), card));
    const qint64 payType = order.integer(type == 1 ? "send_money_pay_type" : "receive_money_pay_type");
    const QString icon = payType == 1 ? QStringLiteral("lc_mp3")
                                      : payType == 2 ? QStringLiteral("lc_mp1")
                                                     : payType == 4 ? QStringLiteral("lc_mp4") : QStringLiteral("lc_mp2");
    const bool senderSide = second ? type == 2 : type == 1;
    const QString number = order.textOf(senderSide ? "send_money_pay_number" : "receive_money_pay_number");
    const QString image = order.textOf(senderSide ? "send_money_image_url" : "receive_money_image_url");
    const qint64 shownType = order.integer(second ? "receive_money_pay_type" : "send_money_pay_type");
    QPointer<TransactionDetailController> controller = m_controller;
    auto* payment_ = new QWidget;
    auto* paymentLine = new QHBoxLayout(payment_);
    paymentLine->setContentsMargins(0, 0, 0, 0);
    if (second) {
        paymentLine->addWidget(walletLabel(text(payType == 1 ? "(Click to display the payment account)"
                                                             : "(click to display receive money qr code)"),
                                           12, 400, QColor(kFaded), payment_));
    }
    auto* iconButton = new QPushButton;
    iconButton->setObjectName(QStringLiteral("payTypeIcon"));
    iconButton->setProperty("asset", icon);
    iconButton->setFlat(true);
    iconButton->setCursor(Qt::PointingHandCursor);
    iconButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    iconButton->setIcon(QIcon(uiAssetPixmap(icon, QSize(17, 17))));
    iconButton->setIconSize(QSize(17, 17));
    iconButton->setFixedSize(28, 24);
    QObject::connect(iconButton, &QPushButton::clicked, iconButton, [controller, number, image, shownType] {
        if (controller) {
            controller->getPaymentInfo(number, image, shownType);
        }
    });
    paymentLine->addWidget(iconButton);
    line(text("payment_type"), payment_);
    const qint64 tested = order.integer(second ? "receive_money_pay_type" : "send_money_pay_type");
    if (tested == 1) {
        const bool senderBank = second ? type == 2 : type == 1;
        line(text("bank_branch"), walletLabel(order.textOf(senderBank ? "send_money_bank_address" : "receive_money_bank_address"),
                                              13, 500, QColor(kCardText), card));
    }
    return card;
}

QWidget* TransactionDetailsView::footer()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("orderFooter"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    TransactionDetailController& c = *m_controller;
    if (!TransactionDetailController::footerShown(c.transactionData.value())) {
        return box;
    }
    if (OrderFacts(c.transactionData.value()).integer("channel_type") == 3) {
        column->addWidget(new DisplayPicturesWidget(c, box));
    }
    m_footerInfo = new QWidget(box);
    m_footerInfo->setObjectName(QStringLiteral("footerInfo"));
    new QVBoxLayout(m_footerInfo);
    column->addWidget(m_footerInfo);
    return box;
}

void TransactionDetailsView::rebuildFooterInfo()
{
    if (!m_footerInfo) {
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(m_footerInfo->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    TransactionDetailController& c = *m_controller;
    QPointer<TransactionDetailController> controller = m_controller;
    const QList<OrderAction> actions = c.footerActions();
    if (actions.contains(OrderAction::receipt)) {
        column->addWidget(actionButton(text("withdrawal_completed_button"), [controller] {
            if (controller) {
                framework::startTask(controller->confirmReceiveAmount());
            }
        }, QStringLiteral("receiptButton")));
        const QString reminder = framework::translateParams(
            QStringLiteral("withdrawal_completed_reminder"),
            {{QStringLiteral("time"), TransactionDetailController::formatSecondsToMMSS(c.expireCountdown.value())}});
        column->addWidget(named(walletLabel(reminder, 12, 400, QColor(kFaded), m_footerInfo), "receiptReminder"));
    } else if (OrderFacts(c.transactionData.value()).integer("channel_type") == 3) {
        column->addWidget(named(walletLabel(text("text_offline"), 12, 400, QColor(kFaded), m_footerInfo), "greyNote"));
        column->addWidget(named(walletLabel(text("contact_customer"), 12, 400, QColor(kFaded), m_footerInfo), "greyNote"));
    }
    if (actions.contains(OrderAction::confirmPayment)) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(actionButton(text("close_page"), [controller] {
            if (controller) {
                controller->closePage();
            }
        }, QStringLiteral("closePage"), true));
        row->addWidget(actionButton(text("confirm_payment"), [controller] {
            if (controller) {
                controller->confirmTransaction(3);
            }
        }, QStringLiteral("confirmPayment")));
        column->addLayout(row);
    }
}

QWidget* TransactionDetailsView::actionArea()
{
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("actionArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    TransactionDetailController& c = *m_controller;
    QPointer<TransactionDetailController> controller = m_controller;
    const QList<OrderAction> actions = c.actionArea();
    const auto confirm = [controller](int type) {
        return [controller, type] {
            if (controller) {
                controller->confirmTransaction(type);
            }
        };
    };
    auto* buttons = new QHBoxLayout;
    const bool normal = OrderFacts(c.transactionData.value()).integer("channel_type") != 3;
    if (!normal || !actions.contains(OrderAction::agree)) {
        buttons->addStretch(1);
    }
    for (OrderAction action : actions) {
        switch (action) {
        case OrderAction::proof:
            column->addWidget(new UploadPictureWidget(c, area));
            break;
        case OrderAction::match: {
            auto* textLabel = named(walletLabel(QString(), 14, 700, QColor(kCardText), area), "matchCountdownText");
            column->addWidget(textLabel);
            c.matchCountdown.refresh();
            column->addWidget(actionButton(text("withdraw"), [controller] {
                if (controller) {
                    framework::startTask(controller->confirmMatching());
                }
            }, QStringLiteral("matchButton")));
            break;
        }
        case OrderAction::reload:
            buttons->addWidget(actionButton(text("refresh"), [controller] {
                if (controller) {
                    framework::startTask(controller->getTransactionDetails(controller->transactionId));
                }
            }, QStringLiteral("refreshButton"), false, 0xFF07C160));
            buttons->addWidget(actionButton(text("close_page"), [controller] {
            if (controller) {
                controller->closePage();
            }
        }, QStringLiteral("closePage"), true));
            break;
        case OrderAction::closePage:
            buttons->addWidget(actionButton(text("close_page"), [controller] {
            if (controller) {
                controller->closePage();
            }
        }, QStringLiteral("closePage"), true));
            break;
        case OrderAction::paid:
            buttons->addWidget(actionButton(text("paid"), confirm(1), QStringLiteral("paidButton")));
            break;
        case OrderAction::reject:
            buttons->addWidget(actionButton(text("reject"), confirm(2), QStringLiteral("rejectButton")));
            break;
        case OrderAction::agree:
            buttons->addWidget(actionButton(text("agree"), confirm(3), QStringLiteral("agreeButton")));
            break;
        case OrderAction::refuse: {
            auto* refuse = actionButton(text("refuse"), confirm(2), QStringLiteral("refuseButton"), true);
            refuse->setFixedSize(100, 50);
            buttons->addWidget(refuse);
            break;
        }
        case OrderAction::received:
            buttons->addWidget(actionButton(text("received"), confirm(3), QStringLiteral("receivedButton")));
            break;
        case OrderAction::service: {
            auto* service = actionButton(text("contact_customer_one"),
                                         [] { UserNotices::toastTextCenter(QStringLiteral("暂未开通")); },
                                         QStringLiteral("serviceButton"), true);
            service->setFixedWidth(150);
            buttons->addWidget(service);
            break;
        }
        case OrderAction::confirmPayment:
        case OrderAction::receipt:
            break;
        }
    }
    if (normal && actions.contains(OrderAction::agree)) {
        buttons->insertStretch(0, 1);
        buttons->addStretch(1);
    }
    column->addLayout(buttons);
    return area;
}

} // namespace app
