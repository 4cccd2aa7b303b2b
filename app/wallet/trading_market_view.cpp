/*
 * Builds the trading market page, its offer rows and the filter sheet on top of one
 * TransactionController. The page finds or registers that controller and rebuilds its rows from
 * the controller's market list and payment channels. The filter sheet writes its choices straight
 * into the same controller, and submitting asks it for a new list, which comes back to the page
 * through the followed values. Callbacks hold the controller through a QPointer and check it,
 * because a tap or a task may run after it is gone. Wheel events at the top of the page start a
 * refresh, which needs the content kept taller than the view.
 */
#include "app/wallet/trading_market_view.h"

#include "app/core/app_theme.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/transaction_controller.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

// QColor built from a QRgb ignores the alpha byte, so a translucent shade has to be set with
// setAlphaF, as the offer row does for its faded label.
const QColor kMarketText(0xFF312B3E);
const QColor kMarketGrey(0xFF8A8A8A);
const QColor kMarketRowFill(0xFFFFFFFF);
const QColor kMarketBorder(0xFFD9DAE0);
// The width is also the state: MarketChoiceBox paints itself as chosen when its border is at least
// this wide, so the plain width must stay below it.
constexpr qreal kMarketChosenBorder = 2.0;
constexpr qreal kMarketPlainBorder = 0.6;
// The property name links MarketChoiceBox with MarketFilterWidget::borderOf, which reads the width
// from outside without knowing the class.
constexpr char kMarketBorderProperty[] = "borderWidth";

QFont marketFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* marketIcon(const QString& asset, int side, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setFixedSize(side, side);
    icon->setPixmap(uiAssetPixmap(asset, QSize(side, side)));
    return icon;
}

// A price field of the filter sheet: whole or decimal digits only, no sign, centred, without border.
QLineEdit* marketPriceField(const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    field->setFont(marketFont(14, true));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The whole text must match, so "12", "12.", ".5" and the empty text pass while "1.2.3" and
    // "-4" are refused. Whoever reads the filter must therefore cope with an empty text or a lone
    // dot. The field owns the validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), field));
    field->setMinimumHeight(38);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: #F5F6FA; border-radius: 10px; color: #312B3E; }"));
    return field;
}

// A choice box of the filter sheet: its border is 2 wide in the focus colour when chosen, else 0.6.
class MarketChoiceBox final : public TapArea {
public:
    MarketChoiceBox(const QString& label, std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent)
        , m_label(label)
    {
        setFixedHeight(38);
        setCursor(Qt::PointingHandCursor);
        setChosen(false);
    }
    void setChosen(bool chosen)
    {
        // Changing a dynamic property does not repaint the widget, hence the update() that
        // follows.
        setProperty(kMarketBorderProperty, chosen ? kMarketChosenBorder : kMarketPlainBorder);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal border = property(kMarketBorderProperty).toReal();
        const bool chosen = border >= kMarketChosenBorder;
        painter.setPen(QPen(chosen ? preferredTheme().focusColor : kMarketBorder, border));
        painter.setBrush(Qt::white);
        // The pen is centred on the outline, so the rectangle moves in by half the border. A
        // border of 2 moves it in by 1, and the stroke stays within the widget instead of being
        // cut at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 10, 10);
        painter.setPen(chosen ? preferredTheme().focusColor : kMarketText);
        painter.setFont(marketFont(14, chosen));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
};

} // namespace

// ---- TradingMarketWidget ----

