/*
 * Draws a field for the picked bank and fills the dialog from which a bank is chosen. Data runs in
 * a loop: setBanks stores the banks, refresh derives the field from them, a tap in the dialog only
 * reports an index through the pick callback, and the visible choice changes when setBanks is
 * called again with new selected flags. The dialog is handed to the overlay host, and the id the
 * host returns decides whether it counts as open. Field and dialog share the same texts and the
 * same pick callback.
 */
#include "app/wallet/bank_picker.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/wallet_pane_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kBankPickerText = 0xFF181E23;
constexpr QRgb kBankPickerGrey = 0xFF8E8E93;
constexpr QRgb kBankPickerFrame = 0xFFDADCE3;
constexpr int kBankPickerListWidth = 420;

// A downward chevron.
class BankPickerArrow final : public QWidget {
public:
    explicit BankPickerArrow(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        // Lets a press on the arrow reach the picker beneath it, so the arrow opens the list like
        // the rest of the field.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(kBankPickerGrey), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The points run from x 3.5 to 12.5 with the tip at 8, which centres the chevron in the
        // 16-pixel box.
        painter.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(8, 10.5), QPointF(12.5, 6)}));
    }
};

QString bankShownName(const BankCard& bank, const BankPickerTexts& texts)
{
    return bank.bankName.isEmpty() ? texts.unnamed : bank.bankName;
}

} // namespace

// The order matters: the values fill placeholder, unnamed and done by position, not by name.
BankPickerTexts defaultBankPickerTexts()
{
    return {text("select_the_bank_card"), text("bank_name"), text("done")};
}

// ---- The list ----

BankPickerList::BankPickerList(BankPickerTexts texts, std::function<void(int)> onPick, std::function<void()> onDone,
                               QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("BankPickerList"));
    // A QWidget subclass needs this attribute to paint a style sheet background; without it the
    // white rounded panel would not appear.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BankPickerList { background: white; border-radius: 14px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(8);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("bankPickerRows"));
    holder->setStyleSheet(QStringLiteral("#bankPickerRows { background: white; }"));
    m_rows = new QVBoxLayout(holder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The trailing stretch keeps a short list at the top. It stays the layout's last item, and
    // setBanks relies on that when it inserts rows.
    m_rows->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    QLabel* label = walletLabel(m_texts.done, 16, 600, Qt::white, nullptr, Qt::AlignCenter);
    m_done = new ThrottleButton(std::move(onDone), label, this);
    m_done->setObjectName(QStringLiteral("bankPickerDone"));
    m_done->setFixedHeight(46);
    m_done->setAttribute(Qt::WA_StyledBackground);
    m_done->setStyleSheet(QStringLiteral("#bankPickerDone { background: #376BF5; border-radius: 10px; }"));
    auto* doneRow = new QHBoxLayout;
    doneRow->setContentsMargins(20, 0, 20, 0);
    doneRow->addWidget(m_done);
    column->addLayout(doneRow);
}

