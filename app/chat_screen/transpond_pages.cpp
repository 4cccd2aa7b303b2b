#include "app/chat_screen/transpond_pages.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/emoji_widget.h"
#include "app/chat_screen/nav_search_view.h"
#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/contacts/search_message_row.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/transpond_controller.h"
#include "app/service/records/message_values.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/emoji_records.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/small_views.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kPanel = 0xFFF9F8FE;

QWidget* roundAvatar(const MessageBody& conversation, int side, QWidget* parent) {
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    options.isGroup = conversation.isGroupConversation();
    const QString address = options.isGroup ? conversation.groupAvatar.value_or(QString())
                                            : conversation.avatar.value_or(QString());
    auto* avatar = new ImageLoad(address, options, parent);
    avatar->setFixedSize(side, side);
    return avatar;
}

QString nameOf(const MessageBody& conversation) {
    return conversation.isContainRemarkName() ? *conversation.remarkName
                                              : conversation.nickName.value_or(QString());
}

// The read-only search box of the forward page, and the drawn search icon it starts with.
class SearchBoxLook final : public TapArea {
public:
    SearchBoxLook(std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap), parent) {
        setFixedHeight(33);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFF3F3F6));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        const QPixmap icon = uiAssetPixmap(QStringLiteral("ic_search"), QSize(14, 14));
        if (!icon.isNull()) {
            painter.drawPixmap(10, (height() - 14) / 2, icon);
        } else {
            painter.setPen(QPen(QColor(0xFF8E8E93), 1.4));
            painter.drawEllipse(QRectF(10, (height() - 14) / 2.0, 10, 10));
        }
        painter.setPen(QColor(0xFF8E8E93));
        painter.drawText(rect().adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text("search"));
    }
};

// A target's avatar with its small delete badge at the top right.
class BadgedAvatar final : public QWidget {
public:
    BadgedAvatar(const MessageBodyPtr& conversation, std::function<void()> onDelete, QWidget* parent)
        : QWidget(parent)
        , m_channel(conversation->sendChannel) {
        setFixedSize(56, 56);
        QWidget* avatar = roundAvatar(*conversation, 48, this);
        avatar->move(0, 8);
        m_badge = new TapArea(std::move(onDelete), this);
        m_badge->setObjectName(QStringLiteral("deleteBadge"));
        m_badge->setFixedSize(12, 12);
        m_badge->move(width() - 5 - 10, 4);
        m_badge->setCursor(Qt::PointingHandCursor);
        const QPixmap picture = uiAssetPixmap(QStringLiteral("group_delete_member"), QSize(8, 8));
        auto* mark = new QLabel(m_badge);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setFixedSize(12, 12);
        if (!picture.isNull()) {
            mark->setPixmap(picture);
            mark->setAlignment(Qt::AlignCenter);
        } else {
            mark->setStyleSheet(
                QStringLiteral("background:#FF3B30;border-radius:6px;color:white;font-size:9px;"));
            mark->setText(QStringLiteral("×"));
            mark->setAlignment(Qt::AlignCenter);
        }
    }
    [[nodiscard]] const QString& channel() const { return m_channel; }
    [[nodiscard]] TapArea* badge() const { return m_badge; }

private:
    QString m_channel;
    TapArea* m_badge = nullptr;
};

// One candidate of the forward page.
class CandidateLine final : public TapArea {
public:
    CandidateLine(const MessageBodyPtr& conversation, bool multi, bool ticked, std::function<void()> onTap,
                  QWidget* parent)
        : TapArea(std::move(onTap), parent)
        , m_channel(conversation->sendChannel)
        , m_name(nameOf(*conversation)) {
        setFixedHeight(45 + 8);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 4, 16, 4);
        row->setSpacing(10);
        if (multi) {
            m_box = new library::CustomCheckBox([] {}, ticked, this);
            m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(m_box);
        } else {
            row->addSpacing(14);
        }
        row->addWidget(roundAvatar(*conversation, 37, this));
        auto* label = new QLabel(m_name, this);
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(14);
        label->setFont(font);
        row->addWidget(label, 1);
    }
    [[nodiscard]] const QString& channel() const { return m_channel; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool hasBox() const { return m_box != nullptr; }

private:
    QString m_channel;
    QString m_name;
    QWidget* m_box = nullptr;
};

} // namespace

// ---- Route arguments ----

QVariant transpondArguments(const std::vector<ChatMessagePtr>& messages) {
    return QVariant::fromValue(QList<ChatMessagePtr>(messages.begin(), messages.end()));
}