TradingMarketWidget::TradingMarketWidget(const ListElementMarketTrading& offer, bool channelsLoaded,
                                         std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("TradingMarketWidget"));
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    ImageLoadOptions avatar;
    avatar.radius = 10;
    avatar.width = 44;
    avatar.height = 44;
    row->addWidget(new ImageLoad(offer.receiveMoneyUserAvatar.value_or(QString()), avatar, this), 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    auto* nickname = makePlainLabel(QString(), marketFont(14, true), kMarketText, Qt::AlignLeft | Qt::AlignVCenter, this);
    nickname->setObjectName(QStringLiteral("offerNickname"));
    // With the Ignored policy the label's own width does not push the row wider. The name is
    // elided once, at 200, and does not follow later resizing; the tooltip carries the full name.
    nickname->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString shownName = offer.receiveMoneyUserNikename.value_or(QString());
    nickname->setText(QFontMetrics(nickname->font()).elidedText(shownName, Qt::ElideRight, 200));
    nickname->setToolTip(shownName);
    middle->addWidget(nickname);
    // Until the channels are loaded the row shows the complete set of kind icons. Afterwards it
    // shows the offer's own kinds in their given order, skipping a kind that has no asset.
    if (!channelsLoaded) {
        m_kindAssets = allKindAssets();
    } else {
        for (const QString& kind : offer.receiveMoneyPayTypeArray) {
            const QString asset = marketKindAsset(kind);
            if (!asset.isEmpty()) {
                m_kindAssets.append(asset);
            }
        }
    }
    auto* kinds = new QWidget(this);
    kinds->setObjectName(QStringLiteral("offerKinds"));
    // The fixed strip has room for six icons: 6 x 20 plus 5 gaps of 4 make 140 of the 150. A
    // seventh would need 164.
    kinds->setFixedSize(150, 20);
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    kindRow->setSpacing(4);
    for (const QString& asset : m_kindAssets) {
        kindRow->addWidget(marketIcon(asset, 20, kinds));
    }
    kindRow->addStretch(1);
    middle->addWidget(kinds);
    row->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    // An order without an amount shows none rather than a made-up 0.
    const QString amount = offer.originalAmount ? formatNumber(*offer.originalAmount) : QString();
    auto* shownAmount = makePlainLabel(amount, marketFont(16, true), kMarketText, Qt::AlignRight | Qt::AlignVCenter, this);
    shownAmount->setObjectName(QStringLiteral("offerAmount"));
    right->addWidget(shownAmount);
    QColor faded = kMarketText;
    faded.setAlphaF(0.5);
    right->addWidget(makePlainLabel(text("not_refundable"), marketFont(10, true), faded, Qt::AlignRight | Qt::AlignVCenter, this));
    row->addLayout(right);
    outer->addLayout(row);

    // Only the value 1 counts as splittable; a missing value is read as 0 and shows "not_split".
    auto* split = makePlainLabel(text(offer.isSplite.value_or(0) == 1 ? "split" : "not_split"), marketFont(12),
                                 kMarketGrey, Qt::AlignRight | Qt::AlignVCenter, this);
    split->setObjectName(QStringLiteral("offerSplit"));
    outer->addWidget(split);
    // The page scrolls, not the rows: each keeps its full height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must come after the last widget is added, since the height is taken from the finished
    // layout. A content height of 70 is raised to 76, while 90 stays 90.
    setMinimumHeight(std::max(76, outer->sizeHint().height()));
}

// Reads a label back by its object name, for example "offerAmount" or "offerSplit". It returns the
// text as displayed, so a long nickname comes back elided, and an unknown name gives an empty
// string.
QString TradingMarketWidget::shown(const QString& objectName) const
{
    const auto* label = findChild<QLabel*>(objectName);
    return label ? label->text() : QString();
}

void TradingMarketWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isHovered() ? QColor(0xFFF7F7FC) : kMarketRowFill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
}

// ---- MarketFilterWidget ----

