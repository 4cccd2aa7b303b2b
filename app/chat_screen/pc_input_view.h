#pragma once

#include "app/messaging/message_body.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace app {

class AtTextEdit;
class AtTextSpanController;
class ChatInputController;
class ChatNewController;
class CustomPopupMenu;
class CustomPopupMenuController;

// The text box of the desktop input bar: the conversation's draft on every change, Enter sends (with the
// caret recorded at the last change deciding which line break goes), Ctrl+Enter keeps its line break, and
// Ctrl+V on release hands copied files or a copied picture to the send-file flow.
class PCInputFormWidget final : public QWidget {
    Q_OBJECT
public:
    PCInputFormWidget(MessageBodyPtr conversation, std::optional<QString> tag, QWidget* parent = nullptr);
    ~PCInputFormWidget() override;

    static constexpr int kRefocusAfterSendMs = 200;

    [[nodiscard]] AtTextEdit* textBox() const { return m_text; }
    // The submit of the text box (Enter).
    void submit();
    // The paste of files or a picture; nothing while another paste of the process runs.
    QCoro::Task<> paste();
    // The text Enter sends: the first caret + 1 characters trimmed, then the rest as it is; the whole text
    // trimmed when the caret is at its end.
    [[nodiscard]] static QString submittedText(const QString& text, int caret);
    // Closes the emoji popup when it is open; set by the bar.
    std::function<void()> closeEmojiPopup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] ChatNewController* owner() const;
    [[nodiscard]] ChatInputController* input() const;

    MessageBodyPtr m_conversation;
    std::optional<QString> m_tag;
    AtTextEdit* m_text = nullptr;
    QString m_pasteKey;
    std::unique_ptr<AtTextSpanController> m_standalone;
};

// The input area of the desktop conversation page: the toolbar (emoji, file, screen capture, phrases and,
// with voice calls on, the call button) over the text box, or a service number's menu.
class ChatPCInputView final : public QWidget {
    Q_OBJECT
public:
    explicit ChatPCInputView(MessageBodyPtr conversation, std::optional<QString> tag = std::nullopt,
                             QWidget* parent = nullptr);
    ~ChatPCInputView() override;

    static constexpr int kKeyboardHeight = 175;
    static constexpr int kServiceMenuHeight = 69;

    [[nodiscard]] PCInputFormWidget* form() const { return m_form; }
    [[nodiscard]] bool isEmojiPopupOpen() const;
    // The file pick of the toolbar; the system's dialog unless a test installs another (null restores).
    using FilePicker = std::function<QStringList()>;
    static void setFilePicker(FilePicker picker);

private:
    void rebuild();
    void rebuildToolbar();
    void rebuildServiceMenu();
    void pickFiles();
    void call();
    // A group call: the members picked in the group-member picker, then the call with them.
    QCoro::Task<> callGroup();
    [[nodiscard]] ChatNewController* owner() const;

    MessageBodyPtr m_conversation;
    std::optional<QString> m_tag;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_keyboard = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_serviceMenu = nullptr;
    PCInputFormWidget* m_form = nullptr;
    CustomPopupMenuController* m_emojiController = nullptr;
    QPointer<CustomPopupMenu> m_emojiMenu;
};

} // namespace app
