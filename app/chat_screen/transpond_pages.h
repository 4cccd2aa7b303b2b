#pragma once

#include "app/chat_screen/nav_search_controller.h"
#include "app/messaging/message_body.h"
#include "app/messaging/message_search_controller.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace app {

class TransmitInfoView;
class TranspondController;

// The route arguments of "/transpond": the messages to forward.
[[nodiscard]] QVariant transpondArguments(const std::vector<ChatMessagePtr>& messages);
[[nodiscard]] std::vector<ChatMessagePtr> transpondMessagesOf(const QVariant& arguments);

// The forward page of the newer layout: the title bar with "select", the ticked targets with their delete
// badges and the search box, every conversation as a candidate and, once "select" was pressed, the
// summary, the leave-a-message row and its emoji panel.
class ZavezozorTranspondView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorTranspondView(QWidget* parent = nullptr);

    [[nodiscard]] TranspondController& controller() const;
    [[nodiscard]] QWidget* selectAction() const { return m_select; }
    [[nodiscard]] QWidget* targetBar() const { return m_targetBar; }
    [[nodiscard]] QWidget* searchBox() const { return m_searchBox; }
    [[nodiscard]] QWidget* sendPanel() const { return m_sendPanel; }
    [[nodiscard]] QWidget* emojiPanel() const { return m_emojiPanel; }
    [[nodiscard]] QPlainTextEdit* input() const { return m_input; }
    // The candidates' names in order, and whether each shows a check box.
    [[nodiscard]] QStringList candidateNames() const;
    [[nodiscard]] int checkBoxCount() const;
    [[nodiscard]] int targetAvatarCount() const;
    // A tap on a candidate row, by channel; false when none shows.
    bool tapCandidate(const QString& channel);
    // A tap on a target's delete badge.
    bool tapBadge(const QString& channel);
    void tapSelect();
    void tapSearch();
    // The input's keyboard action: a line break at the end, the caret after it.
    void editingComplete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildCandidates();
    void rebuildTargets();
    void refreshMode();

    QWidget* m_select = nullptr;
    QWidget* m_targetBar = nullptr;
    QHBoxLayout* m_targets = nullptr;
    QWidget* m_searchBox = nullptr;
    QVBoxLayout* m_candidates = nullptr;
    QWidget* m_sendPanel = nullptr;
    TransmitInfoView* m_info = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QWidget* m_emojiPanel = nullptr;
    bool m_rewriting = false;
};

// The usage code of a tap on a result row of a tab.
[[nodiscard]] QString searchPageUsageCode(int tab, SearchPageRow::Kind kind);
// The left margin of each tab: 25 for Chinese, else 10.
[[nodiscard]] int searchTabMargin(const QString& languageCode);

// The target search page: the search box, the tabs "tab_all", "contacts", "group_chat" and "message",
// and the results; a tap ticks the result's conversation on the forward page that opened it.
class ZavezozorSearchView final : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString labelKey;
        int number;
    };
    static const std::vector<Tab>& tabs();

    explicit ZavezozorSearchView(QWidget* parent = nullptr);

    [[nodiscard]] NavSearchController& controller() const;
    void setSearchText(const QString& text);
    void selectTab(int number);
    // The rows shown: titles as "#" and their text, results by name.
    [[nodiscard]] QStringList rowTexts() const;
    [[nodiscard]] QList<QWidget*> tabButtons() const { return m_tabButtons; }
    // Taps the result row at index of the rows shown.
    bool tapRow(int index);

private:
    void rebuild();

    QList<QWidget*> m_tabButtons;
    QVBoxLayout* m_rows = nullptr;
    std::vector<std::pair<SearchPageRow, MessageBodyPtr>> m_shown;
    QWidget* m_field = nullptr;
};

} // namespace app
