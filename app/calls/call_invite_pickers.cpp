#include "app/calls/call_invite_pickers.h"

#include "app/core/text_utils.h"
#include "app/messaging/contact_manage_service.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "app/service/files/image_utils.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {
QString pickerText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

bool sameFriend(const FriendList& a, const FriendList& b)
{
    if (a.userId && b.userId) {
        return *a.userId == *b.userId;
    }
    return a.userUUid == b.userUUid;
}

QString pickerDisplayName(const FriendList& candidate)
{
    if (candidate.friendRemark && !candidate.friendRemark->isEmpty()) {
        return *candidate.friendRemark;
    }
    return candidate.nickName.value_or(QString());
}

// Flips the candidate's selection in the chosen list and its flag among the candidates; answers whether it is
// now chosen.
void toggleChosen(const FriendList& candidate, framework::RxList<FriendList>& friends,
                  framework::RxList<FriendList>& selected)
{
    const bool nowSelected = !candidate.isSelected.value_or(false);
    friends.update([&](QList<FriendList>& list) {
        for (FriendList& entry : list) {
            if (sameFriend(entry, candidate)) {
                entry.isSelected = nowSelected;
            }
        }
    });
    selected.update([&](QList<FriendList>& list) {
        list.removeIf([&](const FriendList& entry) { return sameFriend(entry, candidate); });
        if (nowSelected) {
            FriendList chosen = candidate;
            chosen.isSelected = true;
            list.append(chosen);
        }
    });
}

QLabel* pickerPicture(const QString& asset, QSize size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("tick"));
    label->setFixedSize(size);
    const QPixmap picture(ImageUtils::assetFile(asset));
    if (!picture.isNull()) {
        label->setPixmap(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    label->setProperty("asset", asset);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A row of the candidate list: a tap anywhere on it chooses or unchooses the friend.
class PickerCandidateRow final : public QWidget {
public:
    PickerCandidateRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("candidateRow"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap) {
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

bool isInCall(const FriendList& candidate, const QList<ChatUserModel>& members)
{
    const QString uuid = candidate.userUUid.value_or(QString());
    return std::any_of(members.begin(), members.end(),
                       [&](const ChatUserModel& member) { return !uuid.isEmpty() && member.uuid == uuid; });
}

// The room page's picker.

void FriendListLogic::selectFriend(const FriendList& tapped)
{
    // A copy: the tapped record may be an entry of the lists changed below.
    const FriendList candidate = tapped;
    if (isInCall(candidate, state.userList)) {
        return;
    }
    toggleChosen(candidate, state.friends, state.selected);
    scrollToMax();
    state.friends.refresh();
    state.searchText.setValue(QString());
}

void FriendListLogic::scrollToMax()
{
    const QPointer<QScrollArea> scroll = state.selectedScroll;
    QTimer::singleShot(kScrollDelayMs, this, [scroll] {
        if (!scroll) {
            return;
        }
        QScrollBar* bar = scroll->horizontalScrollBar();
        auto* run = new QPropertyAnimation(bar, "value", bar);
        run->setDuration(kScrollMs);
        run->setEasingCurve(QEasingCurve::Linear);
        run->setEndValue(bar->maximum());
        run->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// The bindings: each registers its logic with a new state on first use.

void FriendListBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<FriendListLogic>()) {
        registry.lazyPut<FriendListLogic>([] { return std::make_unique<FriendListLogic>(); });
    }
}

void SelectFriendBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<SelectFriendLogic>()) {
        registry.lazyPut<SelectFriendLogic>([] { return std::make_unique<SelectFriendLogic>(); });
    }
}

void GroupListBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<GroupListLogic>()) {
        registry.lazyPut<GroupListLogic>([] { return std::make_unique<GroupListLogic>(); });
    }
    SelectFriendBinding().dependencies();
}

// The desktop picker's logic.

void PcFriendListLogic::selectFriend(const FriendList& tapped)
{
    const FriendList candidate = tapped;
    if (isInCall(candidate, state.roomMembers)) {
        return;
    }
    toggleChosen(candidate, state.friends, state.selected);
    state.friends.refresh();
    state.searchText.setValue(QString());
}

void PcFriendListLogic::deleteSelectedFriend(const FriendList& removed)
{
    const FriendList chosen = removed;
    state.selected.update(
        [&](QList<FriendList>& list) { list.removeIf([&](const FriendList& entry) { return sameFriend(entry, chosen); }); });
    state.friends.update([&](QList<FriendList>& list) {
        for (FriendList& entry : list) {
            if (sameFriend(entry, chosen)) {
                entry.isSelected = false;
            }
        }
    });
    state.searchText.setValue(QString());
}

qreal PcFriendListLogic::getOpacity(const FriendList& candidate) const
{
    return isInCall(candidate, state.roomMembers) ? kInCallOpacity : 1.0;
}

void PcFriendListLogic::searchFriend(const QString& text)
{
    QList<FriendList> results;
    if (!text.isEmpty()) {
        for (const FriendList& candidate : state.friends.value()) {
            if (pickerDisplayName(candidate).contains(text, Qt::CaseInsensitive) ||
                candidate.nickName.value_or(QString()).contains(text, Qt::CaseInsensitive)) {
                results.append(candidate);
            }
        }
    }
    state.searchResults.assign(results);
}

// The desktop group-member picker.

PcSelectMemberPage::PcSelectMemberPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcSelectMemberPage"));
    framework::Registry& registry = framework::Registry::instance();
    m_logic = registry.isRegistered<PcSelectMemberLogic>() ? &registry.find<PcSelectMemberLogic>()
                                                          : &registry.put(std::make_unique<PcSelectMemberLogic>());
}