MarketFilterWidget::MarketFilterWidget(TransactionController& controller, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_close(std::move(close))
{
    // The controls are filled from the controller first and connected afterwards, so a reopened
    // sheet starts with the values the controller holds. Edits are written back as they happen,
    // not gathered for the submit button.
    setObjectName(QStringLiteral("FilterWidget"));
    setFixedHeight(kSheetHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 10, 24, 16);
    column->setSpacing(10);

    auto* grabber = new TradingRoundedBox(QColor(0xFFD0D2DA), 2, body);
    grabber->setFixedSize(40, 4);
    column->addWidget(grabber, 0, Qt::AlignHCenter);
    auto* chip = new TradingRoundedBox(QColor(0xFFF0ECFF), 12, body);
    chip->setFixedHeight(24);
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(12, 0, 12, 0);
    chipRow->addWidget(makePlainLabel(text("filter"), marketFont(12, true), preferredTheme().focusColor, Qt::AlignCenter, chip));
    column->addWidget(chip, 0, Qt::AlignHCenter);

    // Headings are shown exactly as passed, without going through text(), and the literal must be
    // Latin-1.
    const auto heading = [body, column](const char* fixed) {
        column->addWidget(makePlainLabel(QString::fromLatin1(fixed), marketFont(14, true), kMarketText,
                                         Qt::AlignLeft | Qt::AlignVCenter, body));
    };
    heading("Price Range");
    auto* prices = new QHBoxLayout;
    m_start = marketPriceField(QStringLiteral("Minimum Amount"), body);
    m_start->setObjectName(QStringLiteral("filterStartPrice"));
    m_end = marketPriceField(QStringLiteral("Maximum Amount"), body);
    m_end->setObjectName(QStringLiteral("filterEndPrice"));
    prices->addWidget(m_start, 1);
    prices->addWidget(marketIcon(QStringLiteral("lc_arrange-square"), 22, body));
    prices->addWidget(m_end, 1);
    column->addLayout(prices);
    m_start->setText(controller.minPriceFilter.value());
    m_end->setText(controller.maxPriceFilter.value());
    // The sheet can outlive the controller, so the callbacks below take this guarded pointer
    // instead of the constructor's reference.
    QPointer<TransactionController> self(&controller);
    // textEdited is emitted for the user's typing but not for setText, so a value set by the
    // listeners below is not written back to the controller.
    connect(m_start, &QLineEdit::textEdited, this, [self](const QString& typed) {
        if (self) {
            self->minPriceFilter.setValue(typed);
        }
    });
    connect(m_end, &QLineEdit::textEdited, this, [self](const QString& typed) {
        if (self) {
            self->maxPriceFilter.setValue(typed);
        }
    });
    controller.minPriceFilter.listen(this, [this](const QString& value) {
        // A typed value comes back here through the listener. Setting the same text again would
        // throw the cursor to the end, so typing in the middle of "1200" would jump after each
        // digit; the comparison prevents that.
        if (m_start->text() != value) {
            m_start->setText(value);
        }
    });
    // The same guard as for the minimum: only a value that differs from the field, such as one set
    // elsewhere, replaces its text.
    controller.maxPriceFilter.listen(this, [this](const QString& value) {
        if (m_end->text() != value) {
            m_end->setText(value);
        }
    });

    heading("How to sell");
    auto* splits = new QHBoxLayout;
    splits->setSpacing(12);
    // The two boxes store 1 for splitting and 2 for not splitting. They do not repaint themselves
    // on a tap; showSplit does it when the value changes.
    auto* split = new MarketChoiceBox(QStringLiteral("Split"), [self] {
        if (self) {
            self->splitFilter.setValue(1);
        }
    }, body);
    split->setObjectName(QStringLiteral("filterSplit"));
    auto* noSplit = new MarketChoiceBox(QStringLiteral("Do not split"), [self] {
        if (self) {
            self->splitFilter.setValue(2);
        }
    }, body);
    noSplit->setObjectName(QStringLiteral("filterNoSplit"));
    m_split = split;
    m_noSplit = noSplit;
    splits->addWidget(split, 1);
    splits->addWidget(noSplit, 1);
    column->addLayout(splits);
    // Both boxes are set from the one number, so they cannot both be chosen. A value other than 1
    // or 2, such as 0, leaves both with the plain border.
    const auto showSplit = [split, noSplit](int choice) {
        split->setChosen(choice == 1);
        noSplit->setChosen(choice == 2);
    };
    showSplit(controller.splitFilter.value());
    controller.splitFilter.listen(this, showSplit);

    heading("Payment Method");
    // The builder reads the controller each time it runs instead of keeping a copy of the
    // channels. With the controller gone it falls back to an empty DataPayment and type 0.
    m_channels = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            auto* row = channelIconRow(self ? self->paymentChannels.value() : DataPayment{},
                                       self ? self->paymentTypeFilter.value() : 0, channelAsset,
                                       [self](int type) {
                                           if (self) {
                                               self->filterByPaymentType(type);
                                           }
                                       },
                                       QMargins(0, 3, 0, 3), false, holder);
            row->setObjectName(QStringLiteral("filterChannels"));
            return row;
        },
        body);
    // The builder reads the payment type and the channels, so both are followed here along with
    // filterRefresh. Another controller value used in the builder needs its own follow call.
    m_channels->follow(controller.filterRefresh);
    m_channels->follow(controller.paymentTypeFilter);
    m_channels->follow(controller.paymentChannels);
    column->addWidget(m_channels);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    MyButtonOptions grey;
    grey.width = 180;
    grey.height = 40;
    grey.backgroundColor = QColor(0xFFAAAAAA);
    // Closes the sheet and nothing more: prices and choices already written to the controller stay
    // there.
    m_cancel = new MyButton([this] {
        if (m_close) {
            m_close();
        }
    }, text("cancel"), grey, body);
    m_cancel->setObjectName(QStringLiteral("filterCancel"));
    MyButtonOptions filled;
    filled.width = 180;
    filled.height = 40;
    // getTradingMarketList gets no arguments because the handlers above have already stored the
    // filter values in the controller.
    m_submit = new MyButton([this, self] {
        if (self) {
            framework::startTask(self->getTradingMarketList(), QStringLiteral("market filter"));
        }
        // The sheet does not wait for the answer.
        if (m_close) {
            m_close();
        }
    }, text("submit"), filled, body);
    m_submit->setObjectName(QStringLiteral("filterSubmit"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 1);
    column->addLayout(buttons);
    // The body was created without a parent and the scroll area takes ownership of it here. Its
    // layout has to be in place before this call, or the body would not be visible.
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// Reads the assets from the items currently built, not from the controller, so it reflects what
// the sheet displays. Without a built row the list is empty.
QStringList MarketFilterWidget::channelAssets() const
{
    QStringList assets;
    if (QWidget* row = m_channels->shown()) {
        for (const PaymentMethodItem* item : row->findChildren<PaymentMethodItem*>()) {
            assets.append(item->asset());
        }
    }
    return assets;
}

// Gives 2 for a chosen box and 0.6 for a plain one. A null pointer or a widget without the
// property gives 0.
qreal MarketFilterWidget::borderOf(const QWidget* box) { return box ? box->property(kMarketBorderProperty).toReal() : 0; }

void MarketFilterWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF area(rect());
    // Rounded at the top only.
    path.addRoundedRect(area, 15, 15);
    path.addRect(area.adjusted(0, 15, 0, 0));
    // The rounded shape and the rectangle overlap, and a path fills by the odd-even rule by
    // default. Without simplified() the overlap would stay unpainted.
    painter.fillPath(path.simplified(), Qt::white);
}