std::vector<ChatMessagePtr> transpondMessagesOf(const QVariant& arguments) {
    if (!arguments.canConvert<QList<ChatMessagePtr>>()) {
        return {};
    }
    const QList<ChatMessagePtr> list = arguments.value<QList<ChatMessagePtr>>();
    std::vector<ChatMessagePtr> messages;
    for (const ChatMessagePtr& message : list) {
        if (message) {
            messages.push_back(message);
        }
    }
    return messages;
}

// ---- The forward page ----

ZavezozorTranspondView::ZavezozorTranspondView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("transpondPage"));
    fillBackground(this, Qt::white);
    TranspondController& state = controller();
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariant arguments = navigator ? navigator->arguments() : QVariant();
    state.routeMessages = [arguments] { return transpondMessagesOf(arguments); };
    if (state.messageList.isEmpty()) {
        const std::vector<ChatMessagePtr> given = transpondMessagesOf(arguments);
        state.messageList.assign(QList<ChatMessagePtr>(given.begin(), given.end()));
    }
    state.closePage = [] {
        if (framework::Navigator* nav = framework::Navigator::instance()) {
            nav->maybeBack();
        }
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_select = new ActionButton(
        QStringLiteral("select"), [this] { tapSelect(); }, this);
    m_select->setObjectName(QStringLiteral("selectAction"));
    ImAppBarOptions bar;
    bar.list = {m_select};
    column->addWidget(imAppBar(text("transpond_select"), this, bar));

    m_targetBar = new QWidget(this);
    m_targetBar->setObjectName(QStringLiteral("targetBar"));
    m_targetBar->setFixedHeight(72);
    auto* targetRow = new QHBoxLayout(m_targetBar);
    targetRow->setContentsMargins(16, 8, 16, 8);
    targetRow->setSpacing(8);
    m_targets = new QHBoxLayout;
    m_targets->setSpacing(6);
    targetRow->addLayout(m_targets);
    m_searchBox = new SearchBoxLook([this] { tapSearch(); }, m_targetBar);
    m_searchBox->setObjectName(QStringLiteral("transpondSearch"));
    targetRow->addWidget(m_searchBox, 1);
    column->addWidget(m_targetBar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget(scroll);
    m_candidates = new QVBoxLayout(box);
    m_candidates->setContentsMargins(0, 0, 0, 0);
    m_candidates->setSpacing(0);
    scroll->setWidget(box);
    column->addWidget(scroll, 1);

    m_sendPanel = new QWidget(this);
    m_sendPanel->setObjectName(QStringLiteral("sendPanel"));
    fillBackground(m_sendPanel, QColor::fromRgba(kPanel));
    auto* panelColumn = new QVBoxLayout(m_sendPanel);
    panelColumn->setContentsMargins(12, 4, 12, 8);
    panelColumn->setSpacing(4);
    m_info = new TransmitInfoView(state.messageList.value(), m_sendPanel);
    panelColumn->addWidget(m_info);
    // The emoji panel looks the chat input's controller up when it is built.
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<ChatInputController>()) {
        registry.put(std::make_unique<ChatInputController>());
    }
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    auto* inputBox = new QWidget(m_sendPanel);
    inputBox->setStyleSheet(QStringLiteral("background:white;border-radius:8px;"));
    auto* inputBoxRow = new QHBoxLayout(inputBox);
    inputBoxRow->setContentsMargins(8, 4, 8, 4);
    m_input = new QPlainTextEdit(inputBox);
    m_input->setObjectName(QStringLiteral("transmitInput"));
    m_input->setPlaceholderText(text("write_your_message"));
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setFixedHeight(40);
    inputBoxRow->addWidget(m_input, 1);
    auto* emojiButton = new TapArea([this] { controller().isShowEmoji.setValue(true); }, inputBox);
    emojiButton->setObjectName(QStringLiteral("emojiButton"));
    emojiButton->setFixedSize(28, 28);
    auto* emojiIcon = new QLabel(emojiButton);
    emojiIcon->setPixmap(uiAssetPixmap(QStringLiteral("ic_smile_pc"), QSize(24, 24)));
    emojiIcon->setFixedSize(28, 28);
    emojiIcon->setAlignment(Qt::AlignCenter);
    inputBoxRow->addWidget(emojiButton);
    inputRow->addWidget(inputBox, 1);
    auto* send = new TapArea([this] { controller().sendMessage(); }, m_sendPanel);
    send->setObjectName(QStringLiteral("transmitSend"));
    send->setFixedSize(48, 48);
    send->setStyleSheet(QStringLiteral("background:#6715FF;border-radius:24px;"));
    send->setAttribute(Qt::WA_StyledBackground);
    auto* sendIcon = new QLabel(send);
    sendIcon->setFixedSize(48, 48);
    sendIcon->setAlignment(Qt::AlignCenter);
    const QPixmap sendPicture = uiAssetPixmap(QStringLiteral("ic_send"), QSize(22, 22), QColor(Qt::white));
    if (!sendPicture.isNull()) {
        sendIcon->setPixmap(sendPicture);
    } else {
        sendIcon->setText(QStringLiteral("➤"));
        sendIcon->setStyleSheet(QStringLiteral("color:white;font-size:18px;"));
    }
    inputRow->addWidget(send);
    panelColumn->addLayout(inputRow);
    m_emojiPanel = new QWidget(m_sendPanel);
    m_emojiPanel->setObjectName(QStringLiteral("transmitEmojiPanel"));
    m_emojiPanel->setFixedHeight(250);
    auto* emojiColumn = new QVBoxLayout(m_emojiPanel);
    emojiColumn->setContentsMargins(0, 0, 0, 0);
    emojiColumn->addWidget(new EmojiWidget({}, true, m_emojiPanel));
    panelColumn->addWidget(m_emojiPanel);
    column->addWidget(m_sendPanel);

    // The input and the controller's text follow each other; a change that ends in a line break keeps
    // the text trimmed.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        if (m_rewriting) {
            return;
        }
        QString typed = m_input->toPlainText();
        if (typed.endsWith(QLatin1Char('\n'))) {
            typed = typed.trimmed();
            m_rewriting = true;
            m_input->setPlainText(typed);
            m_input->moveCursor(QTextCursor::End);
            m_rewriting = false;
        }
        controller().leaveMessageController.setValue(typed, m_input->textCursor().position());
    });
    state.leaveMessageController.text.listen(this, [this](const QString& value) {
        if (m_input->toPlainText() == value) {
            return;
        }
        m_rewriting = true;
        m_input->setPlainText(value);
        QTextCursor cursor = m_input->textCursor();
        cursor.setPosition(qMin(int(value.size()), controller().leaveMessageController.caret.value()));
        m_input->setTextCursor(cursor);
        m_rewriting = false;
    });
    m_input->installEventFilter(this);

    state.isSingleSelect.listen(this, [this](bool) { refreshMode(); });
    state.isShowEmoji.listen(this, [this](bool) { refreshMode(); });
    state.selectedTargets.listen(this, [this](const QList<MessageBodyPtr>&) {
        rebuildTargets();
        rebuildCandidates();
    });
    state.checkStatus.listen(this, [this](const QMap<QString, bool>&) { rebuildCandidates(); });
    state.conversations.listen(this, [this](const QList<MessageBodyPtr>&) { rebuildCandidates(); });
    state.messageList.listen(
        this, [this](const QList<ChatMessagePtr>& messages) { m_info->setMessages(messages); });
    rebuildTargets();
    rebuildCandidates();
    refreshMode();
}