// The desktop friend picker's page.

const QString PcFriendListPage::kLogicTag = QStringLiteral("callWindowInvite");

PcFriendListPage::PcFriendListPage(PcFriendListArguments arguments, std::optional<QList<FriendList>> candidates,
                                   QWidget* parent)
    : QWidget(parent)
    , m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("pcFriendListPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#pcFriendListPage { background: white; border-radius: 12px; }"));
    setFixedSize(560, 420);
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<PcFriendListLogic>(kLogicTag, true);
    m_logic = &registry.put(std::make_unique<PcFriendListLogic>(), kLogicTag);
    PcFriendListState& state = m_logic->state;
    state.roomMembers = m_arguments.roomMembers;
    state.userId = m_arguments.userId;
    state.isGroup = m_arguments.isGroup;
    state.groupId = m_arguments.groupId;
    if (!candidates) {
        // Until the picker loads its candidates from the server: the friends of the contact store.
        const std::vector<FriendList> stored = ContactManageSevice::instance().friends.toList();
        candidates = QList<FriendList>(stored.begin(), stored.end());
    }
    state.friends.assign(*candidates);

    auto* panels = new QHBoxLayout(this);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("candidatePanel"));
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(16, 16, 8, 16);
    leftColumn->setSpacing(10);
    m_search = new QLineEdit(left);
    m_search->setObjectName(QStringLiteral("friendSearch"));
    m_search->setPlaceholderText(pickerText("search"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: #F5F5F7; border: none; border-radius: 6px; "
                                           "padding: 6px 10px; color: #262626; }"));
    leftColumn->addWidget(m_search);
    auto* candidateScroll = new QScrollArea(left);
    candidateScroll->setFrameShape(QFrame::NoFrame);
    candidateScroll->setStyleSheet(QStringLiteral("QScrollArea, #candidates { background: white; }"));
    candidateScroll->setWidgetResizable(true);
    m_candidates = new QWidget;
    m_candidates->setObjectName(QStringLiteral("candidates"));
    new QVBoxLayout(m_candidates);
    candidateScroll->setWidget(m_candidates);
    leftColumn->addWidget(candidateScroll, 1);
    panels->addWidget(left, 1);

    auto* line = new QWidget(this);
    line->setFixedWidth(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #EEEEF2;"));
    panels->addWidget(line);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("chosenPanel"));
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(12, 16, 16, 16);
    rightColumn->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(makePlainLabel(pickerText("select_members"), uiFont(14, 500), QColor(0x262626),
                                     Qt::AlignLeft | Qt::AlignVCenter, right));
    header->addStretch();
    m_count = makePlainLabel(QString(), uiFont(12), QColor(0x8C8C99), Qt::AlignRight | Qt::AlignVCenter, right);
    m_count->setObjectName(QStringLiteral("chosenCount"));
    header->addWidget(m_count);
    rightColumn->addLayout(header);
    auto* chosenScroll = new QScrollArea(right);
    chosenScroll->setFrameShape(QFrame::NoFrame);
    chosenScroll->setStyleSheet(QStringLiteral("QScrollArea, #chosenGrid { background: white; }"));
    chosenScroll->setWidgetResizable(true);
    m_chosen = new QWidget;
    m_chosen->setObjectName(QStringLiteral("chosenGrid"));
    new QGridLayout(m_chosen);
    chosenScroll->setWidget(m_chosen);
    rightColumn->addWidget(chosenScroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancelWords = makePlainLabel(pickerText("cancel"), uiFont(14), QColor(0x6715FF), Qt::AlignCenter, nullptr);
    auto* cancelButton = new ThrottleButton([this] { cancel(); }, cancelWords, right);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAttribute(Qt::WA_StyledBackground);
    cancelButton->setStyleSheet(QStringLiteral("#cancelButton { background: #F1EBFF; border-radius: 8px; }"));
    cancelButton->setFixedHeight(36);
    buttons->addWidget(cancelButton);
    auto* finishWords = makePlainLabel(pickerText("finished"), uiFont(14), Qt::white, Qt::AlignCenter, nullptr);
    finishWords->setObjectName(QStringLiteral("finishText"));
    m_finish = new ThrottleButton([this] { finish(); }, finishWords, right);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    m_finish->setAttribute(Qt::WA_StyledBackground);
    m_finish->setFixedHeight(36);
    buttons->addWidget(m_finish);
    rightColumn->addLayout(buttons);
    panels->addWidget(right, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic->state.searchText.setValue(text);
        m_logic->searchFriend(text);
        rebuildCandidates();
    });
    state.searchText.listen(this, [this](const QString& text) {
        if (m_search->text() != text) {
            m_search->setText(text);
        }
    });
    state.friends.listen(this, [this](const QList<FriendList>&) { rebuildCandidates(); });
    state.selected.listen(this, [this](const QList<FriendList>&) { rebuildChosen(); });
    rebuildCandidates();
    rebuildChosen();
}

