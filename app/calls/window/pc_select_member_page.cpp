#include "app/calls/window/pc_select_member_page.h"

#include "app/calls/window/select_chips.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QCoroSignal>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {
QString selectMemberText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// The white card with its rounded corners.
class SelectMemberCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 21.33, 21.33);
        painter.fillPath(shape, Qt::white);
    }
};


void clearSelectMemberLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
}
} // namespace

PcSelectMemberPage::PcSelectMemberPage(std::optional<QVariantMap> arguments, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcSelectMemberPage"));
    setFixedSize(kWidth, qRound(kHeight));
    framework::Registry& registry = framework::Registry::instance();
    m_logic = registry.isRegistered<PcSelectMemberLogic>() ? &registry.find<PcSelectMemberLogic>()
                                                          : &registry.put(std::make_unique<PcSelectMemberLogic>());
    if (arguments) {
        m_logic->arguments = std::move(arguments);
    }
    const QPointer<PcSelectMemberPage> self(this);
    m_logic->closeDialog = [self](QList<ChatUserModel> participants) {
        if (self && self->onClose) {
            const auto close = self->onClose;
            close(std::move(participants));
        }
    };
    PcSelectMemberState& state = m_logic->state;

    auto* card = new SelectMemberCard(this);
    card->setGeometry(rect());
    auto* panels = new QHBoxLayout(card);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);

    auto* left = new QWidget(card);
    left->setFixedWidth(kListWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(16, 20, 8, 16);
    leftColumn->setSpacing(10);
    auto* searchBox = new QWidget(left);
    searchBox->setObjectName(QStringLiteral("memberSearchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    searchBox->setStyleSheet(QStringLiteral("#memberSearchBox { background: #F5F5F7; border-radius: 8px; }"));
    searchBox->setFixedHeight(34);
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(10, 0, 10, 0);
    searchLine->setSpacing(6);
    auto* searchIcon = new QLabel(searchBox);
    searchIcon->setObjectName(QStringLiteral("ic_search"));
    searchIcon->setPixmap(uiAssetPixmap(QStringLiteral("ic_search"), QSize(16, 16), QColor(0x8C8C99)));
    searchLine->addWidget(searchIcon);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("memberSearch"));
    m_search->setPlaceholderText(selectMemberText("search"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #262626; }"));
    searchLine->addWidget(m_search, 1);
    leftColumn->addWidget(searchBox);
    auto* memberScroll = new QScrollArea(left);
    memberScroll->setFrameShape(QFrame::NoFrame);
    memberScroll->setStyleSheet(QStringLiteral("QScrollArea, #memberList { background: white; }"));
    memberScroll->setWidgetResizable(true);
    m_members = new QWidget;
    m_members->setObjectName(QStringLiteral("memberList"));
    auto* memberColumn = new QVBoxLayout(m_members);
    memberColumn->setContentsMargins(0, 0, 0, 0);
    memberColumn->setSpacing(0);
    memberScroll->setWidget(m_members);
    leftColumn->addWidget(memberScroll, 1);
    panels->addWidget(left);

    auto* line = new QWidget(card);
    line->setFixedWidth(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #EEEEF2;"));
    panels->addWidget(line);

    auto* right = new QWidget(card);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(20, 20, 20, 20);
    rightColumn->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(makePlainLabel(selectMemberText("select_members"), uiFont(16, 600), QColor(0x262626),
                                     Qt::AlignLeft | Qt::AlignVCenter, right));
    header->addStretch();
    m_count = makePlainLabel(QString(), uiFont(13), QColor(0x8C8C99), Qt::AlignRight | Qt::AlignVCenter, right);
    m_count->setObjectName(QStringLiteral("chosenCount"));
    header->addWidget(m_count);
    rightColumn->addLayout(header);
    auto* chosenScroll = new QScrollArea(right);
    chosenScroll->setFrameShape(QFrame::NoFrame);
    chosenScroll->setStyleSheet(QStringLiteral("QScrollArea, #chosenGrid { background: white; }"));
    chosenScroll->setWidgetResizable(true);
    m_chosen = new QWidget;
    m_chosen->setObjectName(QStringLiteral("chosenGrid"));
    auto* grid = new QGridLayout(m_chosen);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    chosenScroll->setWidget(m_chosen);
    rightColumn->addWidget(chosenScroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch();
    MyButtonOptions grey;
    grey.width = 110;
    grey.height = 40;
    grey.backgroundColor = QColor(0xF1F1F5);
    grey.textColor = QColor(0x595966);
    grey.textStyle = uiFont(14);
    auto* cancelButton = new MyButton([this] { cancel(); }, selectMemberText("cancel"), grey, right);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancelButton);
    MyButtonOptions filled;
    filled.width = 110;
    filled.height = 40;
    filled.enabled = false;
    filled.textStyle = uiFont(14);
    m_finish = new MyButton([this] { finish(); }, selectMemberText("finished"), filled, right);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    buttons->addWidget(m_finish);
    rightColumn->addLayout(buttons);
    panels->addWidget(right, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_logic) {
            m_logic->state.searchText.setValue(text);
            rebuildMembers();
        }
    });
    state.searchText.listen(this, [this](const QString& text) {
        if (m_search->text() != text) {
            m_search->setText(text);
        }
    });
    state.members.listen(this, [this](const QList<Members>&) { rebuildMembers(); });
    state.searchResults.listen(this, [this](const QList<Members>&) { rebuildMembers(); });
    state.selected.listen(this, [this](const QList<Members>&) { rebuildChosen(); });
    rebuildMembers();
    rebuildChosen();
}

void PcSelectMemberPage::rebuildMembers()
{
    if (!m_logic) {
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(m_members->layout());
    clearSelectMemberLayout(column);
    const PcSelectMemberState& state = m_logic->state;
    const bool searching = !state.searchText.value().isEmpty();
    if (searching && state.searchResults.isEmpty()) {
        auto* none = makePlainLabel(selectMemberText("no_search_result"), uiFont(13), QColor(0x8C8C99), Qt::AlignCenter,
                                    m_members);
        none->setObjectName(QStringLiteral("noSearchResult"));
        column->addSpacing(40);
        column->addWidget(none);
        column->addStretch();
        return;
    }
    const QList<Members> shown = state.searchResults.isEmpty() ? state.members.value() : state.searchResults.value();
    const QPointer<PcSelectMemberLogic> logic = m_logic;
    for (const Members& listed : shown) {
        Members current = listed;
        for (const Members& entry : state.members.value()) {
            if (entry.userUUid == listed.userUUid && entry.userId == listed.userId) {
                current = entry;
            }
        }
        // A tap anywhere on the row picks or unpicks.
        auto* row = new TapArea(
            [logic, current] {
                if (logic) {
                    logic->selectFriend(current);
                }
            },
            m_members);
        row->setObjectName(QStringLiteral("memberRow"));
        row->setFixedHeight(60);
        auto* rowLine = new QHBoxLayout(row);
        rowLine->setContentsMargins(4, 0, 4, 0);
        rowLine->setSpacing(10);
        const QString box = current.isSelected.value_or(false) ? QStringLiteral("ic_selected_box")
                                                               : QStringLiteral("ic_unselected_box");
        auto* tick = new QLabel(row);
        tick->setObjectName(QStringLiteral("tick"));
        tick->setPixmap(uiAssetPixmap(box, QSize(18, 18)));
        tick->setProperty("asset", box);
        rowLine->addWidget(tick);
        ImageLoadOptions look;
        look.width = 48;
        look.height = 48;
        look.radius = 88;
        auto* avatar = new ImageLoad(current.avatar.value_or(QString()), look, row);
        avatar->setFixedSize(48, 48);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLine->addWidget(avatar);
        auto* name = makePlainLabel(current.name(), uiFont(14), QColor(0x262626), Qt::AlignLeft | Qt::AlignVCenter, row);
        name->setObjectName(QStringLiteral("name"));
        rowLine->addWidget(name, 1);
        column->addWidget(row);
    }
    column->addStretch();
}

void PcSelectMemberPage::rebuildChosen()
{
    if (!m_logic) {
        return;
    }
    auto* grid = static_cast<QGridLayout*>(m_chosen->layout());
    clearSelectMemberLayout(grid);
    const QList<Members> chosen = m_logic->state.selected.value();
    const QPointer<PcSelectMemberLogic> logic = m_logic;
    constexpr int kColumns = 5;
    for (int index = 0; index < chosen.size(); ++index) {
        auto* chip = new MemberSelectWidget(
            chosen.at(index),
            [logic](const Members& member) {
                if (logic) {
                    logic->deleteSelectedFriend(member);
                }
            },
            m_chosen);
        grid->addWidget(chip, index / kColumns, index % kColumns, Qt::AlignTop | Qt::AlignLeft);
    }
    grid->setRowStretch(static_cast<int>((chosen.size() + kColumns - 1) / kColumns), 1);
    grid->setColumnStretch(kColumns, 1);
    m_count->setText(QString::number(chosen.size()) + QLatin1Char(' ') + selectMemberText("contacts"));
    m_finish->setEnabledLook(m_logic->canFinish());
}

void PcSelectMemberPage::cancel()
{
    if (onClose) {
        const auto close = onClose;
        close(std::nullopt);
    }
}

void PcSelectMemberPage::finish()
{
    if (m_logic && m_logic->canFinish()) {
        m_logic->finish();
    }
}

QCoro::Task<std::optional<QList<ChatUserModel>>> openPcSelectMember(QVariantMap arguments)
{
    OverlayHost* host = OverlayHost::currentFor("the group member picker");
    if (!host) {
        co_return std::nullopt;
    }
    auto answer = std::make_shared<std::optional<QList<ChatUserModel>>>();
    auto* page = new PcSelectMemberPage(std::move(arguments));
    QPointer<OverlayHost> watched(host);
    const OverlayHost::Id id = host->showDialog(page, false);
    page->onClose = [answer, watched, id](std::optional<QList<ChatUserModel>> chosen) {
        *answer = std::move(chosen);
        if (watched) {
            watched->dismissId(id);
        }
    };
    while (watched && watched->isOpen(id)) {
        const auto closedId = co_await qCoro(watched.data(), &OverlayHost::overlayClosed);
        if (closedId == id) {
            break;
        }
    }
    framework::Registry::instance().remove<PcSelectMemberLogic>();
    co_return *answer;
}

} // namespace app
