#include "app/wallet/bank_cards.h"
#include "app/wallet/wallet_route_bindings.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/commen_text_filed.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_card_views.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kBankCardsBlue = 0xFF376BF5;
constexpr QRgb kBankCardsText = 0xFF181E23;
constexpr QRgb kBankCardsGrey = 0xFF8E8E93;
constexpr int kBankCardsFormWidth = 500;
// The bank-card form's back leads here when no return pane was set.
constexpr int kBankCardsDefaultPane = 1;

// An edit icon: a pencil drawn in one colour.
class BankCardsEditIcon final : public QWidget {
public:
    explicit BankCardsEditIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(kBankCardsBlue), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(4, 14), QPointF(13, 5));
        painter.drawLine(QPointF(11.5, 3.5), QPointF(14.5, 6.5));
        painter.drawLine(QPointF(3, 15), QPointF(6, 15));
    }
};

// A wallet icon: a rounded case with its clasp.
class BankCardsWalletIcon final : public QWidget {
public:
    explicit BankCardsWalletIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(kBankCardsBlue), 1.6));
        painter.drawRoundedRect(QRectF(2.5, 4.5, 13, 10), 2, 2);
        painter.drawRect(QRectF(10.5, 8, 5, 3));
    }
};

QHBoxLayout* bankCardsHeading(const QString& title, QWidget* icon)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(walletLabel(title, 15, 600, QColor(kBankCardsText), nullptr));
    if (icon) {
        row->addWidget(icon);
    }
    row->addStretch(1);
    return row;
}

} // namespace

// ---- The record ----

BankCard BankCard::fromJson(const records::Json& map)
{
    records::requireMap(map, "BankCard");
    // Checked for their kind only.
    (void)records::textAt(map, "real_name");
    (void)records::textAt(map, "bank_address");
    (void)records::idAt(map, "id");
    (void)records::textAt(map, "bank_number");
    (void)records::intAt(map, "status");
    BankCard card;
    card.bankName = records::textAt(map, "bank_name").value_or(QString());
    card.bankCode = records::textAt(map, "bank_code").value_or(QString());
    return card;
}

// ---- The controller ----

void BankCardsController::onInit()
{
    BaseController::onInit();
    framework::startTask(fetchBankCards(), QStringLiteral("bank list"));
}