PcFriendListPage::~PcFriendListPage()
{
    framework::Registry::instance().remove<PcFriendListLogic>(kLogicTag, true);
}

void PcFriendListPage::rebuildCandidates()
{
    QLayout* column = m_candidates->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const PcFriendListState& state = m_logic->state;
    const bool searching = !state.searchText.value().isEmpty();
    if (searching && state.searchResults.isEmpty()) {
        auto* none = makePlainLabel(pickerText("no_search_result"), uiFont(13), QColor(0x8C8C99), Qt::AlignCenter,
                                    m_candidates);
        none->setObjectName(QStringLiteral("noSearchResult"));
        column->addWidget(none);
        static_cast<QVBoxLayout*>(column)->addStretch();
        return;
    }
    const QList<FriendList> shown = searching ? state.searchResults.value() : state.friends.value();
    const QPointer<PcFriendListLogic> logic = m_logic;
    for (const FriendList& candidate : shown) {
        FriendList current = candidate;
        for (const FriendList& entry : state.friends.value()) {
            if (sameFriend(entry, candidate)) {
                current = entry;
            }
        }
        auto* row = new PickerCandidateRow(
            [logic, current] {
                if (logic) {
                    logic->selectFriend(current);
                }
            },
            m_candidates);
        row->setFixedHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(10);
        QLabel* tick = pickerPicture(current.isSelected.value_or(false) ? QStringLiteral("assets/images/chat/pitch_on.png")
                                                                       : QStringLiteral("assets/images/chat/pitch_off.png"),
                                     QSize(18, 18), row);
        auto* faded = new QGraphicsOpacityEffect(tick);
        faded->setOpacity(m_logic->getOpacity(current));
        tick->setGraphicsEffect(faded);
        tick->setProperty("opacity", m_logic->getOpacity(current));
        line->addWidget(tick);
        ImageLoadOptions look;
        look.width = 32;
        look.height = 32;
        look.radius = 8;
        auto* avatar = new ImageLoad(current.avatar.value_or(QString()), look, row);
        avatar->setFixedSize(32, 32);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(avatar);
        auto* name = makePlainLabel(pickerDisplayName(current), uiFont(13), QColor(0x262626), Qt::AlignLeft | Qt::AlignVCenter,
                                    row);
        name->setObjectName(QStringLiteral("name"));
        line->addWidget(name, 1);
        column->addWidget(row);
    }
    static_cast<QVBoxLayout*>(column)->addStretch();
}

