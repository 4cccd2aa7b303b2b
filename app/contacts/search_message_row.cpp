#include "app/contacts/search_message_row.h"

#include "app/contacts/contact_colors.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_fields.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kSnippetWindow = 18;
constexpr int kSnippetTailStart = 12;
constexpr int kHitJumpDelayMs = 300;
constexpr QRgb kHitLight = 0xFF7B5CF5;

TextStyle hitStyle(int pixelSize, QRgb colour, int weight = QFont::Normal) {
    TextStyle style;
    style.font = uiFont(pixelSize, weight);
    style.color = QColor::fromRgba(colour);
    return style;
}

std::vector<FriendList> sortedFriends() {
    std::vector<FriendList> friends;
    if (auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>()) {
        for (const FriendList& each : contacts->friendsList.value()) {
            friends.push_back(each);
        }
    }
    return friends;
}

} // namespace

QString searchHitSnippet(const QString& messageText, const QString& key) {
    const QStringList lines = messageText.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.contains(key)) {
            continue;
        }
        if (line.size() <= kSnippetWindow) {
            return line;
        }
        const QString head = line.left(kSnippetWindow);
        if (head.contains(key)) {
            return head;
        }
        const QString tail = line.mid(kSnippetTailStart);
        if (tail.contains(key)) {
            return tail;
        }
        return line;
    }
    return messageText;
}

QString searchHitMentionText(const QString& messageText, const QString& userList,
                             const std::vector<FriendList>& friends) {
    const MentionSegments read = readMentionText(messageText, userList);
    return mentionDisplayText(read, [&friends](const MentionEntry& entry) {
        for (const FriendList& contact : friends) {
            if (contact.userId && QString::number(*contact.userId) == entry.userId) {
                if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
                    return *contact.friendRemark;
                }
                return contact.nickName.value_or(QString());
            }
        }
        return entry.name.value_or(QString());
    });
}

QString searchHitText(const ChatMessage& message, const QString& key, const std::vector<FriendList>& friends) {
    const QString text = messageTextAt(message, "text");
    const QString kind = messageKind(message);
    const bool mention = kind == QLatin1String("@") ||
                         (kind == QLatin1String("reply") && messageTextAt(message, "replyType") == QLatin1String("@"));
    if (mention) {
        return searchHitMentionText(text, messageTextAt(message, "userList"), friends);
    }
    return searchHitSnippet(text, key);
}

bool openFoundConversation(MessageBodyPtr conversation) {
    // The search page lies over the main page: the conversation is shown under it unless it closes first.
    const auto isMain = [](const framework::Route& route) {
        return framework::Navigator::routeNamed(route, QStringLiteral("/main"));
    };
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        bool mainBelow = false;
        for (int index = 0; index < navigator->depth(); ++index) {
            mainBelow = mainBelow || isMain(*navigator->routeAt(index));
        }
        if (mainBelow) {
            navigator->backUntil(isMain);
        }
    }
    if (currentMainDestination() == MainDestination::contacts) {
        selectMainDestination(MainDestination::conversations);
    }
    auto* list = framework::Registry::instance().tryFind<MessageController>();
    if (!list || !conversation) {
        return false;
    }
    framework::startTask(list->goChat(conversation), QStringLiteral("search goChat"));
    return true;
}

void openSearchHit(const SearchChatMessage& hit) {
    if (!hit.message) {
        return;
    }
    // Read before the search page closes, which takes its rows with it.
    const qint64 token = hit.message->timetoken;
    const MessageBodyPtr conversation = hit.body;
    if (!openFoundConversation(conversation)) {
        return;
    }
    uiTimers().start(kHitJumpDelayMs, [token] {
        if (const auto& jump = chatAreaHooks().jumpToMessage) {
            jump(token);
        }
    });
}

SearchMessageRow::SearchMessageRow(SearchChatMessage hit, QString key, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent)
    , m_hit(std::move(hit))
    , m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("searchMessageRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(64);
    const MessageBodyPtr& body = m_hit.body;
    m_title = body ? body->messageBodyName() : QString();
    m_snippet = m_hit.message ? searchHitText(*m_hit.message, key, sortedFriends()) : QString();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    ImageLoadOptions options;
    options.width = 43;
    options.height = 43;
    options.radius = 43;
    options.isGroup = body && body->isGroupConversation();
    const QString address =
        body ? (options.isGroup ? body->groupAvatar.value_or(QString()) : body->avatar.value_or(QString()))
             : QString();
    auto* avatar = new ImageLoad(address, options, this);
    avatar->setFixedSize(43, 43);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* title = new LightText(m_title, QString(), hitStyle(14, kContactDarkText, QFont::Medium),
                                hitStyle(14, kContactDarkText, QFont::Medium), 1, TextOverflow::ellipsis, this);
    title->setObjectName(QStringLiteral("hitTitle"));
    first->addWidget(title, 1);
    const QString time = m_hit.message ? getMessageTimeStamp(m_hit.message->timetoken) : QString();
    QLabel* stamp = makePlainLabel(time, uiFont(11), QColor::fromRgba(kContactGreyText),
                                   Qt::AlignRight | Qt::AlignVCenter, this);
    stamp->setObjectName(QStringLiteral("hitTime"));
    first->addWidget(stamp);
    column->addLayout(first);
    m_snippetLine = new LightText(m_snippet, key, hitStyle(12, kContactGreyText), hitStyle(12, kHitLight), 1,
                                  TextOverflow::ellipsis, this);
    m_snippetLine->setObjectName(QStringLiteral("hitSnippet"));
    column->addWidget(m_snippetLine);
    row->addLayout(column, 1);
}

bool SearchMessageRow::tap() {
    return throttle(kThrottleInterval, this, [this] {
        if (m_onTap) {
            m_onTap();
            return;
        }
        openSearchHit(m_hit);
    });
}

void SearchMessageRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

SearchMessageRow* messageWidget(const SearchChatMessage& hit, const QString& key, std::function<void()> onTap,
                                QWidget* parent) {
    return new SearchMessageRow(hit, key, std::move(onTap), parent);
}

} // namespace app
