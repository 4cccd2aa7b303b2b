#pragma once

#include "app/messaging/message_search_controller.h"
#include "app/service/records/contact_records.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace app {

class LightText;

// The part of a found message's text that its search row shows: the first line holding the key; of a
// line over 18 characters its first 18 when they hold the key, else the line from character 12 when that
// holds it, else the whole line. Without a line holding the key, the whole text.
[[nodiscard]] QString searchHitSnippet(const QString& messageText, const QString& key);

// A mention message's text with the mentioned names filled in: each "@" + the name of the friend whose
// user id it names (his remark when not empty, else his nickname), else the name the mention carries. A
// piece of the mention list that is not a JSON map is left out.
[[nodiscard]] QString searchHitMentionText(const QString& messageText, const QString& userList,
                                           const std::vector<FriendList>& friends);

// What the row of a found message shows as its second line: the snippet, or for a mention (also a reply
// whose quoted kind is a mention) the whole text with its names.
[[nodiscard]] QString searchHitText(const ChatMessage& message, const QString& key,
                                    const std::vector<FriendList>& friends);

// Opens a conversation that a search found where the user sees it: the pages above the main page (the
// search page among them) close, the contacts destination gives way to the conversations, and the
// conversation opens through the conversation list's controller when one is registered (false otherwise).
bool openFoundConversation(MessageBodyPtr conversation);

// What a tap on a found message does without a tap of its own: openFoundConversation, and 300 ms later the
// open conversation jumps to the message.
void openSearchHit(const SearchChatMessage& hit);

// The row of one found message in every search list: the conversation's avatar, its title and the
// message's time, and the text around the key with the key highlighted. A tap (one per 300 ms) runs onTap
// alone when given, else openSearchHit.
class SearchMessageRow final : public QWidget {
    Q_OBJECT
public:
    SearchMessageRow(SearchChatMessage hit, QString key, std::function<void()> onTap = {},
                     QWidget* parent = nullptr);

    [[nodiscard]] const SearchChatMessage& hit() const { return m_hit; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& snippet() const { return m_snippet; }
    // "title: snippet", as lists name their rows.
    [[nodiscard]] QString rowText() const { return m_title + QStringLiteral(": ") + m_snippet; }
    [[nodiscard]] LightText* snippetLine() const { return m_snippetLine; }
    // What a tap does; false when the throttle dropped it.
    bool tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SearchChatMessage m_hit;
    std::function<void()> m_onTap;
    QString m_title;
    QString m_snippet;
    LightText* m_snippetLine = nullptr;
};

// The row of a found message for the key, as every search list builds it.
[[nodiscard]] SearchMessageRow* messageWidget(const SearchChatMessage& hit, const QString& key,
                                              std::function<void()> onTap = {}, QWidget* parent = nullptr);

} // namespace app