void PcFriendListPage::rebuildChosen()
{
    auto* grid = static_cast<QGridLayout*>(m_chosen->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const QList<FriendList> chosen = m_logic->state.selected.value();
    const QPointer<PcFriendListLogic> logic = m_logic;
    constexpr int kColumns = 4;
    for (int index = 0; index < chosen.size(); ++index) {
        const FriendList entry = chosen.at(index);
        // Until the chosen friend's own widget lands: its avatar, its name and a remove action.
        auto* tile = new QWidget(m_chosen);
        tile->setObjectName(QStringLiteral("chosenFriend"));
        tile->setFixedSize(56, 70);
        ImageLoadOptions look;
        look.width = 40;
        look.height = 40;
        look.radius = 8;
        auto* avatar = new ImageLoad(entry.avatar.value_or(QString()), look, tile);
        avatar->setGeometry(8, 4, 40, 40);
        auto* name = makePlainLabel(IMStringUtils::ellipsis(pickerDisplayName(entry), 5), uiFont(11), QColor(0x595966),
                                    Qt::AlignCenter, tile);
        name->setObjectName(QStringLiteral("name"));
        name->setGeometry(0, 48, 56, 18);
        if (entry.userId.value_or(-1) != m_arguments.userId.toLongLong() || m_arguments.userId.isEmpty()) {
            auto* cross = makePlainLabel(QStringLiteral("×"), uiFont(11, 600), Qt::white, Qt::AlignCenter, nullptr);
            auto* remove = new ThrottleButton(
                [logic, entry] {
                    if (logic) {
                        logic->deleteSelectedFriend(entry);
                    }
                },
                cross, tile);
            remove->setObjectName(QStringLiteral("removeChosen"));
            remove->setAttribute(Qt::WA_StyledBackground);
            remove->setStyleSheet(QStringLiteral("#removeChosen { background: #B4B4BC; border-radius: 7px; }"));
            remove->setGeometry(40, 0, 14, 14);
        }
        grid->addWidget(tile, index / kColumns, index % kColumns, Qt::AlignTop | Qt::AlignLeft);
    }
    grid->setRowStretch(static_cast<int>((chosen.size() + kColumns - 1) / kColumns), 1);
    grid->setColumnStretch(kColumns, 1);
    m_count->setText(QString::number(chosen.size()) + QLatin1Char(' ') + pickerText("contacts"));
    const bool any = !chosen.isEmpty();
    m_finish->setProperty("enabledLook", any);
    m_finish->setStyleSheet(any ? QStringLiteral("#finishButton { background: #6715FF; border-radius: 8px; } "
                                                 "QLabel { color: white; }")
                                : QStringLiteral("#finishButton { background: #E6DDFB; border-radius: 8px; } "
                                                 "QLabel { color: #C4C4CC; }"));
}

void PcFriendListPage::cancel()
{
    if (onClose) {
        const auto close = onClose;
        close(std::nullopt);
    }
}

void PcFriendListPage::finish()
{
    const QList<FriendList> chosen = m_logic->state.selected.value();
    if (chosen.isEmpty()) {
        return;
    }
    QList<ChatUserModel> participants;
    for (const FriendList& entry : chosen) {
        participants.append(ChatUserModel::fromFriendListItem(entry, m_arguments.channelName));
    }
    if (onClose) {
        const auto close = onClose;
        close(participants);
    }
}

namespace {
const bool kInvitePickersRegistered =
    PageSources::registerPage(QStringLiteral("/invite_friends"), {nullptr, std::make_shared<FriendListBinding>()}) &&
    PageSources::registerPage(QStringLiteral("/group_member_list"), {nullptr, std::make_shared<GroupListBinding>()});
} // namespace

} // namespace app