TranspondController& ZavezozorTranspondView::controller() const {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<TranspondController>()) {
        registry.put(std::make_unique<TranspondController>());
    }
    return registry.find<TranspondController>();
}

void ZavezozorTranspondView::refreshMode() {
    const TranspondController& state = controller();
    const bool multi = !state.isSingleSelect.value();
    m_select->setVisible(!multi);
    m_sendPanel->setVisible(multi);
    m_emojiPanel->setVisible(multi && state.isShowEmoji.value());
    rebuildCandidates();
}

void ZavezozorTranspondView::rebuildCandidates() {
    clearLayout(m_candidates);
    TranspondController& state = controller();
    const bool multi = !state.isSingleSelect.value();
    QPointer<ZavezozorTranspondView> self(this);
    bool first = true;
    for (const MessageBodyPtr& conversation : state.conversations.value()) {
        if (!conversation) {
            continue;
        }
        if (!first) {
            auto* divider = new QFrame(m_candidates->parentWidget());
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color:#F0F0F0;"));
            m_candidates->addWidget(divider);
        }
        first = false;
        const QString channel = conversation->sendChannel;
        auto* row = new CandidateLine(
            conversation, multi, state.getCheckStatus(channel),
            [self, channel] {
                if (self) {
                    self->tapCandidate(channel);
                }
            },
            m_candidates->parentWidget());
        row->setObjectName(channel);
        m_candidates->addWidget(row);
    }
    m_candidates->addStretch(1);
}

