#include "app/wallet/payment_management_view.h"

#include "app/core/translation_service.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/route_pane.h"
#include "app/ui_kit/swipe_reveal_row.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_pane_parts.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kManagementText = 0xFF181E23;
constexpr QRgb kManagementBlue = 0xFF376BF5;
constexpr int kManagementSide = 20;
constexpr int kManagementRowGap = 5;
// The desktop wallet's panes that the page writes: the home, the saved-method list, the bank-card form.
constexpr int kManagementHomePane = 0;
constexpr int kManagementCardPane = 2;
constexpr char kManagementRoute[] = "/payment_management";

PcWalletController* managementDesktop() { return framework::Registry::instance().tryFind<PcWalletController>(); }

void setDesktopPane(int pane)
{
    if (PcWalletController* desktop = managementDesktop()) {
        desktop->paneIndex.setValue(pane);
    }
}

QWidget* managementIcon(const QString& asset, int side, QWidget* parent)
{
    QLabel* icon = IconUtils::assetsIcon(asset, std::nullopt, side, side, parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

ThrottleButton* managementButton(const QString& label, const char* name, std::function<void()> onTap, QWidget* parent)
{
    auto* button = new ThrottleButton(std::move(onTap), walletLabel(label, 16, 600, Qt::white, nullptr, Qt::AlignCenter),
                                      parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedHeight(50);
    button->setCursor(Qt::PointingHandCursor);
    button->setAttribute(Qt::WA_StyledBackground);
    button->setStyleSheet(QStringLiteral("#%1 { background: #376BF5; border-radius: 10px; }").arg(QString::fromLatin1(name)));
    return button;
}

// The light back arrow of the page's title bar.
ThrottleButton* managementBack(std::function<void()> onTap, QWidget* parent)
{
    auto* back = new ThrottleButton(std::move(onTap), managementIcon(QStringLiteral("arrow_left_light"), 25, nullptr),
                                    parent);
    back->setObjectName(QStringLiteral("paymentManagementBack"));
    back->setFixedSize(30, 30);
    back->setCursor(Qt::PointingHandCursor);
    return back;
}

} // namespace

// ---- The page ----

PaymentManagementView::PaymentManagementView(QWidget* parent)
    : QWidget(parent)
    , m_controller(&paymentManagementController())
{
    m_routePane = new RoutePane(this);
    QVBoxLayout* column = wallet::whitePageColumn(this, QStringLiteral("PaymentManagementView"), kWidth, QMargins(), 0);
    QWidget* page = column->parentWidget();

    QPointer<PaymentManagementView> self(this);
    m_back = managementBack([self] {
        if (self) {
            self->leave();
        }
    }, nullptr);
    column->addWidget(new wallet::WalletAppbarPc(
        {.title = text("payment_management"), .leading = m_back, .centerTitle = true}, page));

    m_scroll = new QScrollArea(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("paymentManagementBody"));
    body->setStyleSheet(QStringLiteral("#paymentManagementBody { background: white; }"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(kManagementSide, 4, kManagementSide, 24);
    bodyColumn->setSpacing(14);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(managementIcon(QStringLiteral("ic_coin"), 20, body));
    heading->addWidget(walletLabel(text("payment_method"), 15, 600, QColor(kManagementText), body));
    heading->addStretch(1);
    bodyColumn->addLayout(heading);

    m_typeRow = new QWidget(body);
    m_typeRow->setObjectName(QStringLiteral("paymentTypeRow"));
    m_typeRow->setFixedHeight(qRound(adaptHeight(kTypeRowHeight)));
    m_types = new QHBoxLayout(m_typeRow);
    m_types->setContentsMargins(0, 0, 0, 0);
    m_types->setSpacing(12);
    bodyColumn->addWidget(m_typeRow);

    m_methodList = new QWidget(body);
    m_methodList->setObjectName(QStringLiteral("paymentMethodList"));
    m_methods = new QVBoxLayout(m_methodList);
    m_methods->setContentsMargins(0, 0, 0, 0);
    m_methods->setSpacing(kManagementRowGap);
    m_methodList->installEventFilter(this);
    bodyColumn->addWidget(m_methodList);

    m_add = managementButton(text("add"), "paymentManagementAdd", [self] {
        if (!self || !self->m_controller) {
            return;
        }
        PaymentManagementController& controller = *self->m_controller;
        const int type = controller.selectedType.value();
        // A new method: whatever was loaded for editing before is dropped.
        controller.prepareNewMethod(controller.returnPane.value());
        controller.clearControllers();
        if (type == 1) {
            setDesktopPane(kManagementCardPane);
        } else if (PcWalletController* desktop = managementDesktop()) {
            desktop->clearControllers();
        }
        openMethodForm(type);
    }, body);
    bodyColumn->addWidget(m_add);
    bodyColumn->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeReveals(); });

    m_controller->pageOpened();
    rebuildTypes();
    rebuildMethods();
    m_controller->paymentTypes.listen(this, [this](const DataPayment&) { rebuildTypes(); });
    m_controller->selectionCounter.listen(this, [this](int) { rebuildTypes(); });
    m_controller->selectedType.listen(this, [this](int) { rebuildTypes(); });
    m_controller->paymentMethods.listen(this, [this](const PaymentData&) { rebuildMethods(); });
}

void PaymentManagementView::leave()
{
    QPointer<PaymentManagementController> controller(m_controller);
    m_routePane->leave([controller] {
        const int back = controller ? controller->returnPane.value() : 0;
        setDesktopPane(back != 0 ? back : kManagementHomePane);
    });
}

void PaymentManagementView::rebuildTypes()
{
    while (QLayoutItem* item = m_types->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const int selected = m_controller->selectedType.value();
    for (const ListElementPayment& type : m_controller->paymentTypes.value().list.value_or(std::vector<ListElementPayment>())) {
        const int code = int(type.paymentType.value_or(0));
        QPointer<PaymentManagementController> owner(m_controller);
        auto* item = new PaymentMethodItem(PaymentSheetAmounts::paymentTypeAsset(QVariant::fromValue(code)),
                                           code == selected, [owner, code] {
                                               if (owner) {
                                                   owner->selectType(code);
                                               }
                                           });
        item->setProperty("paymentType", code);
        m_types->addWidget(item, 0, Qt::AlignVCenter);
    }
    m_types->addStretch(1);
}

void PaymentManagementView::rebuildMethods()
{
    m_methodRows.clear();
    while (QLayoutItem* item = m_methods->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const int rowWidth = kWidth - 2 * kManagementSide;
    const int deleteWidth = qRound(rowWidth * kDeleteShare);
    for (const PaymentListElement& method :
         m_controller->paymentMethods.value().list.value_or(std::vector<PaymentListElement>())) {
        auto* row = new SwipeRevealRow(deleteWidth, m_methodList);
        row->setObjectName(QStringLiteral("paymentMethodRow"));
        row->setFixedHeight(kMethodRowHeight);
        QPointer<PaymentManagementController> owner(m_controller);

        auto* content = new TapArea([owner, method] {
            if (!owner) {
                return;
            }
            owner->fillParams(method);
            if (owner->selectedType.value() == 1) {
                setDesktopPane(kManagementCardPane);
            }
            openMethodForm(owner->selectedType.value());
        });
        content->setObjectName(QStringLiteral("paymentMethodContent"));
        content->setCursor(Qt::PointingHandCursor);
        content->setAttribute(Qt::WA_StyledBackground);
        content->setStyleSheet(QStringLiteral("#paymentMethodContent { background: #F7F7FC; border-radius: 10px; }"));
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(16, 10, 14, 10);
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        QLabel* name = walletLabel(method.realName.value_or(QString()), 17, 700, QColor(kManagementText), content);
        name->setObjectName(QStringLiteral("paymentMethodName"));
        QColor faint(kManagementText);
        faint.setAlphaF(0.4);
        QLabel* number = walletLabel(method.payNumber.value_or(QString()), 14, 400, faint, content);
        number->setObjectName(QStringLiteral("paymentMethodNumber"));
        words->addWidget(name);
        words->addWidget(number);
        line->addLayout(words, 1);
        line->addWidget(managementIcon(QStringLiteral("ic_right_arrow"), 18, content));
        row->setContent(content);
        content->installEventFilter(this);

        const std::optional<qint64> id = method.id;
        QPointer<SwipeRevealRow> rowGuard(row);
        // The button's face: the icon over its word; the button keeps its own layout for it.
        auto* face = new QWidget;
        auto* paneColumn = new QVBoxLayout(face);
        paneColumn->setSpacing(2);
        paneColumn->addStretch(1);
        auto* icon = new QLabel(face);
        icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_delete"), QSize(18, 18), QColor(Qt::white)));
        paneColumn->addWidget(icon, 0, Qt::AlignHCenter);
        paneColumn->addWidget(walletLabel(text("delete"), 13, 600, Qt::white, face, Qt::AlignCenter));
        paneColumn->addStretch(1);
        auto* remove = new ThrottleButton(
            [owner, id, rowGuard] {
                if (rowGuard) {
                    rowGuard->close();
                }
                if (owner && id) {
                    framework::startTask(owner->deleteCard(*id), QStringLiteral("delete payment method"));
                }
            },
            face);
        remove->setObjectName(QStringLiteral("paymentMethodDelete"));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAttribute(Qt::WA_StyledBackground);
        remove->setStyleSheet(
            QStringLiteral("#paymentMethodDelete { background: #FA5151; border-radius: 10px; }"));
        row->setActionPane(remove);

        connect(row, &SwipeRevealRow::actionsOpenChanged, this, [this, row](bool open) {
            if (open) {
                closeReveals(row);
            }
        });
        m_methods->addWidget(row);
        m_methodRows.append(row);
    }
}

void PaymentManagementView::closeReveals(const SwipeRevealRow* except)
{
    for (SwipeRevealRow* row : std::as_const(m_methodRows)) {
        if (row != except && row->actionsOpen()) {
            row->close();
        }
    }
}

bool PaymentManagementView::eventFilter(QObject* watched, QEvent* event)
{
    // A press in the list beside the open row, on the list or on another row, shuts it.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_methodList) {
            closeReveals();
        } else {
            for (SwipeRevealRow* row : std::as_const(m_methodRows)) {
                if (row->content() == watched) {
                    closeReveals(row);
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentManagementView::openMethodForm(int paymentType)
{
    if (paymentType == 1) {
        openMethodFormPage(QStringLiteral("AddCardView"), [] { return new AddCardView(true); });
    } else {
        openMethodFormPage(QStringLiteral("PaymentAccountFormView"), [] { return new PaymentAccountFormView(true); });
    }
}

// ---- The account form ----

PaymentAccountFormView::PaymentAccountFormView(bool ownPage, QWidget* parent)
    : QWidget(parent)
    , m_controller(&paymentManagementController())
    , m_ownPage(ownPage)
{
    QVBoxLayout* column = methodFormColumn(this, QStringLiteral("PaymentAccountFormView"));
    QWidget* form = column->parentWidget();

    QPointer<PaymentManagementController> owner(m_controller);
    auto* bar = new wallet::WalletAppbarPc({.title = text("payment_management"), .centerTitle = true,
                                            .onBack = [owner, ownPage] { leaveMethodForm(owner, ownPage); }});
    m_back = bar->backButton();
    column->addWidget(bar);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(kManagementSide, 0, kManagementSide, 0);
    fields->setSpacing(12);
    m_name = paymentFormField(m_controller, text("account_name"), m_controller->accountNameInput,
                              &PaymentManagementController::validateEditName);
    showNameError(m_name, m_controller);
    m_number = paymentFormField(m_controller, text("account_number"), m_controller->numberInput,
                                &PaymentManagementController::validateEditNumber);
    fields->addWidget(m_name);
    fields->addWidget(m_number);

    if (m_controller->selectedType.value() == PaymentManagementController::kPictureType) {
        m_pictureArea = new QWidget(form);
        m_pictureArea->setObjectName(QStringLiteral("paymentCodeArea"));
        m_pictureColumn = new QVBoxLayout(m_pictureArea);
        m_pictureColumn->setContentsMargins(0, 0, 0, 0);
        m_pictureColumn->setSpacing(8);
        fields->addWidget(m_pictureArea);
        refreshPicture();
        m_controller->imageUrl.listen(m_pictureArea, [this](const QString&) { refreshPicture(); });
    }
    column->addLayout(fields);

    QPointer<PaymentAccountFormView> self(this);
    m_save = managementButton(text("add"), "paymentAccountSave", [owner] {
        if (owner) {
            framework::startTask(owner->addPaymentMethod(owner->selectedType.value(), owner->formId()),
                                 QStringLiteral("add payment method"));
        }
    }, form);
    auto* saveRow = new QHBoxLayout;
    saveRow->setContentsMargins(kManagementSide, 12, kManagementSide, 0);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);
    column->addStretch(1);
    if (m_ownPage) {
        connect(m_controller, &PaymentManagementController::methodStored, this, [] {
            if (auto* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        });
    }
}

void PaymentAccountFormView::refreshPicture()
{
    while (QLayoutItem* item = m_pictureColumn->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_upload = nullptr;
    m_cancelPicture = nullptr;
    m_thumbnail = nullptr;
    m_pictureColumn->addWidget(walletLabel(text("payment_code"), 14, 700, QColor(kManagementText), m_pictureArea));
    QPointer<PaymentManagementController> owner(m_controller);
    const QString address = m_controller->imageUrl.value();
    if (address.isEmpty()) {
        QPointer<PaymentAccountFormView> self(this);
        auto* plus = walletLabel(QStringLiteral("+"), 34, 300, QColor(kManagementBlue), nullptr, Qt::AlignCenter);
        m_upload = new ThrottleButton([owner, self] {
            if (owner) {
                framework::startTask(owner->pickPaymentCode(self ? self->window() : nullptr),
                                     QStringLiteral("payment code picture"));
            }
        }, plus, m_pictureArea);
        m_upload->setObjectName(QStringLiteral("paymentCodeUpload"));
        m_upload->setFixedSize(120, 120);
        m_upload->setCursor(Qt::PointingHandCursor);
        m_upload->setAttribute(Qt::WA_StyledBackground);
        m_upload->setStyleSheet(QStringLiteral("#paymentCodeUpload { background: #F7F7FC; border: 1px dashed #B7C8F7; border-radius: 10px; }"));
        m_pictureColumn->addWidget(m_upload, 0, Qt::AlignLeft);
        return;
    }
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    ImageLoadOptions options;
    options.width = 120;
    options.height = 120;
    options.radius = 8;
    m_thumbnail = new ImageLoad(address, options, m_pictureArea);
    m_thumbnail->setObjectName(QStringLiteral("paymentCodeThumbnail"));
    line->addWidget(m_thumbnail, 0, Qt::AlignTop);
    m_cancelPicture = new ThrottleButton([owner] {
        if (owner) {
            owner->imageUrl.setValue(QString());
        }
    }, walletLabel(text("cancel"), 13, 600, QColor(kManagementBlue), nullptr, Qt::AlignCenter), m_pictureArea);
    m_cancelPicture->setObjectName(QStringLiteral("paymentCodeCancel"));
    m_cancelPicture->setFixedSize(72, 30);
    m_cancelPicture->setCursor(Qt::PointingHandCursor);
    m_cancelPicture->setAttribute(Qt::WA_StyledBackground);
    m_cancelPicture->setStyleSheet(QStringLiteral("#paymentCodeCancel { background: #EDF2FE; border-radius: 15px; }"));
    line->addWidget(m_cancelPicture, 0, Qt::AlignTop);
    line->addStretch(1);
    m_pictureColumn->addLayout(line);
}

namespace {
const bool kPaymentManagementPageRegistered = PageSources::registerPage(
    QString::fromLatin1(kManagementRoute),
    {[]() -> QWidget* { return new PaymentManagementView; }, walletRouteBinding(QString::fromLatin1(kManagementRoute))});
} // namespace

} // namespace app
