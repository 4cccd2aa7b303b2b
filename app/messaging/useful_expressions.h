#pragma once

#include "app/core/im_event_bus.h"
#include "app/core/shortcut_keys.h"
#include "app/service/records/chat_message.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QVariantAnimation;
class QWidget;

namespace app {

class RepositoryImpl;

// One stored phrase. The server spells the phrase's key "often_messsage"; the record keeps that spelling.
struct UsefulExpressionsModel {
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

    // Local, never written back.
    ShortcutKeySet pressedKeys;
    ShortcutKeySet shortcutKeys;
    bool isMoved = false;
    std::optional<double> newSortTime;

    [[nodiscard]] static UsefulExpressionsModel fromJson(const MessageMap& json);
    [[nodiscard]] MessageMap toJson() const;
    // The order key: the key after a drag, else the stored one, else 0.
    [[nodiscard]] double orderKey() const { return newSortTime.value_or(sortTime.value_or(0)); }
};

// The phrases changed on the server; the lists reload.
struct UsefulExpressionsRefreshListEvent : IMEvent {};

// The logical key of a key event: the side of a modifier from the native key code where the platform gives
// one (X11 key symbols), the generic modifier otherwise; a letter or digit by its upper-case label; none for
// any other key.
[[nodiscard]] std::optional<ShortcutKey> shortcutKeyOf(const QKeyEvent& event);

// The phrase panel of the chat input: the phrases, the shortcut keys held in the input, the panel's slide.
class ChatUsefulExpressionsController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr int kPagesCloseMs = 100;

    ChatUsefulExpressionsController();
    ~ChatUsefulExpressionsController() override;

    framework::RxList<UsefulExpressionsModel> usefulExpressionsList;
    ShortcutKeySet pressedKeys;
    framework::Rx<bool> isEditingPhrase{false};
    framework::Rx<bool> showPcList{false};
    framework::Rx<bool> showAddPage{false};
    framework::Rx<bool> showEditList{false};
    framework::Rx<bool> isEmptyList{false};
    // The panel's offset in panel widths: 1 off to the right, 0 in place.
    framework::Rx<double> slideOffset{1.0};

    // A key press of the chat input; true when it was consumed (a modifier, or a shortcut that sent its
    // phrase). Releases are always handled.
    bool addLogicalKey(const ShortcutKey& key);
    void removeLogicalKey(const ShortcutKey& key);
    // Routes the key events of a chat input through the two above; a consumed press never reaches it.
    void attachToInput(QWidget* input);

    void sendMessageByUsefulExpressionsModel(const UsefulExpressionsModel& phrase);
    void showPcListView();
    void hidePcListView();
    // Reads page 0 of the phrases with the registered repository.
    void reloadList();
    void setList(std::vector<UsefulExpressionsModel> phrases);

private:
    QVariantAnimation* m_slide = nullptr;
    IMEventSubscription m_refreshSubscription;
};

// The edit list page of the phrases.
class UsefulExpressionsListController final : public framework::Controller {
    Q_OBJECT
public:
    UsefulExpressionsListController() = default;

    std::vector<UsefulExpressionsModel> list;
    int editKeyIndex = -1;
    ShortcutKeySet pressedKeys;
    bool isChanged = false;
    framework::Rx<bool> isSort{false};
    framework::Rx<bool> isPcEditKey{false};
    framework::Rx<bool> sortChanged{false};
    framework::Rx<bool> isShow{false};
    framework::Rx<bool> isEmptyList{false};

    // The drag-and-drop callback; newIndex counts as in the list that still holds the dragged row.
    void onReorder(int oldIndex, int newIndex);
    void closePage();
};

// The add/edit page of one phrase.
class UsefulExpressionsAddController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 200;
    static constexpr int kCompleteMs = 300;

    UsefulExpressionsAddController() = default;

    framework::Rx<QString> text{QString()};
    std::optional<UsefulExpressionsModel> usefulExpressionsModel;
    bool isEditPhrase = false;
    framework::Rx<int> textLength{0};
    framework::Rx<bool> isShow{false};

    void closePage(std::function<void()> complete = {});
    void pcResetPage();
};

} // namespace app