// Rebuilds all rows, so it can be called repeatedly; an empty list leaves only the stretch.
void BankPickerList::setBanks(const QList<BankCard>& banks)
{
    for (QWidget* row : std::as_const(m_rowWidgets)) {
        row->hide();
        // A pick may lead the owner to call this while the tapped row is still handling its event,
        // so deletion waits for the event loop. Hiding the row first takes it off the screen at
        // once.
        row->deleteLater();
    }
    m_rowWidgets.clear();
    for (qsizetype index = 0; index < banks.size(); ++index) {
        const BankCard& bank = banks.at(index);
        const int at = int(index);
        // The index is captured by value, and row and check box share this callback, so a tap on
        // either reports the same bank.
        const std::function<void()> pick = [this, at] {
            if (m_onPick) {
                m_onPick(at);
            }
        };
        auto* row = new TapArea(pick);
        row->setObjectName(QStringLiteral("bankPickerRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(60);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(20, 8, 20, 8);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        QLabel* name = walletLabel(bankShownName(bank, m_texts), 15, 700, QColor(kBankPickerText), row);
        name->setObjectName(QStringLiteral("bankPickerRowName"));
        words->addWidget(name);
        words->addWidget(walletLabel(bank.bankCode, 13, 400, QColor(kBankPickerGrey), row));
        line->addLayout(words, 1);
        auto* box = new library::CustomCheckBox(pick, bank.selected, row);
        box->setObjectName(QStringLiteral("bankPickerRowCheck"));
        line->addWidget(box);
        // Inserts before the stretch, keeping the banks' order: with only the stretch the count is
        // 1 and the row goes to 0, the next one to 1. Old rows still awaiting deletion are counted
        // too, so new ones land after them.
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.append(row);
    }
}

// ---- The field ----

BankPicker::BankPicker(BankPickerTexts texts, std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("BankPicker"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kFieldHeight);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 6, 14, 6);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    m_name = walletLabel(QString(), 14, 600, QColor(kBankPickerText), this);
    m_name->setObjectName(QStringLiteral("bankPickerName"));
    m_code = walletLabel(QString(), 12, 400, QColor(kBankPickerGrey), this);
    m_code->setObjectName(QStringLiteral("bankPickerCode"));
    words->addWidget(m_name);
    words->addWidget(m_code);
    line->addLayout(words, 1);
    line->addWidget(new BankPickerArrow(this));
    refresh();
}

// The list is created without a parent and shown by the host, so it would not go away with the
// field by itself.
BankPicker::~BankPicker() { closeList(); }

void BankPicker::setBanks(const QList<BankCard>& banks)
{
    m_banks = banks;
    refresh();
    // A closed list needs no update, because openList fills a new one from m_banks.
    if (BankPickerList* open = list()) {
        open->setBanks(m_banks);
    }
}

QString BankPicker::shownName() const { return m_name->text(); }
QString BankPicker::shownCode() const { return m_code->text(); }

void BankPicker::refresh()
{
    // If several banks are marked selected, the first one is shown.
    const auto picked = std::find_if(m_banks.cbegin(), m_banks.cend(), [](const BankCard& bank) { return bank.selected; });
    if (picked == m_banks.cend()) {
        m_name->setText(m_texts.placeholder);
        m_name->setStyleSheet(QStringLiteral("color: #8E8E93;"));
        m_code->clear();
        m_code->hide();
        return;
    }
    m_name->setText(bankShownName(*picked, m_texts));
    // Removes the placeholder's grey, which would otherwise stay on the name of a picked bank.
    m_name->setStyleSheet(QString());
    m_code->setText(picked->bankCode);
    m_code->setVisible(!picked->bankCode.isEmpty());
}

void BankPicker::openList()
{
    if (list()) {
        return;
    }
    OverlayHost* host = OverlayHost::currentFor("bank list");
    if (!host) {
        return;
    }
    // The host and the list hold these callbacks, so they check a guarded pointer instead of
    // relying on the field still existing.
    QPointer<BankPicker> self(this);
    auto* list = new BankPickerList(m_texts, m_onPick, [self] {
        if (self) {
            self->closeList();
        }
    });
    list->setBanks(m_banks);
    // The share is cut to whole pixels: a window 901 high gives 540.6, so 540. Without a window
    // the height is 480.
    const int height = host->window() ? int(host->window()->height() * kListHeightShare) : 480;
    list->setFixedSize(kBankPickerListWidth, height);
    m_list = list;
    m_listId = host->showDialog(list, true, [self] {
        if (self) {
            // With the id at zero, list() returns null and openList can build a new list.
            self->m_listId = 0;
        }
    });
}

void BankPicker::closeList()
{
    const std::uint64_t id = m_listId;
    // The id is cleared before the host is asked to dismiss, so list() is already null during the
    // dismissal and a nested closeList returns early.
    m_listId = 0;
    if (id == 0) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismissId(id);
    }
}

void BankPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the field does not open the list, so a press can be cancelled by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openList();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BankPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(kBankPickerFrame), 1));
    painter.setBrush(Qt::white);
    // A one-pixel pen is centred on its path; the half-pixel inset keeps the whole frame inside
    // the widget, for example from 0.5 to 299.5 at a width of 300.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace app