void ZavezozorTranspondView::rebuildTargets() {
    clearLayout(m_targets);
    QPointer<ZavezozorTranspondView> self(this);
    const QList<MessageBodyPtr> targets = controller().selectedTargets.value();
    for (const MessageBodyPtr& target : targets) {
        if (!target) {
            continue;
        }
        const QString channel = target->sendChannel;
        auto* avatar = new BadgedAvatar(
            target,
            [self, channel] {
                if (self) {
                    self->tapBadge(channel);
                }
            },
            m_targetBar);
        avatar->setObjectName(channel);
        m_targets->addWidget(avatar);
    }
}

QStringList ZavezozorTranspondView::candidateNames() const {
    QStringList names;
    for (int i = 0; i < m_candidates->count(); ++i) {
        if (auto* row = dynamic_cast<CandidateLine*>(m_candidates->itemAt(i)->widget())) {
            names << row->name();
        }
    }
    return names;
}

int ZavezozorTranspondView::checkBoxCount() const {
    int count = 0;
    for (int i = 0; i < m_candidates->count(); ++i) {
        if (auto* row = dynamic_cast<CandidateLine*>(m_candidates->itemAt(i)->widget());
            row && row->hasBox()) {
            ++count;
        }
    }
    return count;
}

int ZavezozorTranspondView::targetAvatarCount() const {
    int count = 0;
    for (int i = 0; i < m_targets->count(); ++i) {
        count += dynamic_cast<BadgedAvatar*>(m_targets->itemAt(i)->widget()) != nullptr ? 1 : 0;
    }
    return count;
}

bool ZavezozorTranspondView::tapCandidate(const QString& channel) {
    TranspondController& state = controller();
    for (const MessageBodyPtr& conversation : state.conversations.value()) {
        if (!conversation || conversation->sendChannel != channel) {
            continue;
        }
        reportUsage(QStringLiteral("ael***006"));
        if (state.isSingleSelect.value()) {
            state.jumpToChatroomTransmitMessage(conversation);
        } else {
            reportUsage(QStringLiteral("ael***005"));
            state.addCheckValue(channel, !state.getCheckStatus(channel));
        }
        return true;
    }
    return false;
}

bool ZavezozorTranspondView::tapBadge(const QString& channel) {
    TranspondController& state = controller();
    if (!state.targetChannels().contains(channel)) {
        return false;
    }
    reportUsage(QStringLiteral("ael***002"));
    state.removeTargetsOf(channel);
    state.addCheckValue(channel, false);
    return true;
}

void ZavezozorTranspondView::tapSelect() {
    controller().isSingleSelect.setValue(false);
}

void ZavezozorTranspondView::tapSearch() {
    reportUsage(QStringLiteral("ael***003"));
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->tryOpen(QStringLiteral("/contacts_search"));
    }
}

bool ZavezozorTranspondView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            controller().leaveMessageFocus.setValue(event->type() == QEvent::FocusIn);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                editingComplete();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZavezozorTranspondView::editingComplete() {
    const QString next = m_input->toPlainText() + QLatin1Char('\n');
    m_rewriting = true;
    m_input->setPlainText(next);
    m_input->moveCursor(QTextCursor::End);
    m_rewriting = false;
    controller().leaveMessageController.setValue(next, int(next.size()));
}

// ---- The target search ----

std::vector<SearchPageRow> searchPageRows(int tab, int friends, int groups, int services, int messages) {
    using Kind = SearchPageRow::Kind;
    struct Section {
        int tab;
        const char* title;
        Kind kind;
        int first;
        int count;
    };
    const Section sections[] = {
        {1, "my_friends", Kind::friendHit, 0, friends},
        {2, "group_chat", Kind::groupHit, friends, groups},
        {3, "service_number", Kind::serviceHit, friends + groups, services},
        {4, "message", Kind::messageHit, 0, messages},
    };
    std::vector<SearchPageRow> rows;
    for (const Section& section : sections) {
        if ((tab != 0 && tab != section.tab) || section.count <= 0) {
            continue;
        }
        rows.push_back({Kind::title, QString::fromLatin1(section.title), -1});
        for (int i = 0; i < section.count; ++i) {
            rows.push_back({section.kind, QString(), section.first + i});
        }
    }
    return rows;
}

