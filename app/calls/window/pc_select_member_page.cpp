/*
 * Builds the dialog in which the members of a group are picked, and opens it as an awaitable
 * question. The page keeps no selection of its own: clicks and typed text go to the logic object
 * from the registry, and changes of its state make the page rebuild the member list or the chosen
 * chips. An answer leaves through onClose, either from the logic with the picked people or from
 * cancel() without any. openPcSelectMember() stores that answer, waits until the host reports the
 * dialog closed, and then removes the logic from the registry.
 */
#include "app/calls/window/pc_select_member_page.h"

#include "app/calls/people_picker_parts.h"
#include "app/calls/window/select_chips.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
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
    // Fills only the rounded shape, so the card paints nothing in its four corners.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 21.33, 21.33);
        painter.fillPath(shape, Qt::white);
    }
};

// The panels, the rows, the "no result" view and the chip grid all take their measures from here,
// so a change reaches them together.
PeoplePickerLook memberPickerLook()
{
    PeoplePickerLook look;
    look.listWidth = PcSelectMemberPage::kListWidth;
    look.listMargins = QMargins(16, 20, 8, 16);
    look.listName = QStringLiteral("memberList");
    look.chipSpacing = QSize(14, 10);
    look.chosenMargins = QMargins(20, 20, 20, 20);
    look.chosenSpacing = 12;
    look.titleFont = uiFont(16, 600);
    look.countFont = uiFont(13);
    look.row.name = QStringLiteral("memberRow");
    look.row.height = 60;
    look.row.avatarSide = 48;
    look.row.avatarRadius = 88;
    look.row.nameSize = 14;
    look.noResultSpace = 40;
    look.chipsPerRow = 5;
    return look;
}

} // namespace

PcSelectMemberPage::PcSelectMemberPage(std::optional<QVariantMap> arguments, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcSelectMemberPage"));
    setFixedSize(kWidth, qRound(kHeight));
    framework::Registry& registry = framework::Registry::instance();
    // A logic that is already registered is used again with the state it holds; otherwise a new
    // one is registered. The registry owns it, not the page.
    m_logic = registry.isRegistered<PcSelectMemberLogic>() ? &registry.find<PcSelectMemberLogic>()
                                                          : &registry.put(std::make_unique<PcSelectMemberLogic>());
    // Without arguments the logic keeps the ones it already has.
    if (arguments) {
        m_logic->arguments = std::move(arguments);
    }
    // The logic can outlive the page, so its callback holds a guarded pointer and does nothing
    // once the page is gone.
    const QPointer<PcSelectMemberPage> self(this);
    m_logic->closeDialog = [self](QList<ChatUserModel> participants) {
        if (self && self->onClose) {
            // The handler is copied before the call because it dismisses the dialog, and the page
            // that stores the original may go with it.
            const auto close = self->onClose;
            close(std::move(participants));
        }
    };
    PcSelectMemberState& state = m_logic->state;

    auto* card = new SelectMemberCard(this);
    card->setGeometry(rect());
    const PeoplePickerPanels panels = buildPeoplePickerPanels(card, memberPickerLook(), [this](QWidget* panel) {
        auto* searchBox = new QWidget(panel);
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
        m_search->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: none; color: #262626; }"));
        searchLine->addWidget(m_search, 1);
        return searchBox;
    });
    m_members = panels.list;
    m_chosen = panels.chosen;
    m_count = panels.count;
    QWidget* right = panels.chosenPanel;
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
    // This is only the starting look: rebuildChosen() at the end of the constructor sets it from
    // canFinish().
    filled.enabled = false;
    filled.textStyle = uiFont(14);
    m_finish = new MyButton([this] { finish(); }, selectMemberText("finished"), filled, right);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    buttons->addWidget(m_finish);
    panels.chosenColumn->addLayout(buttons);

    // Typing writes the text to the state and rebuilds the list directly. Waiting for the search
    // results to change would not be enough: going from no text to a text without matches leaves
    // them empty both times, yet the full list has to give way to the "no result" view.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_logic) {
            m_logic->state.searchText.setValue(text);
            rebuildMembers();
        }
    });
    // The way back, for a text set through the state. The comparison ends the circle between field
    // and state, and it keeps setText() from moving the cursor to the end while the user types in
    // the middle.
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

