#include "app/calls/room/invite_pages.h"

#include "app/core/json_variant.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/index_bar_list.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/service/files/image_utils.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {
QString invitePageText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

// A row of an invitation list: a tap anywhere on it picks or unpicks.
class InviteRow final : public QWidget {
public:
    InviteRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("inviteRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#inviteRow { background: white; }"));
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

// The check mark, the avatar, the name the row is filed under (remark, else nickname) and a divider.
QWidget* inviteRow(bool picked, qreal opacity, const QString& avatar, const QString& name, std::function<void()> onTap)
{
    auto* row = new InviteRow(std::move(onTap), nullptr);
    row->setFixedHeight(64);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(16, 0, 0, 0);
    column->setSpacing(0);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    const QString mark = picked ? QStringLiteral("assets/images/chat/pitch_on-v4.png")
                                : QStringLiteral("assets/images/chat/pitch_off-v4.png");
    auto* tick = new QLabel(row);
    tick->setObjectName(QStringLiteral("tick"));
    tick->setFixedSize(20, 20);
    tick->setPixmap(QPixmap(ImageUtils::assetFile(mark)).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    tick->setProperty("asset", mark);
    tick->setProperty("opacity", opacity);
    if (opacity < 1.0) {
        auto* faded = new QGraphicsOpacityEffect(tick);
        faded->setOpacity(opacity);
        tick->setGraphicsEffect(faded);
    }
    line->addWidget(tick);
    ImageLoadOptions look;
    look.width = 40;
    look.height = 40;
    look.radius = 8;
    auto* picture = new ImageLoad(avatar, look, row);
    picture->setFixedSize(40, 40);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(picture);
    auto* label = makePlainLabel(name, uiFont(15), QColor(0x262626), Qt::AlignLeft | Qt::AlignVCenter, row);
    label->setObjectName(QStringLiteral("name"));
    line->addWidget(label, 1);
    column->addLayout(line, 1);
    auto* divider = new QWidget(row);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: #F0F0F3;"));
    column->addWidget(divider);
    return row;
}

template <typename Person> QStringList inviteBarLetters(const QList<Person>& people)
{
    QStringList letters;
    for (const Person& person : people) {
        const QString letter = call_people::letterOf(person);
        if (!letters.contains(letter)) {
            letters.append(letter);
        }
    }
    return letters;
}

void closeInvitePage(const std::optional<QList<ChatUserModel>>& chosen)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    if (chosen) {
        navigator->closeWithResult(QVariant::fromValue(*chosen));
    } else {
        navigator->back();
    }
}
} // namespace

// The picked strip.

InvitePickedStrip::InvitePickedStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pickedStrip"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, #pickedRow { background: transparent; }"));
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("pickedRow"));
    m_scroll->setWidget(m_row);
    line->addWidget(m_scroll);
    setFixedHeight(kAvatarStep);
    setAvatars({});
}

