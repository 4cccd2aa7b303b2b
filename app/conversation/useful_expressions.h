#pragma once

#include "app/core/im_event_bus.h"
#include "app/core/shortcut_keys.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/base_controller.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QVariantAnimation;
class QWidget;

namespace app {

class RepositoryImpl;

// One stored phrase. The server spells the phrase's key "often_messsage" in its replies; the record keeps
// that spelling when it writes itself back.
struct UsefulExpressionsModel {
    // Captured in the shortcut editor; stays until the list is reloaded.
    ShortcutKeySet pendingKeys;
    // The saved shortcut, parsed from "msg_keyboard".
    ShortcutKeySet savedKeys;
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<QString> oftenMesssage;
    std::optional<qint64> msgType;
    std::optional<qint64> status;
    std::optional<double> sortTime;
    QString msgKeyboard;
    std::optional<QDateTime> createTime;
    std::optional<QDateTime> updateTime;
    std::optional<QString> description;
    std::optional<qint64> opId;
    // Moved in sort mode since the list was loaded, with the order key computed for it.
    bool isMoved = false;
    std::optional<double> newSortTime;

    [[nodiscard]] static UsefulExpressionsModel fromJson(const MessageMap& json);
    [[nodiscard]] MessageMap toJson() const;
    // The shortcut a row shows and the duplicate test compares: the captured one, else the saved one.
    [[nodiscard]] const ShortcutKeySet& showPressedKeys() const {
        return pendingKeys.isEmpty() ? savedKeys : pendingKeys;
    }
    // The order key: the key after a drag, else the stored one, else 0.
    [[nodiscard]] double orderKey() const { return newSortTime.value_or(sortTime.value_or(0)); }
};

// One reply page of the phrase list; an absent list reads as empty.
struct UsefulExpressionsListModel {
    std::vector<UsefulExpressionsModel> list;
    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;

    [[nodiscard]] static UsefulExpressionsListModel fromJson(const MessageMap& json);
    [[nodiscard]] MessageMap toJson() const;
};

// The phrases changed on the server; the lists reload.
struct UsefulExpressionsRefreshListEvent : IMEvent {};

// The logical key of a key event: the side of a modifier from the native key code where the platform gives
// one (X11 key symbols), the generic modifier otherwise; a letter or digit by its upper-case label; none for
// any other key.
[[nodiscard]] std::optional<ShortcutKey> shortcutKeyOf(const QKeyEvent& event);

// Whether another page is to be read after one that brought `added` phrases: only while fewer are held
// than the total, and only after a full page, so a server that stops adding ends the reading.
[[nodiscard]] bool wantsNextPhrasePage(std::size_t held, std::optional<qint64> total, std::size_t added);

// The phrase panel of the chat input: the phrases, the shortcut keys held in the input, the panel's slide
// and the flags of its three layers.
class ChatUsefulExpressionsController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr int kPagesCloseMs = 100;
    static constexpr int kPageSize = 50;

    explicit ChatUsefulExpressionsController(RepositoryImpl& repository);
    ~ChatUsefulExpressionsController() override;

    framework::RxList<UsefulExpressionsModel> phrases;
    ShortcutKeySet pressedKeys;
    // A phrase editor owns the keyboard: the chat input does not pull the focus back.
    framework::Rx<bool> isEditingPhrases{false};
    framework::Rx<bool> isListShown{false};
    // The add panel and the edit list have been opened once; never cleared.
    framework::Rx<bool> isAddShown{false};
    framework::Rx<bool> isEditListShown{false};
    framework::Rx<bool> isEmpty{false};
    // The panel's offset in panel widths: 1 off to the right, 0 in place.
    framework::Rx<double> slideOffset{1.0};

    void requestList(bool refresh = false);
    void onAddUsefulExpressions();
    void onEditUsefulExpressions(const UsefulExpressionsModel& phrase);
    void onEditListUsefulExpressions();
    void onSendUsefulExpressionsMessageByIndex(int index);