// Opens the sheet at the bottom of the current host's window and returns its overlay id, or 0 when
// there is no host or window to show it in.
OverlayHost::Id showMarketFilter(TransactionController& controller)
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return 0;
    }
    // The sheet needs its close function at construction, but the id to dismiss exists only after
    // showOverlay. The shared holder bridges this: the sheet keeps a reference to an empty
    // function that is filled in below, and the check inside covers a call made before that.
    auto closeHolder = std::make_shared<std::function<void()>>();
    auto* sheet = new MarketFilterWidget(controller, [closeHolder] {
        if (*closeHolder) {
            (*closeHolder)();
        }
    });
    // The width is taken once, on opening; this function does not adjust it when the window is
    // resized later.
    sheet->setFixedWidth(host->window()->width());
    OverlayOptions options;
    options.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    options.clickMaskDismiss = true;
    const OverlayHost::Id id = host->showOverlay(sheet, std::move(options));
    // The close function may be called after the host has been destroyed, so it holds the host
    // through a guarded pointer.
    QPointer<OverlayHost> guard(host);
    *closeHolder = [guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    };
    return id;
}

// ---- TransactionWallet ----

TransactionWallet::TransactionWallet(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionWallet"));
    // The factory supplies a controller when the registry has none; otherwise the page joins the
    // one already registered, with its list and filters.
    m_controller = &framework::Registry::instance().findOrPut<TransactionController>(
        [] { return std::make_unique<TransactionController>(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Transaction type 1 gives the recharge title and every other value gives "Withdraw". The type
    // is read once, so it must be set before the page is built.
    m_bar = imAppBar(text(m_controller->arguments.transactionType == 1 ? "recharge" : "Withdraw"), this);
    column->addWidget(m_bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("marketScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, #marketContent { background: transparent; }"));
    // The viewport stays unpainted so that the rounded canvas drawn in paintEvent shows through
    // behind the rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("marketContent"));
    auto* rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    m_refresher = new RefreshLoadControl(m_content);
    // Hidden until a pull; pullToRefresh shows it and hides it again when the request has
    // finished.
    m_refresher->hide();
    rows->addWidget(m_refresher);
    auto* header = new QHBoxLayout;
    header->addWidget(makePlainLabel(text("trading_market"), marketFont(16, true), kMarketText,
                                     Qt::AlignLeft | Qt::AlignVCenter, m_content), 1);
    QPointer<TransactionController> self(m_controller.data());
    auto* filter = new TapArea([self] {
        if (self) {
            showMarketFilter(*self);
        }
    }, m_content);
    filter->setObjectName(QStringLiteral("marketFilterButton"));
    filter->setFixedSize(28, 28);
    filter->setCursor(Qt::PointingHandCursor);
    auto* filterLayout = new QVBoxLayout(filter);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(new AssetPicture(QStringLiteral("ic_filtre-s"), QSizeF(24, 24), preferredTheme().focusColor, filter));
    m_filter = filter;
    header->addWidget(filter);
    rows->addLayout(header);

    m_rows = new TradingRebuilt(
        [self](QWidget* holder) -> QWidget* {
            // The order matters: the controller is checked before its list, and the optional list
            // before its contents. A missing list and an empty one look the same here, as no box
            // is built for either.
            if (!self || !self->marketList.value().list || self->marketList.value().list->empty()) {
                return nullptr;
            }
            auto* box = new QWidget(holder);
            box->setObjectName(QStringLiteral("marketRows"));
            box->setAttribute(Qt::WA_StyledBackground);
            // The selector names the box, so the gradient and rounded corners are not inherited by
            // the rows and labels inside it.
            box->setStyleSheet(QStringLiteral("#marketRows { border-radius: 10px; background: qlineargradient(x1:0, y1:0, "
                                              "x2:0, y2:1, stop:0 #F1ECFF, stop:1 #F7F8FC); }"));
            auto* list = new QVBoxLayout(box);
            list->setContentsMargins(8, 8, 8, 8);
            list->setSpacing(6);
            // This tells "not loaded yet" from "loaded but empty": an empty channel list still
            // counts as loaded, and the rows then show only their own kinds.
            const bool channelsLoaded = self->paymentChannels.value().list.has_value();
            for (const ListElementMarketTrading& offer : *self->marketList.value().list) {
                // The tap handler copies the offer. A new answer can replace the list, and a
                // reference into the old one would then dangle.
                list->addWidget(new TradingMarketWidget(offer, channelsLoaded,
                                                        [self, offer] {
                                                            if (self) {
                                                                framework::startTask(self->selectItem(offer),
                                                                                     QStringLiteral("market order"));
                                                            }
                                                        },
                                                        box));
            }
            return box;
        },
        m_content);
    m_rows->follow(m_controller->marketList);
    // The rows depend on the channels too, since their icons change once these are loaded.
    m_rows->follow(m_controller->paymentChannels);
    // New rows change the height the content needs, so the minimum is worked out again for both
    // values.
    m_controller->marketList.listen(this, [this](const MarketTradingData&) { keepScrollable(); });
    m_controller->paymentChannels.listen(this, [this](const auto&) { keepScrollable(); });
    rows->addWidget(m_rows);
    rows->addStretch(1);
    m_scroll->setWidget(m_content);
    column->addWidget(m_scroll, 1);

    // A scroll area receives its wheel events on the viewport, so the filter is installed there
    // and not on the scroll area.
    m_scroll->viewport()->installEventFilter(this);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The page only reports the position and the current end of the range; the controller decides
    // what to do near the end. The maximum is read at each move because it changes with the number
    // of rows.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int position) {
        if (m_controller) {
            m_controller->marketScrolled(position, bar->maximum());
        }
    });
}

// Looks at direct children only, which is enough because the builder parents the offer rows to the
// box itself. The result is empty while no box is built.
QList<TradingMarketWidget*> TransactionWallet::rows() const
{
    QWidget* box = m_rows->shown();
    return box ? box->findChildren<TradingMarketWidget*>(Qt::FindDirectChildrenOnly) : QList<TradingMarketWidget*>();
}

void TransactionWallet::pullToRefresh()
{
    // One turn of the wheel can send several events at the top. The state check drops those that
    // arrive during a refresh, so they do not each start a request.
    if (!m_controller || m_refresher->refreshState() == RefreshLoadControl::Refresh::refreshing) {
        return;
    }
    m_refresher->show();
    m_refresher->beginRefresh();
    QPointer<RefreshLoadControl> indicator = m_refresher;
    // The pointers are passed as parameters and not captured. The lambda object is gone once this
    // statement ends, while parameters are copied into the coroutine's frame and remain valid
    // after the co_await.
    framework::startTask(
        [](QPointer<TransactionController> held, QPointer<RefreshLoadControl> shown) -> QCoro::Task<> {
            if (held) {
                auto request = held->initTradingMarketList();
                co_await std::move(request);
            }
            // The page may have been closed during the wait, so the indicator is checked again.
            // This also runs when the controller was already gone and no request was made, so the
            // indicator does not stay visible.
            if (shown) {
                shown->refreshCompleted();
                shown->hide();
            }
        }(m_controller, indicator),
        QStringLiteral("market refresh"));
}

bool TransactionWallet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // A positive delta means scrolling up, and at the minimum there is nothing left to scroll,
        // so the movement is taken as a pull.
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum()) {
            pullToRefresh();
        }
    }
    // The event is passed on even after a pull has started, so normal scrolling keeps working.
    return QWidget::eventFilter(watched, event);
}