QString searchPageUsageCode(int tab, SearchPageRow::Kind kind) {
    using Kind = SearchPageRow::Kind;
    if (tab == 0) {
        switch (kind) {
        case Kind::friendHit:
            return QStringLiteral("aeo***007");
        case Kind::groupHit:
            return QStringLiteral("aeo***008");
        case Kind::serviceHit:
            return QStringLiteral("aeo***009");
        case Kind::messageHit:
            return QStringLiteral("aeo***0010");
        case Kind::title:
            return {};
        }
    }
    switch (kind) {
    case Kind::friendHit:
        return QStringLiteral("aeo***003");
    case Kind::groupHit:
        return QStringLiteral("aeo***004");
    case Kind::serviceHit:
        return QStringLiteral("aeo***005");
    case Kind::messageHit:
        return QStringLiteral("aeo***006");
    case Kind::title:
        break;
    }
    return {};
}

int searchTabMargin(const QString& languageCode) {
    return languageCode == QLatin1String("zh") ? 25 : 10;
}

const std::vector<ZavezozorSearchView::Tab>& ZavezozorSearchView::tabs() {
    static const std::vector<Tab> all = {{QStringLiteral("tab_all"), 0},
                                         {QStringLiteral("contacts"), 1},
                                         {QStringLiteral("group_chat"), 2},
                                         {QStringLiteral("message"), 4}};
    return all;
}