    // A key press of the chat input; true when it was consumed (a modifier, or a shortcut that sent its
    // phrase). Releases are always handled.
    bool addLogicalKey(const ShortcutKey& key);
    void removeLogicalKey(const ShortcutKey& key);
    // Routes the key events of a chat input through the two above; a consumed press never reaches it.
    void attachToInput(QWidget* input);

    void sendMessageByUsefulExpressionsModel(const UsefulExpressionsModel& phrase);
    void showPcListView();
    void hidePcListView();
    // Replaces the phrases (a page read elsewhere, the gallery).
    void setList(std::vector<UsefulExpressionsModel> list);

protected:
    void onInit() override;

private:
    QVariantAnimation* m_slide = nullptr;
    IMEventSubscription m_refreshSubscription;
};

// The editable phrase list behind the desktop edit list and the list page: sort mode, shortcut mode, the
// capture of a phrase's shortcut and the saving of a new order.
class UsefulExpressionsListController final : public BaseController {
    Q_OBJECT
public:
    UsefulExpressionsListController();
    explicit UsefulExpressionsListController(RepositoryImpl& repository);

    std::vector<UsefulExpressionsModel> phrases;
    int editIndex = -1;
    ShortcutKeySet pressedKeys;
    // A shortcut was saved since the controller was made; never reset.
    bool isChanged = false;
    framework::Rx<bool> isSortMode{false};
    framework::Rx<bool> isShortcutMode{false};
    framework::Rx<bool> isOrderChanged{false};
    framework::Rx<bool> isShown{false};
    framework::Rx<bool> isEmpty{false};
    // The key listener of the edit list: the view installs how it takes and gives up the keyboard.
    std::function<void()> takeKeyFocus;
    std::function<void()> dropKeyFocus;

    void requestList(bool refresh = false);
    void openPage();
    void onSort();
    void onPcEditKey();
    void onTapEditKeyIndex(int index);
    bool addLogicalKey(const ShortcutKey& key);
    void removeLogicalKey(const ShortcutKey& key);
    void clearKeys();
    void requestEditShortcut();
    [[nodiscard]] QString currentEditShortcutText() const;
    [[nodiscard]] QString shortcutTextByIndex(int index) const;
    void onPcEditComplete();
    // Saves every moved phrase's order at once; the lists reload when all have answered.
    void onSortOk();
    void onTapEditByIndex(int index);
    // The list page's add button: nothing yet opens from it.
    void onAddUsefulExpression() {}
    // The key listener lost the keyboard: a capture under way is abandoned.
    void onKeyFocusLost();

    // The drag-and-drop callback; newIndex counts as in the list that still holds the dragged row.
    void onReorder(int oldIndex, int newIndex);
    void closePage();

signals:
    // The phrases or the modes changed; the views rebuild.
    void updated();

protected:
    void onInit() override;
    void onClose() override;

private:
    IMEventSubscription m_refreshSubscription;
};

// Adding a phrase or changing one's text, behind the desktop add panel and the add page.
class UsefulExpressionsAddController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 200;
    static constexpr int kCompleteMs = 300;

    UsefulExpressionsAddController();
    explicit UsefulExpressionsAddController(RepositoryImpl& repository);

    // The phrase text; views write it, textLength follows in user-perceived characters.
    framework::Rx<QString> textController{QString()};
    std::optional<UsefulExpressionsModel> usefulExpressionsModel;
    bool isEdit = false;
    framework::Rx<int> textLength{0};
    framework::Rx<bool> isShown{false};
    // The mode changed (change mode set up, page reset); the views redraw their title.
    framework::Rx<int> modeCounter{0};

    // The number of user-perceived characters of a text.
    [[nodiscard]] static int textLengthOf(const QString& text);
    void openPage();
    void pcEditUsefulExpressions(const UsefulExpressionsModel& phrase);
    void onOk();
    void closePage(std::function<void()> complete = {});
    void pcResetPage();

protected:
    void onInit() override;

private:
    QCoro::Task<> requestAddUsefulExpressions(QString text);
    QCoro::Task<> requestEditUsefulExpressions(QString text);
    void addEditComplete(bool edited);
};

} // namespace app

Q_DECLARE_METATYPE(app::UsefulExpressionsModel)