QCoro::Task<> BankCardsController::fetchBankCards()
{
    auto request = repository().fetchBankCards(preferredUserId());
    auto call = callDataService<ApiResponse>(std::move(request), [this](const ApiResponse& reply) {
        QList<BankCard> read;
        try {
            if (const records::Json* list = reply.data.is_object() ? records::listAt(reply.data, "list") : nullptr) {
                for (const records::Json& entry : *list) {
                    read.append(BankCard::fromJson(entry));
                }
            }
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("bank list: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        bankCards.assign(std::move(read));
    });
    co_await std::move(call);
}

// ---- A row ----

CardListItem::CardListItem(const BankCard& card, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CardListItem"));
    setMinimumHeight(64);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(4);
    column->addWidget(walletLabel(text("card_details"), 12, 400, QColor(kBankCardsGrey), this));
    m_name = walletLabel(card.bankName, 15, 600, QColor(kBankCardsText), this);
    m_name->setObjectName(QStringLiteral("cardListItemName"));
    column->addWidget(m_name);
}

QString CardListItem::bankName() const { return m_name->text(); }

// ---- The page ----

BankCardsView::BankCardsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BankCardsView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BankCardsView { background: #F5F5F7; }"));
    m_controller = &framework::Registry::instance().findOrPut<BankCardsController>(
        [] { return std::make_unique<BankCardsController>(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    AppBarOptions bar;
    bar.color = QColor(kBankCardsBlue);
    bar.height = AppBar::kDefaultToolbarHeight;
    bar.titleColor = Qt::white;
    column->addWidget(new AppBar(text("list_of_cards"), std::move(bar), this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(20);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("bankCardsPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#bankCardsPanel { background: white; border-radius: 12px; }"));
    m_rows = new QVBoxLayout(panel);
    m_rows->setContentsMargins(0, 8, 0, 8);
    m_rows->setSpacing(0);
    m_empty = walletLabel(text("no_cards"), 14, 400, QColor(kBankCardsGrey), panel, Qt::AlignCenter);
    m_empty->setObjectName(QStringLiteral("bankCardsEmpty"));
    m_empty->setMinimumHeight(80);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* holder = new QWidget;
    holder->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(panel);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    body->addWidget(scroll, 1);

    QLabel* label = walletLabel(text("add_cards"), 16, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_add = new ThrottleButton([] { openAddCard(); }, label, this);
    m_add->setObjectName(QStringLiteral("bankCardsAdd"));
    m_add->setFixedHeight(57);
    m_add->setAttribute(Qt::WA_StyledBackground);
    m_add->setStyleSheet(QStringLiteral("#bankCardsAdd { background: #376BF5; border-radius: 10px; }"));
    body->addWidget(m_add);
    column->addLayout(body, 1);

    rebuild();
    m_controller->bankCards.listen(this, [this](const QList<BankCard>&) { rebuild(); });
}

QList<CardListItem*> BankCardsView::rows() const
{
    return findChildren<CardListItem*>();
}

void BankCardsView::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_empty) {
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
    const QList<BankCard>& cards = m_controller->bankCards.value();
    m_empty->setVisible(cards.isEmpty());
    if (cards.isEmpty()) {
        m_rows->addWidget(m_empty);
        return;
    }
    for (qsizetype index = 0; index < cards.size(); ++index) {
        if (index > 0) {
            auto* line = new QFrame;
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #EDEDF0; margin: 0 16px;"));
            m_rows->addWidget(line);
        }
        m_rows->addWidget(new CardListItem(cards.at(index)));
    }
}

void BankCardsView::openAddCard()
{
    if (auto* navigator = framework::Navigator::instance()) {
        framework::RoutePage page;
        page.name = QStringLiteral("AddCardView");
        page.transition = framework::Transition::Slide;
        page.page = []() -> QWidget* { return new AddCardView(true); };
        navigator->openPage(std::move(page));
    }
}

// ---- The bank-card form ----

AddCardView::AddCardView(bool ownPage, QWidget* parent)
    : QWidget(parent)
    , m_controller(&paymentManagementController())
    , m_ownPage(ownPage)
{
    setObjectName(QStringLiteral("AddCardView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AddCardView { background: white; }"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(this);
    form->setFixedWidth(kBankCardsFormWidth);
    outer->addStretch(1);
    outer->addWidget(form);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);

    QPointer<PaymentManagementController> owner(m_controller);
    const bool ownsPage = m_ownPage;
    auto* bar = new WalletAppbarPc(text("payment_management"), nullptr, [owner, ownsPage] {
        const int back = owner && owner->returnPane.value() != 0 ? owner->returnPane.value() : kBankCardsDefaultPane;
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(back);
        }
        if (ownsPage) {
            if (auto* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        }
    });
    bar->centreTitle();
    m_back = bar->backButton();
    column->addWidget(bar);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(20, 0, 20, 0);
    fields->setSpacing(12);
    fields->addLayout(bankCardsHeading(text("card_details"), new BankCardsEditIcon));
    const auto field = [this, owner](const char* label, framework::Rx<QString>& value,
                                     void (PaymentManagementController::*compare)(const QString&), const QString& hint) {
        CommenTextFiledOptions options;
        options.labelText = label ? text(label) : QString();
        options.hintText = hint;
        // The form's own margins hold the fields.
        options.sideMargin = 0;
        options.onChanged = [owner, &value, compare, this](const QString& typed) {
            if (!owner) {
                return;
            }
            value.setValue(typed);
            if (owner->editsStoredMethod()) {
                (owner.data()->*compare)(typed);
            }
            restyle();
        };
        auto* made = new CommenTextFiled(std::move(options));
        made->field()->setText(value.value());
        return made;
    };
    m_name = field("cardholders_name", m_controller->nameInput, &PaymentManagementController::validateEditName, QString());
    m_bankName = field("bank_name", m_controller->bankNameInput, &PaymentManagementController::validateEditBankName,
                       QString());
    m_bankBranch = field("bank_branch", m_controller->bankBranchInput,
                         &PaymentManagementController::validateEditBankBranch, QString());
    fields->addWidget(m_name);
    fields->addWidget(m_bankName);
    fields->addWidget(m_bankBranch);
    fields->addLayout(bankCardsHeading(text("card_number"), new BankCardsWalletIcon));
    // The heading above names it.
    m_number = field(nullptr, m_controller->numberInput, &PaymentManagementController::validateEditNumber,
                     QStringLiteral("**** **** **** ****"));
    fields->addWidget(m_number);
    column->addLayout(fields);

    QLabel* label = walletLabel(text("add_card"), 16, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_add = new ThrottleButton([owner] {
        if (owner) {
            owner->addPaymentMethod(1);
        }
    }, label, this);
    m_add->setObjectName(QStringLiteral("addCardSave"));
    m_add->setFixedHeight(50);
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(20, 12, 20, 0);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    auto* noteRow = new QHBoxLayout;
    noteRow->setContentsMargins(20, 0, 20, 0);
    noteRow->addWidget(cardFormNote(this));
    column->addLayout(noteRow);
    column->addStretch(1);
    restyle();
}

void AddCardView::restyle()
{
    m_active = !m_controller || !m_controller->editsStoredMethod() || !m_controller->allUnchanged();
    m_add->setAttribute(Qt::WA_StyledBackground);
    m_add->setStyleSheet(QStringLiteral("#addCardSave { background: %1; border-radius: 10px; }")
                             .arg(m_active ? QStringLiteral("#376BF5") : QStringLiteral("#B7C8F7")));
}

namespace {
const bool kBankCardsPageRegistered = PageSources::registerPage(
    QStringLiteral("/bank_cards"), {[]() -> QWidget* { return new BankCardsView; }, walletRouteBinding(QStringLiteral("/bank_cards"))});
} // namespace

} // namespace app
