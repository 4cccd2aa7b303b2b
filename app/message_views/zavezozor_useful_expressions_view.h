#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace app {

class ChatNewController;
class ChatUsefulExpressionsController;
class MyButton;
class ThrottleButton;

// The common-phrases panel under the newer conversation page's input bar: a header, the user's phrases
// each with its send button (or the empty state while there are none), and the buttons that open the add
// panel and the edit list. The phrases come from the conversation's phrase controller and the body follows
// every change of its list; deleting and reordering belong to the edit list.
class ZavezozorUsefulExpressionsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;

    explicit ZavezozorUsefulExpressionsView(ChatNewController& controller, QWidget* parent = nullptr);

    // The send button of each phrase row, in list order; empty in the empty state.
    [[nodiscard]] const QList<MyButton*>& sendButtons() const { return m_sendButtons; }
    // The text label of each phrase row, in list order.
    [[nodiscard]] const QList<QLabel*>& phraseLabels() const { return m_phraseLabels; }
    // The empty state's tip; null while there are phrases.
    [[nodiscard]] QLabel* emptyTip() const { return m_emptyTip; }
    [[nodiscard]] ThrottleButton* addButton() const { return m_add; }
    [[nodiscard]] ThrottleButton* editButton() const { return m_edit; }

private:
    QWidget* makeHeader();
    QWidget* makeFooter();
    ThrottleButton* footerButton(const char* icon, const char* captionKey,
                                 void (*action)(ChatUsefulExpressionsController&));
    void rebuildBody();
    void addEmptyState();
    void addPhraseRow(int index, const QString& text);

    QPointer<ChatUsefulExpressionsController> m_phrases;
    QVBoxLayout* m_body = nullptr;
    QList<MyButton*> m_sendButtons;
    QList<QLabel*> m_phraseLabels;
    QLabel* m_emptyTip = nullptr;
    ThrottleButton* m_add = nullptr;
    ThrottleButton* m_edit = nullptr;
};

} // namespace app