// Clears the list and builds it anew. A text without results shows the "no result" view, results
// are shown whenever there are some, and with neither the list holds all members.
void PcSelectMemberPage::rebuildMembers()
{
    if (!m_logic) {
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(m_members->layout());
    clearLayout(column);
    const PcSelectMemberState& state = m_logic->state;
    const bool searching = !state.searchText.value().isEmpty();
    if (searching && state.searchResults.isEmpty()) {
        showNoSearchResult(memberPickerLook(), column, m_members);
        return;
    }
    const QList<Members> shown = state.searchResults.isEmpty() ? state.members.value() : state.searchResults.value();
    const QPointer<PcSelectMemberLogic> logic = m_logic;
    const PeoplePickerLook look = memberPickerLook();
    for (const Members& listed : shown) {
        // A search result is a copy of its own and can carry an outdated selection mark. The entry
        // with the same two ids in the member list replaces it, so a member marked there is ticked
        // in the results too; without such an entry the result is used as it is.
        Members current = listed;
        for (const Members& entry : state.members.value()) {
            if (entry.userUUid == listed.userUUid && entry.userId == listed.userId) {
                current = entry;
            }
        }
        // A mark that was never set counts as not selected.
        const QString box = current.isSelected.value_or(false) ? QStringLiteral("ic_selected_box")
                                                               : QStringLiteral("ic_unselected_box");
        auto* tick = new QLabel;
        tick->setObjectName(QStringLiteral("tick"));
        tick->setPixmap(uiAssetPixmap(box, QSize(18, 18)));
        tick->setProperty("asset", box);
        // The row's callback keeps its own copy of the member, since the local list ends with this
        // call, and a guarded pointer, since the logic can be removed while the row still exists.
        column->addWidget(peopleRow(
            look.row, tick, current.avatar.value_or(QString()), current.name(),
            [logic, current] {
                if (logic) {
                    logic->selectFriend(current);
                }
            },
            m_members));
    }
    column->addStretch();
}

// Besides the chips, this refreshes the count and the finish button, so all three follow each
// change of the selection together.
void PcSelectMemberPage::rebuildChosen()
{
    if (!m_logic) {
        return;
    }
    auto* grid = static_cast<QGridLayout*>(m_chosen->layout());
    clearLayout(grid);
    const QList<Members> chosen = m_logic->state.selected.value();
    const QPointer<PcSelectMemberLogic> logic = m_logic;
    QList<QWidget*> chips;
    for (const Members& member : chosen) {
        chips.append(new MemberSelectWidget(
            member,
            [logic](const Members& removed) {
                if (logic) {
                    logic->deleteSelectedFriend(removed);
                }
            },
            m_chosen));
    }
    fillChosenGrid(memberPickerLook(), grid, chips);
    m_count->setText(chosenCountText(chosen.size()));
    m_finish->setEnabledLook(m_logic->canFinish());
}

// Answers with no value at all, which the caller can tell from a list that is empty. The handler
// is copied for the same reason as in the logic's callback.
void PcSelectMemberPage::cancel()
{
    if (onClose) {
        const auto close = onClose;
        close(std::nullopt);
    }
}

// The condition is tested again here, so the result does not depend on how the button looks. The
// page does not close itself; that is left to the logic's closeDialog callback.
void PcSelectMemberPage::finish()
{
    if (m_logic && m_logic->canFinish()) {
        m_logic->finish();
    }
}

// Gives the picked people, or no value when the user cancels, when the dialog closes in another
// way, or at once when there is no host to show it on.
QCoro::Task<std::optional<QList<ChatUserModel>>> openPcSelectMember(QVariantMap arguments)
{
    OverlayHost* host = OverlayHost::currentFor("the group member picker");
    if (!host) {
        co_return std::nullopt;
    }
    // Shared between this coroutine and the page's handler, so the answer stays valid whichever of
    // the two ends first.
    auto answer = std::make_shared<std::optional<QList<ChatUserModel>>>();
    auto* page = new PcSelectMemberPage(std::move(arguments));
    QPointer<OverlayHost> watched(host);
    const OverlayHost::Id id = host->showDialog(page, false);
    // The handler can be set only after showDialog(), because it needs the dialog's id. It stores
    // the answer before dismissing, so the answer is there when the wait below ends.
    page->onClose = [answer, watched, id](std::optional<QList<ChatUserModel>> chosen) {
        *answer = std::move(chosen);
        if (watched) {
            watched->dismissId(id);
        }
    };
    // The signal reports the closing of any overlay, so other ids are skipped: while waiting for
    // 7, a reported 5 leads to another round. The host is tested again each time, as it may be
    // gone by then.
    while (watched && watched->isOpen(id)) {
        const auto closedId = co_await qCoro(watched.data(), &OverlayHost::overlayClosed);
        if (closedId == id) {
            break;
        }
    }
    // Comes after the wait because the open page works with this logic. Removing it lets the next
    // dialog start without the old search text and selection.
    framework::Registry::instance().remove<PcSelectMemberLogic>();
    co_return *answer;
}

} // namespace app