ZavezozorSearchView::ZavezozorSearchView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactsSearchPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const SearchPageBar parts = makeSearchPageBar(this, QStringLiteral("searchBox"), QStringLiteral("searchField"));
    QWidget* bar = parts.bar;
    QHBoxLayout* barRow = parts.barRow;
    QWidget* box = parts.box;
    QHBoxLayout* boxRow = parts.boxRow;
    QLineEdit* field = parts.field;
    m_field = field;
    auto* clear = new TapArea(
        [field] {
            reportUsage(QStringLiteral("aeo***001"));
            field->clear();
        },
        box);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setFixedSize(16, 16);
    clear->setStyleSheet(QStringLiteral("background:#C7C7CC;border-radius:8px;"));
    clear->setAttribute(Qt::WA_StyledBackground);
    clear->hide();
    boxRow->addWidget(clear);
    barRow->addWidget(box, 1);
    auto* cancel = new ActionButton(
        QStringLiteral("cancel"),
        [] {
            reportUsage(QStringLiteral("aeo***002"));
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        },
        bar);
    barRow->addWidget(cancel);
    column->addWidget(new BrCustomAppbar(bar, this));

    auto* tabBar = new QWidget(this);
    tabBar->setFixedHeight(45);
    auto* tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 6, 0, 6);
    tabRow->setSpacing(0);
    const int margin = searchTabMargin(framework::Translations::instance().language());
    for (const Tab& tab : tabs()) {
        const int number = tab.number;
        auto* button = new TapArea(
            [this, number] {
                reportUsage(QStringLiteral("aeo***0012"));
                selectTab(number);
            },
            tabBar);
        button->setObjectName(QStringLiteral("tab%1").arg(number));
        auto* label = new QLabel(framework::translate(tab.labelKey), button);
        label->setObjectName(QStringLiteral("tabLabel"));
        label->setAlignment(Qt::AlignCenter);
        auto* inner = new QHBoxLayout(button);
        inner->setContentsMargins(12, 2, 12, 2);
        inner->addWidget(label);
        tabRow->addSpacing(margin);
        tabRow->addWidget(button);
        m_tabButtons << button;
    }
    tabRow->addStretch(1);
    column->addWidget(tabBar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget(scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    NavSearchController& state = controller();
    connect(field, &QLineEdit::textChanged, this, [this, clear](const QString& value) {
        clear->setVisible(!value.isEmpty());
        framework::startTask(controller().searchValueChanged(value), QStringLiteral("target search"));
    });
    state.resultTab.listen(this, [this](int) { rebuild(); });
    state.hasText.listen(this, [this](bool) { rebuild(); });
    state.chatRoomList.listen(this, [this](const QList<MessageBodyPtr>&) { rebuild(); });
    state.messageHits.listen(this, [this](const QList<SearchChatMessage>&) { rebuild(); });
    rebuild();
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

NavSearchController& ZavezozorSearchView::controller() const {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<NavSearchController>()) {
        registry.put(std::make_unique<NavSearchController>());
    }
    return registry.find<NavSearchController>();
}

void ZavezozorSearchView::setSearchText(const QString& value) {
    if (auto* field = qobject_cast<QLineEdit*>(m_field)) {
        field->setText(value);
    }
}

void ZavezozorSearchView::selectTab(int number) {
    controller().resultTab.setValue(number);
}

void ZavezozorSearchView::rebuild() {
    clearLayout(m_rows);
    m_shown.clear();
    NavSearchController& state = controller();
    const int tab = state.resultTab.value();
    for (QWidget* button : m_tabButtons) {
        const bool chosen = button->objectName() == QStringLiteral("tab%1").arg(tab);
        if (auto* label = button->findChild<QLabel*>(QStringLiteral("tabLabel"))) {
            label->setStyleSheet(chosen ? QStringLiteral("color:white;font-weight:bold;")
                                        : QStringLiteral("color:#312B3E;"));
        }
        button->setAttribute(Qt::WA_StyledBackground);
        button->setStyleSheet(chosen ? QStringLiteral("background:#6715FF;border-radius:6px;") : QString());
        button->setProperty("selected", chosen);
    }
    if (!state.hasText.value()) {
        m_rows->addStretch(1);
        return;
    }
    const QList<SearchChatMessage> hits = state.messageHits.value();
    const std::vector<SearchPageRow> rows =
        searchPageRows(tab, int(state.friendRooms().size()), int(state.groupRooms().size()),
                       int(state.serviceRooms().size()), int(hits.size()));
    const QString key = state.searchText.value();
    if (rows.empty()) {
        auto* none = new QLabel(text("no_search_result"), m_rows->parentWidget());
        none->setObjectName(QStringLiteral("noResult"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color:#8E8E93;padding:32px;"));
        m_rows->addWidget(none);
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const SearchPageRow& row = rows.at(index);
        if (row.kind == SearchPageRow::Kind::title) {
            auto* title = new QLabel(framework::translate(row.titleKey), m_rows->parentWidget());
            title->setContentsMargins(16, 10, 0, 4);
            title->setStyleSheet(QStringLiteral("color:#8E8E93;font-size:12px;"));
            m_rows->addWidget(title);
            m_shown.emplace_back(row, nullptr);
            continue;
        }
        const int at = int(index);
        if (row.kind == SearchPageRow::Kind::messageHit) {
            const SearchChatMessage& hit = hits.at(row.entry);
            m_rows->addWidget(messageWidget(hit, key, [this, at] { tapRow(at); }, m_rows->parentWidget()));
            m_shown.emplace_back(row, hit.body);
            continue;
        }
        const MessageBodyPtr body = searchRoomAt(state, row).conversation;
        m_rows->addWidget(new ChatSearchListCell(body, key, [this, at] { tapRow(at); }, m_rows->parentWidget()));
        m_shown.emplace_back(row, body);
    }
    m_rows->addStretch(1);
}

QStringList ZavezozorSearchView::rowTexts() const {
    QStringList texts;
    for (const auto& [row, body] : m_shown) {
        texts << (row.kind == SearchPageRow::Kind::title ? QLatin1Char('#') + row.titleKey
                                                         : (body ? nameOf(*body) : QString()));
    }
    return texts;
}

bool ZavezozorSearchView::tapRow(int index) {
    if (index < 0 || index >= int(m_shown.size())) {
        return false;
    }
    const auto [row, body] = m_shown.at(std::size_t(index));
    if (row.kind == SearchPageRow::Kind::title || !body) {
        return false;
    }
    reportUsage(searchPageUsageCode(controller().resultTab.value(), row.kind));
    // The forward page that opened this search holds the selection; its ticks show when the user goes back.
    if (auto* forward = framework::Registry::instance().tryFind<TranspondController>()) {
        if (!forward->getCheckStatus(body->sendChannel)) {
            forward->addCheckValue(body->sendChannel, true);
        }
    }
    return true;
}

namespace {
const bool kTranspondRegistered = PageSources::registerPage(
    QStringLiteral("/transpond"),
    {[]() -> QWidget* { return new ZavezozorTranspondView; }, std::make_shared<framework::BindingFn>([] {
         framework::Registry::instance().lazyPut<TranspondController>(
             [] { return std::make_unique<TranspondController>(); });
     })});
const bool kSearchRegistered = PageSources::registerPage(
    QStringLiteral("/contacts_search"),
    {[]() -> QWidget* { return new ZavezozorSearchView; }, std::make_shared<framework::BindingFn>([] {
         framework::Registry::instance().lazyPut<NavSearchController>(
             [] { return std::make_unique<NavSearchController>(); });
     })});
} // namespace

} // namespace app