void TransactionWallet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Both the window's height and the viewport's height feed the minimum, so a resize has to
    // recompute it.
    keepScrollable();
}

void TransactionWallet::keepScrollable()
{
    // At least 80 % of the window, and a little more than the view, so a pull always has room to move.
    const QWidget* frame = window();
    const int least = qRound((frame ? frame->height() : height()) * 0.8);
    // The rows' own need counts too: an explicit minimum below it would squeeze them.
    m_content->layout()->invalidate();
    // The layout is asked, not the widget, so the minimum set by an earlier call does not count.
    // The content can therefore shrink again when there are fewer rows.
    const int rowsNeed = m_content->layout()->minimumSize().height();
    // In a window 800 high with a viewport of 700, the candidates are 640 and 701. Rows needing
    // 500 give 701, which leaves one unit to scroll; rows needing 900 give 900.
    m_content->setMinimumHeight(std::max({least, m_scroll->viewport()->height() + 1, rowsNeed}));
}

void TransactionWallet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // White goes over the whole page first. It remains visible behind the bar and in the two top
    // corners that the rounded canvas leaves free.
    painter.fillRect(rect(), Qt::white);
    const QRectF body = QRectF(m_scroll->geometry());
    QPainterPath path;
    path.addRoundedRect(body, 15, 15);
    // Starts 15 below the top and squares off the bottom corners, leaving only the top ones
    // rounded.
    path.addRect(body.adjusted(0, 15, 0, 0));
    painter.fillPath(path.simplified(), preferredTheme().canvasColor);
}

} // namespace app
