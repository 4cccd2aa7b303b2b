// Useful expressions: phrases the user keeps on the server and sends into the open conversation with one
// click or with a keyboard shortcut of his own, the panel of the chat input, and the pages that manage them.
#include "app/messaging/useful_expressions.h"

#include "app/core/file_utils.h"
#include "app/messaging/chat_input_controller.h"
#include "app/messaging/chat_new_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace app {

namespace {

using Json = MessageMap;
using message_values::integerOf;
using message_values::textAt;
using message_values::valueAt;

std::optional<double> numberAt(const Json& map, const char* key) {
    const Json value = valueAt(map, key);
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

std::optional<QDateTime> dateAt(const Json& map, const char* key) {
    const std::optional<QString> text = textAt(map, key);
    if (!text) {
        return std::nullopt;
    }
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(*text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

template <typename T> Json jsonOf(const std::optional<T>& value) {
    if (!value) {
        return Json();
    }
    if constexpr (std::is_same_v<T, QString>) {
        return value->toStdString();
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return value->toString(Qt::ISODateWithMs).toStdString();
    } else {
        return *value;
    }
}

// X11 key symbols of the modifiers with their side.
std::optional<ShortcutKey::Kind> sidedModifier(quint32 keySymbol) {
    switch (keySymbol) {
    case 0xffe3:
        return ShortcutKey::Kind::ControlLeft;
    case 0xffe4:
        return ShortcutKey::Kind::ControlRight;
    case 0xffe1:
        return ShortcutKey::Kind::ShiftLeft;
    case 0xffe2:
        return ShortcutKey::Kind::ShiftRight;
    case 0xffe9:
        return ShortcutKey::Kind::AltLeft;
    case 0xffea:
        return ShortcutKey::Kind::AltRight;
    case 0xffeb:
    case 0xffe7:
        return ShortcutKey::Kind::MetaLeft;
    case 0xffec:
    case 0xffe8:
        return ShortcutKey::Kind::MetaRight;
    default:
        return std::nullopt;
    }
}

// Routes a chat input's key events through the phrase shortcuts.
class ShortcutFilter final : public QObject {
public:
    ShortcutFilter(ChatUsefulExpressionsController& phrases, QObject* parent)
        : QObject(parent)
        , m_phrases(&phrases) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_phrases || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::optional<ShortcutKey> logical = shortcutKeyOf(*key);
        if (!logical) {
            return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            m_phrases->removeLogicalKey(*logical);
            // A modifier's release means nothing to the box; a letter's goes on as usual.
            return logical->isModifier();
        }
        return m_phrases->addLogicalKey(*logical) && !logical->isModifier();
    }

private:
    QPointer<ChatUsefulExpressionsController> m_phrases;
};

} // namespace

UsefulExpressionsModel UsefulExpressionsModel::fromJson(const Json& json) {
    UsefulExpressionsModel phrase;
    phrase.id = integerOf(valueAt(json, "id"));
    phrase.userId = integerOf(valueAt(json, "user_id"));
    phrase.oftenMesssage = textAt(json, "often_messsage");
    phrase.msgType = integerOf(valueAt(json, "msg_type"));
    phrase.status = integerOf(valueAt(json, "status"));
    phrase.sortTime = numberAt(json, "sort_time");
    phrase.msgKeyboard = textAt(json, "msg_keyboard").value_or(QString());
    phrase.createTime = dateAt(json, "create_time");
    phrase.updateTime = dateAt(json, "update_time");
    phrase.description = textAt(json, "description");
    phrase.opId = integerOf(valueAt(json, "op_id"));
    if (!phrase.msgKeyboard.isEmpty()) {
        phrase.shortcutKeys = ShortcutHandler::parseShortcutString(phrase.msgKeyboard);
    }
    return phrase;
}

Json UsefulExpressionsModel::toJson() const {
    return Json{{"id", jsonOf(id)},
                {"user_id", jsonOf(userId)},
                {"often_messsage", jsonOf(oftenMesssage)},
                {"msg_type", jsonOf(msgType)},
                {"status", jsonOf(status)},
                {"sort_time", jsonOf(sortTime)},
                {"msg_keyboard", msgKeyboard.toStdString()},
                {"create_time", jsonOf(createTime)},
                {"update_time", jsonOf(updateTime)},
                {"description", jsonOf(description)},
                {"op_id", jsonOf(opId)}};
}

std::optional<ShortcutKey> shortcutKeyOf(const QKeyEvent& event) {
    if (const std::optional<ShortcutKey::Kind> sided = sidedModifier(event.nativeVirtualKey())) {
        return ShortcutKey::modifier(*sided);
    }
    const int key = event.key();
    switch (key) {
    case Qt::Key_Control:
        return ShortcutKey::modifier(ShortcutKey::Kind::Control);
    case Qt::Key_Shift:
        return ShortcutKey::modifier(ShortcutKey::Kind::Shift);
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return ShortcutKey::modifier(ShortcutKey::Kind::Alt);
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return ShortcutKey::modifier(ShortcutKey::Kind::Meta);
    default:
        break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return ShortcutKey::labelled(QString(QChar(key)));
    }
    return std::nullopt;
}

// ---- The chat input's panel ----

ChatUsefulExpressionsController::ChatUsefulExpressionsController()
    : m_slide(new QVariantAnimation(this)) {
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(1.0);
    m_slide->setEndValue(0.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { slideOffset.setValue(value.toDouble()); });
    m_refreshSubscription = IMEventBus::instance().on<UsefulExpressionsRefreshListEvent>(
        [this](const UsefulExpressionsRefreshListEvent&) { reloadList(); }, this);
}

ChatUsefulExpressionsController::~ChatUsefulExpressionsController() = default;

bool ChatUsefulExpressionsController::addLogicalKey(const ShortcutKey& key) {
    if (key.isModifier()) {
        pressedKeys.add(key);
        return true;
    }
    const bool modifierHeld = std::any_of(pressedKeys.keys().begin(), pressedKeys.keys().end(),
                                          [](const ShortcutKey& held) { return held.isModifier(); });
    if (!modifierHeld || !ShortcutHandler::hasLetterOrDigitKey(ShortcutKeySet{key})) {
        return false;
    }
    pressedKeys.add(key);
    const QList<UsefulExpressionsModel> phrases = usefulExpressionsList.value();
    for (const UsefulExpressionsModel& phrase : phrases) {
        if (!phrase.shortcutKeys.isEmpty() &&
            ShortcutHandler::areShortcutSetsEqual(phrase.shortcutKeys, pressedKeys)) {
            sendMessageByUsefulExpressionsModel(phrase);
            pressedKeys = ShortcutKeySet();
            return true;
        }
    }
    return false;
}

void ChatUsefulExpressionsController::removeLogicalKey(const ShortcutKey& key) {
    ShortcutKeySet kept;
    for (const ShortcutKey& held : pressedKeys.keys()) {
        if (!(held == key)) {
            kept.add(held);
        }
    }
    pressedKeys = kept;
}

void ChatUsefulExpressionsController::attachToInput(QWidget* input) {
    if (input) {
        input->installEventFilter(new ShortcutFilter(*this, input));
    }
}

void ChatUsefulExpressionsController::sendMessageByUsefulExpressionsModel(
    const UsefulExpressionsModel& phrase) {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    if (!chat || !chat->messageBody) {
        return;
    }
    // The phrase goes out as a text of its own: a mention half typed in the box stays there, with its ranges,
    // for the user to finish.
    ChatInputController& input = chat->iController();
    const bool editing = chat->isEdit.value() && chat->editingMessage;
    const QString typed = input.contentController.text.value();
    const std::vector<AtMention> mentions = input.contentController.atList;
    input.contentController.atList.clear();
    chat->sendText(chat->messageBody, phrase.oftenMesssage.value_or(QString()), false);
    if (!editing) {
        input.contentController.text.setValue(typed);
        input.contentController.atList = mentions;
    }
}

void ChatUsefulExpressionsController::showPcListView() {
    if (showPcList.value()) {
        return;
    }
    m_slide->setDirection(QAbstractAnimation::Forward);
    m_slide->start();
    showPcList.setValue(true);
}

void ChatUsefulExpressionsController::hidePcListView() {
    if (!showPcList.value()) {
        return;
    }
    m_slide->setDirection(QAbstractAnimation::Backward);
    m_slide->start();
    showPcList.setValue(false);
    uiTimers().start(
        kPagesCloseMs,
        [] {
            framework::Registry& registry = framework::Registry::instance();
            if (auto* list = registry.tryFind<UsefulExpressionsListController>()) {
                list->closePage();
            }
            if (auto* add = registry.tryFind<UsefulExpressionsAddController>()) {
                add->closePage();
            }
        },
        this);
}

void ChatUsefulExpressionsController::setList(std::vector<UsefulExpressionsModel> phrases) {
    isEmptyList.setValue(phrases.empty());
    usefulExpressionsList.assign(QList<UsefulExpressionsModel>(phrases.begin(), phrases.end()));
}

void ChatUsefulExpressionsController::reloadList() {
    auto* repository = framework::Registry::instance().tryFind<RepositoryImpl>(QStringLiteral("Repository"));
    if (!repository) {
        return;
    }
    QPointer<ChatUsefulExpressionsController> self(this);
    framework::startTask(
        [](RepositoryImpl* from, QPointer<ChatUsefulExpressionsController> owner) -> QCoro::Task<> {
            auto reading = from->requestUsefulExpressionsList(0);
            const ApiResponse reply = co_await reading;
            if (!owner || !reply.isSuccess()) {
                co_return;
            }
            std::vector<UsefulExpressionsModel> phrases;
            const Json list = reply.data.is_object() ? valueAt(reply.data, "list") : reply.data;
            if (list.is_array()) {
                for (const Json& entry : list) {
                    phrases.push_back(UsefulExpressionsModel::fromJson(entry));
                }
            }
            owner->setList(std::move(phrases));
        }(repository, self),
        QStringLiteral("usefulExpressionsList"));
}

// ---- The edit list page ----

void UsefulExpressionsListController::onReorder(int oldIndex, int newIndex) {
    const int count = static_cast<int>(list.size());
    if (count < 2 || oldIndex < 0 || oldIndex >= count) {
        return;
    }
    sortChanged.setValue(true);
    UsefulExpressionsModel moved = list[static_cast<std::size_t>(oldIndex)];
    list.erase(list.begin() + oldIndex);
    int place = newIndex > oldIndex ? newIndex - 1 : newIndex;
    place = std::clamp(place, 0, static_cast<int>(list.size()));
    moved.isMoved = true;
    const UsefulExpressionsModel* above = place > 0 ? &list[static_cast<std::size_t>(place - 1)] : nullptr;
    const UsefulExpressionsModel* below =
        place < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(place)] : nullptr;
    if (above && below) {
        moved.newSortTime = (above->orderKey() + below->orderKey()) / 2.0;
    } else if (below) {
        moved.newSortTime = below->orderKey() + 1;
    } else if (above) {
        moved.newSortTime = above->orderKey() - 1;
    }
    list.insert(list.begin() + place, std::move(moved));
}

void UsefulExpressionsListController::closePage() {
    if (isChanged) {
        IMEventBus::instance().fire(UsefulExpressionsRefreshListEvent{});
    }
    isShow.setValue(false);
}

// ---- The add/edit page ----

void UsefulExpressionsAddController::closePage(std::function<void()> complete) {
    isShow.setValue(false);
    if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
        if (chat->usefulExpressionsController) {
            chat->usefulExpressionsController->isEditingPhrase.setValue(false);
        }
        if (chat->iController().requestFocus) {
            chat->iController().requestFocus();
        }
    }
    pcResetPage();
    if (complete) {
        uiTimers().start(kCompleteMs, std::move(complete), this);
    }
}

void UsefulExpressionsAddController::pcResetPage() {
    text.setValue(QString());
    textLength.setValue(0);
    isEditPhrase = false;
    usefulExpressionsModel.reset();
}

} // namespace app
