#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace app {

class ContactsSearchController;
class PcForwardController;
class TapArea;

// A conversation's name on the forward screens: the remark or group name, else the nickname; more than
// 12 characters show the first 12 and "...".
[[nodiscard]] QString forwardShortName(const MessageBody& conversation);
// "send", followed by "(n)" once n targets are ticked.
[[nodiscard]] QString forwardSendLabel(int targets);

// One row of the dialog's search results: a section title ("my_friends", "group_chat") or the result
// entry at entry of the search's result list (friends first, then groups).
struct ForwardResultRow {
    QString titleKey;
    int entry = -1;
    bool operator==(const ForwardResultRow&) const = default;
};
// The rows for f friend and g group results; service accounts are found but not shown.
[[nodiscard]] std::vector<ForwardResultRow> forwardResultRows(int friends, int groups);

// The forward summary: "pop_transpond", the count and "clause" for several, "message".
[[nodiscard]] QString transmitHeadline(int count);
// Who sent a message, as the summary names them: "you", the friend of the message's channel by remark or
// nickname, else the nickname the message carries.
[[nodiscard]] QString transmitSenderName(const ChatMessage& message);
// The second line: sender and preview for one message, "From:" and every sender with "、" for several.
[[nodiscard]] QString transmitSummary(const QList<ChatMessagePtr>& messages);

// The forward summary bar: the forward icon that opens the send menu, the headline and the summary; the
// close button, which ends the open chat's forward mode, only on the conversation page of the newer
// layout ("/chat-new").
class TransmitInfoView final : public QWidget {
    Q_OBJECT
public:
    explicit TransmitInfoView(QList<ChatMessagePtr> messages, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* headline() const { return m_headline; }
    [[nodiscard]] QLabel* summary() const { return m_summary; }
    [[nodiscard]] TapArea* forwardIcon() const { return m_icon; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    void setMessages(QList<ChatMessagePtr> messages);

private:
    QLabel* m_headline = nullptr;
    QLabel* m_summary = nullptr;
    TapArea* m_icon = nullptr;
    QWidget* m_close = nullptr;
};

// The confirmation of sending one message to several friends: their avatars, the message's preview, a
// leave-a-message line and "cancel" and "send (n)".
class TranspondWidget final : public QWidget {
    Q_OBJECT
public:
    TranspondWidget(QStringList avatars, ChatMessagePtr message, std::function<void(const QString&)> onSend,
                    std::function<void()> onCancel, QWidget* parent = nullptr);

    // The panel's height for a message kind ("text", "image", ...); other kinds take the text's.
    [[nodiscard]] static int heightFor(const QString& kind);
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] TapArea* sendButton() const { return m_send; }
    [[nodiscard]] QString sendLabel() const;

private:
    QLineEdit* m_input = nullptr;
    TapArea* m_send = nullptr;
    QString m_typed;
    int m_friends = 0;
};

// The desktop forward dialog, 664 by 505.33: the search and the candidates at the left, the ticked
// targets, the summary, the leave-a-message input and the buttons at the right. Its state is the
// registered PcForwardController (made when none is) and the contacts search, whose text, results and
// section counts it shares with the contacts page; each opening puts a focus node of its own into it.
class PcTransPondView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchMaxLength = 40;

    explicit PcTransPondView(std::vector<ChatMessagePtr> messages, QWidget* parent = nullptr);
    ~PcTransPondView() override;

    [[nodiscard]] PcForwardController& controller() const;
    [[nodiscard]] ContactsSearchController& search() const;
    [[nodiscard]] QLineEdit* searchField() const { return m_searchField; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QLabel* listTitle() const { return m_listTitle; }
    // The candidate rows' names (or section titles) from top to bottom, as shown.
    [[nodiscard]] QStringList candidateTexts() const;
    [[nodiscard]] QStringList targetTexts() const;
    [[nodiscard]] QPlainTextEdit* leaveMessageInput() const { return m_leave; }
    [[nodiscard]] TapArea* sendButton() const { return m_send; }
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] TransmitInfoView* summaryBar() const { return m_info; }
    // Taps the candidate row of a channel; false when none shows.
    bool tapCandidate(const QString& channel);
    // Taps the close icon of a ticked target.
    bool removeTarget(const QString& channel);
    // Runs the pending search now instead of after the delay.
    void runSearchNow();

    // Closes the dialog; the opener sets it.
    std::function<void()> close;

private:
    void rebuildCandidates();
    void rebuildTargets();
    void refreshSend();

    std::vector<ChatMessagePtr> m_messages;
    QPointer<PcForwardController> m_state;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_clear = nullptr;
    QLabel* m_listTitle = nullptr;
    QVBoxLayout* m_candidates = nullptr;
    QVBoxLayout* m_targets = nullptr;
    TransmitInfoView* m_info = nullptr;
    QPlainTextEdit* m_leave = nullptr;
    TapArea* m_send = nullptr;
};

// Opens the forward dialog over the window for the messages; closing it by any way removes its
// controller, so the next forward starts fresh. False without a window.
bool showPcForwardDialog(std::vector<ChatMessagePtr> messages);

// The chat screen's message actions that shared code reaches through CommonDialog.
namespace QOXChatOptionsApi {
// The forward dialog for one message.
void forwardingChatMsg(ChatMessagePtr message);
// Saves the message's file by its kind: a video or a picture into the file store, a file downloaded under
// a safe name with its place toasted; false, with "save_fail", when a file's download gives nothing, and
// false for any other kind.
QCoro::Task<bool> saveFile(ChatMessagePtr message);
// Installs both as the UI kit's forward and save-file actions.
void install();
} // namespace QOXChatOptionsApi

} // namespace app