void InvitePickedStrip::setAvatars(const QStringList& avatars)
{
    for (QWidget* old : m_row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    m_count = static_cast<int>(avatars.size());
    for (int index = 0; index < m_count; ++index) {
        ImageLoadOptions look;
        look.width = 32;
        look.height = 32;
        look.radius = 6;
        auto* picture = new ImageLoad(avatars.at(index), look, m_row);
        picture->setObjectName(QStringLiteral("pickedAvatar"));
        picture->setGeometry(index * kAvatarStep, 2, 32, 32);
        picture->show();
    }
    m_row->setFixedSize(std::max(1, m_count * kAvatarStep), kAvatarStep);
    setVisible(m_count > 0);
    setFixedWidth(std::max(0, stripWidth()));
    setContentsMargins(indent(), 0, 0, 0);
    if (m_count > 0) {
        setFixedWidth(stripWidth() + indent());
    }
}

int InvitePickedStrip::stripWidth() const { return m_count > 4 ? kMaxWidth : m_count * kAvatarStep; }

int InvitePickedStrip::indent() const { return m_count > 0 && m_count <= 4 ? kIndent : 0; }

// The frame of both pages.

InvitePageFrame::InvitePageFrame(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* searchRow = new QWidget(this);
    searchRow->setObjectName(QStringLiteral("inviteSearchRow"));
    searchRow->setFixedHeight(56);
    auto* line = new QHBoxLayout(searchRow);
    line->setContentsMargins(0, 10, 16, 10);
    line->setSpacing(8);
    m_strip = new InvitePickedStrip(searchRow);
    line->addWidget(m_strip);
    auto* searchBox = new QWidget(searchRow);
    searchBox->setObjectName(QStringLiteral("inviteSearchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    searchBox->setStyleSheet(QStringLiteral("#inviteSearchBox { background: #F5F5F7; border-radius: 8px; }"));
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(10, 0, 10, 0);
    searchLine->setSpacing(6);
    auto* icon = new QLabel(searchBox);
    icon->setObjectName(QStringLiteral("ic_search"));
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_search"), QSize(16, 16), QColor(0x8C8C99)));
    searchLine->addWidget(icon);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("inviteSearch"));
    m_search->setPlaceholderText(invitePageText("search"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #262626; }"));
    searchLine->addWidget(m_search, 1);
    line->addSpacing(0);
    line->addWidget(searchBox, 1);
    column->addWidget(searchRow);
    m_body = new QStackedWidget(this);
    m_list = new IndexBarList(m_body);
    m_body->addWidget(m_list);
    auto* none = makePlainLabel(invitePageText("no_search_result"), uiFont(14), QColor(0x8C8C99), Qt::AlignCenter, m_body);
    none->setObjectName(QStringLiteral("noSearchResult"));
    m_body->addWidget(none);
    column->addWidget(m_body, 1);
}

void InvitePageFrame::setBar(QWidget* bar) { static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar); }

void InvitePageFrame::followLoading(const framework::Rx<bool>& loading)
{
    m_loading = new LoadingBox(QString(), this);
    m_loading->setFixedSize(96, 96);
    m_loading->setVisible(loading.value());
    loading.listen(this, [this](bool on) {
        m_loading->setVisible(on);
        m_loading->raise();
    });
}

void InvitePageFrame::followSearch(QObject* owner, framework::Rx<QString>& text, std::function<void()> rebuild)
{
    const QPointer<QObject> alive(owner);
    connect(m_search, &QLineEdit::textChanged, this, [alive, &text](const QString& typed) {
        if (alive) {
            text.setValue(typed);
        }
    });
    text.listen(this, [this, rebuild = std::move(rebuild)](const QString& value) {
        if (m_search->text() != value) {
            m_search->setText(value);
        }
        rebuild();
    });
}

void InvitePageFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_loading) {
        m_loading->move((width() - m_loading->width()) / 2, (height() - m_loading->height()) / 2);
    }
}

void InvitePageFrame::showNoResult(bool none) { m_body->setCurrentIndex(none ? 1 : 0); }

bool InvitePageFrame::showsNoResult() const { return m_body->currentIndex() == 1; }

// The friend page.

FriendListPage::FriendListPage(QWidget* parent)
    : InvitePageFrame(parent)
{
    setObjectName(QStringLiteral("friendListPage"));
    setStyleSheet(QStringLiteral("#friendListPage { background: white; }"));
    m_logic = &framework::Registry::instance().find<FriendListLogic>();
    FriendListState& state = m_logic->state;
    state.selectedScroll = m_strip->scrollArea();

    auto* arrow = new QLabel;
    arrow->setFixedSize(24, 24);
    arrow->setPixmap(QPixmap(ImageUtils::assetFile(QStringLiteral("assets/images/right-arrow-v4.png")))
                         .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_back = new ThrottleButton([] { closeInvitePage(std::nullopt); }, arrow, nullptr);
    m_back->setObjectName(QStringLiteral("inviteBack"));
    m_back->setFixedSize(44, 44);
    m_selectText = makePlainLabel(QString(), uiFont(15, 600), QColor(0x6715FF), Qt::AlignCenter, nullptr);
    const QPointer<FriendListLogic> logic = m_logic;
    m_select = new ThrottleButton(
        [logic] {
            if (logic) {
                closeInvitePage(logic->inviteFriend());
            }
        },
        m_selectText, nullptr);
    m_select->setObjectName(QStringLiteral("inviteSelect"));
    m_select->setFixedSize(96, 40);
    IMAppBarOptions bar;
    bar.title = makePlainLabel(invitePageText("invite_page_title"), uiFont(17, 700), QColor(0x262626), Qt::AlignCenter, nullptr);
    bar.leading = m_back;
    bar.actions = {m_select};
    setBar(new IMAppBar(bar, this));

    followSearch(m_logic, state.searchText, [this] { rebuild(); });
    state.friends.listen(this, [this](const QList<FriendList>&) { rebuild(); });
    followLoading(m_logic->loading);
    state.searchResults.listen(this, [this](const QList<FriendList>&) { rebuild(); });
    state.selected.listen(this, [this](const QList<FriendList>&) { rebuild(); });
    rebuild();
}

QString FriendListPage::selectLabel() const
{
    const qsizetype count = m_logic ? m_logic->state.selected.size() : 0;
    return count == 0 ? QStringLiteral("Select") : QStringLiteral("Select(") + QString::number(count) + QLatin1Char(')');
}

void FriendListPage::rebuild()
{
    if (!m_logic) {
        return;
    }
    const FriendListState& state = m_logic->state;
    m_selectText->setText(selectLabel());
    if (showPicked(state.selected.value(), state.searchText.value(), !state.searchResults.isEmpty())) {
        return;
    }
    const QList<FriendList> shown = state.searchResults.isEmpty() ? state.friends.value() : state.searchResults.value();
    const QPointer<FriendListLogic> logic = m_logic;
    QList<IndexBarList::Entry> entries;
    for (const FriendList& person : shown) {
        FriendList current = person;
        for (const FriendList& entry : state.friends.value()) {
            if (call_people::keyOf(entry) == call_people::keyOf(person)) {
                current = entry;
            }
        }
        QWidget* row = inviteRow(current.isSelected.value_or(false), m_logic->getOpacity(current),
                                 current.avatar.value_or(QString()), current.name(), [logic, current] {
                                     if (logic) {
                                         logic->selectFriend(current);
                                     }
                                 });
        entries.append({call_people::letterOf(current), current.isShowSuspension(), row});
    }
    m_list->setEntries(entries, inviteBarLetters(state.friends.value()));
}

// The group page.

GroupListPage::GroupListPage(QWidget* parent)
    : InvitePageFrame(parent)
{
    setObjectName(QStringLiteral("groupListPage"));
    setStyleSheet(QStringLiteral("#groupListPage { background: white; }"));
    m_logic = &framework::Registry::instance().find<GroupListLogic>();
    GroupListState& state = m_logic->state;
    state.selectedScroll = m_strip->scrollArea();
    m_selectBox = new QWidget;
    m_selectBox->setObjectName(QStringLiteral("groupSelectBox"));
    {
        // Wide enough for a two-digit count: the bar places its controls once, by their sizes then.
        ActionButton widest(invitePageText("select") + QStringLiteral("(99)"), {});
        m_selectBox->setFixedSize(widest.sizeHint().width(), 40);
    }
    auto* selectLine = new QHBoxLayout(m_selectBox);
    selectLine->setContentsMargins(0, 0, 0, 0);
    selectLine->addStretch();
    ImAppBarOptions bar;
    bar.list = {m_selectBox};
    bar.onBack = [] { closeInvitePage(std::nullopt); };
    setBar(imAppBar(invitePageText("invite_page_title"), this, bar));

    followSearch(m_logic, state.searchText, [this] { rebuild(); });
    state.members.listen(this, [this](const QList<Members>&) { rebuild(); });
    followLoading(m_logic->loading);
    state.searchResults.listen(this, [this](const QList<Members>&) { rebuild(); });
    state.selected.listen(this, [this](const QList<Members>&) { rebuild(); });
    rebuild();
}

QString GroupListPage::selectLabel() const
{
    const qsizetype count = m_logic ? m_logic->state.selected.size() : 0;
    const QString word = invitePageText("select");
    return count <= 1 ? word : word + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

void GroupListPage::rebuild()
{
    if (!m_logic) {
        return;
    }
    const GroupListState& state = m_logic->state;
    const QString label = selectLabel();
    if (!m_select || m_select->property("label").toString() != label) {
        if (m_select) {
            m_select->hide();
            m_select->deleteLater();
        }
        const QPointer<GroupListLogic> logic = m_logic;
        m_select = new ActionButton(label, [logic] {
            if (logic) {
                closeInvitePage(logic->inviteFriend());
            }
        }, m_selectBox);
        m_select->setObjectName(QStringLiteral("groupSelect"));
        m_select->setProperty("label", label);
        m_selectBox->layout()->addWidget(m_select);
    }
    if (showPicked(state.selected.value(), state.searchText.value(), !state.searchResults.isEmpty())) {
        return;
    }
    const QList<Members> shown = state.searchResults.isEmpty() ? state.members.value() : state.searchResults.value();
    const QPointer<GroupListLogic> logic = m_logic;
    QList<IndexBarList::Entry> entries;
    for (const Members& member : shown) {
        Members current = member;
        for (const Members& entry : state.members.value()) {
            if (entry.userUUid == member.userUUid && entry.userId == member.userId) {
                current = entry;
            }
        }
        QWidget* row = inviteRow(current.isSelected.value_or(false), 1.0, current.avatar.value_or(QString()),
                                 current.name(), [logic, current] {
                                     if (logic) {
                                         logic->selectFriend(current);
                                     }
                                 });
        entries.append({call_people::letterOf(current), current.isShowSuspension(), row});
    }
    m_list->setEntries(entries, inviteBarLetters(state.members.value()));
}

namespace {
// "--open-argument" of "/group_member_list": the JSON object is the route's arguments.
OpenArguments groupListOpenArguments(const QString& json)
{
    OpenArguments opened;
    opened.arguments = variantOfJsonText(json).toMap();
    return opened;
}

const bool kInvitePagesRegistered =
    PageSources::registerPage(QStringLiteral("/invite_friends"),
                              {[] { return static_cast<QWidget*>(new FriendListPage); },
                               std::make_shared<FriendListBinding>()}) &&
    PageSources::registerPage(QStringLiteral("/group_member_list"),
                              {[] { return static_cast<QWidget*>(new GroupListPage); },
                               std::make_shared<GroupListBinding>()}) &&
    registerOpenArgument(QStringLiteral("/group_member_list"), groupListOpenArguments) &&
    registerOpenArgument(QStringLiteral("/invite_friends"), groupListOpenArguments);
} // namespace

} // namespace app
