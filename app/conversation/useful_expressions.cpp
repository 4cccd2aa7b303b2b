// Useful expressions: phrases the user keeps on the server and sends into the open conversation with one
// click or with a keyboard shortcut of his own, the panel of the chat input, and the pages that manage them.
#include "app/conversation/useful_expressions.h"

#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/task_without_result.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/message_values.h"
#include "app/service/records/record_json.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>
#include <QWidget>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

std::optional<double> numberValueAt(const Json& map, const char* key) {
    const Json value = message_values::valueAt(map, key);
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

std::optional<QDateTime> dateAt(const Json& map, const char* key) {
    const std::optional<QString> text = message_values::textAt(map, key);
    return text ? records::serverDateTime(*text) : std::nullopt;
}

template <typename T> Json optionalJson(const std::optional<T>& value) {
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
            // Every release goes on: the box's own key handler tells Enter from Ctrl+Enter by a Control key it
            // saw go down and must see come up.
            return false;
        }
        return m_phrases->addLogicalKey(*logical) && !logical->isModifier();
    }

private:
    QPointer<ChatUsefulExpressionsController> m_phrases;
};

} // namespace

UsefulExpressionsModel UsefulExpressionsModel::fromJson(const Json& json) {
    using message_values::integerOf;
    using message_values::textAt;
    using message_values::valueAt;
    UsefulExpressionsModel phrase;
    phrase.id = integerOf(valueAt(json, "id"));
    phrase.userId = integerOf(valueAt(json, "user_id"));
    phrase.oftenMesssage = textAt(json, "often_messsage");
    phrase.msgType = integerOf(valueAt(json, "msg_type"));
    phrase.status = integerOf(valueAt(json, "status"));
    phrase.sortTime = numberValueAt(json, "sort_time");
    phrase.msgKeyboard = textAt(json, "msg_keyboard").value_or(QString());
    phrase.createTime = dateAt(json, "create_time");
    phrase.updateTime = dateAt(json, "update_time");
    phrase.description = textAt(json, "description");
    phrase.opId = integerOf(valueAt(json, "op_id"));
    if (!phrase.msgKeyboard.isEmpty()) {
        phrase.savedKeys = ShortcutHandler::parseShortcutString(phrase.msgKeyboard);
    }
    return phrase;
}

Json UsefulExpressionsModel::toJson() const {
    return Json{{"id", optionalJson(id)},
                {"user_id", optionalJson(userId)},
                {"often_messsage", optionalJson(oftenMesssage)},
                {"msg_type", optionalJson(msgType)},
                {"status", optionalJson(status)},
                {"sort_time", optionalJson(sortTime)},
                {"msg_keyboard", msgKeyboard.toStdString()},
                {"create_time", optionalJson(createTime)},
                {"update_time", optionalJson(updateTime)},
                {"description", optionalJson(description)},
                {"op_id", optionalJson(opId)}};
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

UsefulExpressionsListModel UsefulExpressionsListModel::fromJson(const Json& json) {
    using message_values::integerOf;
    using message_values::valueAt;
    UsefulExpressionsListModel page;
    const Json list = valueAt(json, "list");
    if (list.is_array()) {
        for (const Json& entry : list) {
            if (entry.is_object()) {
                page.list.push_back(UsefulExpressionsModel::fromJson(entry));
            }
        }
    }
    page.pageNum = integerOf(valueAt(json, "pageNum"));
    page.pageSize = integerOf(valueAt(json, "pageSize"));
    page.total = integerOf(valueAt(json, "total"));
    return page;
}

Json UsefulExpressionsListModel::toJson() const {
    Json entries = Json::array();
    for (const UsefulExpressionsModel& phrase : list) {
        entries.push_back(phrase.toJson());
    }
    return Json{{"list", entries},
                {"pageNum", optionalJson(pageNum)},
                {"pageSize", optionalJson(pageSize)},
                {"total", optionalJson(total)}};
}

bool wantsNextPhrasePage(std::size_t held, std::optional<qint64> total, std::size_t added) {
    return added >= static_cast<std::size_t>(ChatUsefulExpressionsController::kPageSize) &&
           static_cast<qint64>(held) < total.value_or(0);
}

namespace {

qint64 nextPageNumber(std::size_t held, bool refresh) {
    const auto size = static_cast<std::size_t>(ChatUsefulExpressionsController::kPageSize);
    return refresh ? 0 : static_cast<qint64>((held + size - 1) / size);
}

ChatUsefulExpressionsController* chatPhrases() {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    return chat ? chat->usefulExpressionsController : nullptr;
}

// The chat input takes the keyboard back (a phrase editor let it go).
void focusChatInput() {
    if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
        if (chat->iController().requestFocus) {
            chat->iController().requestFocus();
        }
    }
}

} // namespace

// ---- The chat input's panel ----

ChatUsefulExpressionsController::ChatUsefulExpressionsController(RepositoryImpl& repository)
    : BaseController(repository)
    , m_slide(new QVariantAnimation(this)) {
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(1.0);
    m_slide->setEndValue(0.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { slideOffset.setValue(value.toDouble()); });
}

ChatUsefulExpressionsController::~ChatUsefulExpressionsController() = default;

void ChatUsefulExpressionsController::onInit() {
    requestList(true);
    m_refreshSubscription = IMEventBus::instance().on<UsefulExpressionsRefreshListEvent>(
        [this](const UsefulExpressionsRefreshListEvent&) { requestList(true); }, this);
    BaseController::onInit();
}

void ChatUsefulExpressionsController::requestList(bool refresh) {
    QPointer<ChatUsefulExpressionsController> self(this);
    const RepositoryImpl::CacheCallback cached = [self, refresh](const Json& reply) {
        if (!self || refresh || !self->phrases.value().isEmpty() || !reply.is_object()) {
            return;
        }
        const UsefulExpressionsListModel page =
            UsefulExpressionsListModel::fromJson(message_values::valueAt(reply, "data"));
        self->phrases.assign(QList<UsefulExpressionsModel>(page.list.begin(), page.list.end()));
    };
    auto request = repository().requestUsefulExpressionsList(
        nextPageNumber(static_cast<std::size_t>(phrases.value().size()), refresh), cached);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    framework::startTask(
        withoutResult(callDataService<ApiResponse>(
            std::move(request),
            [self, refresh](const ApiResponse& reply) {
                if (!self) {
                    return;
                }
                const UsefulExpressionsListModel page = UsefulExpressionsListModel::fromJson(reply.data);
                QList<UsefulExpressionsModel> held = refresh ? QList<UsefulExpressionsModel>() : self->phrases.value();
                held.append(QList<UsefulExpressionsModel>(page.list.begin(), page.list.end()));
                self->phrases.assign(held);
                self->isEmpty.setValue(page.total.value_or(0) == 0);
                if (wantsNextPhrasePage(static_cast<std::size_t>(held.size()), page.total, page.list.size())) {
                    self->requestList(false);
                }
            },
            std::move(options))),
        QStringLiteral("usefulExpressionsList"));
}

void ChatUsefulExpressionsController::onAddUsefulExpressions() {
    isAddShown.setValue(true);
    if (auto* add = framework::Registry::instance().tryFind<UsefulExpressionsAddController>()) {
        add->openPage();
    }
}

void ChatUsefulExpressionsController::onEditUsefulExpressions(const UsefulExpressionsModel& phrase) {
    isAddShown.setValue(true);
    framework::Registry& registry = framework::Registry::instance();
    auto* add = registry.tryFind<UsefulExpressionsAddController>();
    if (!add) {
        add = &registry.put(std::make_unique<UsefulExpressionsAddController>(repository()));
    }
    add->pcEditUsefulExpressions(phrase);
    add->openPage();
}

void ChatUsefulExpressionsController::onEditListUsefulExpressions() {
    isEditListShown.setValue(true);
    if (auto* list = framework::Registry::instance().tryFind<UsefulExpressionsListController>()) {
        list->openPage();
    }
}

void ChatUsefulExpressionsController::onSendUsefulExpressionsMessageByIndex(int index) {
    const QList<UsefulExpressionsModel>& held = phrases.value();
    if (index >= 0 && index < held.size()) {
        sendMessageByUsefulExpressionsModel(held.at(index));
    }
}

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
    const QList<UsefulExpressionsModel> held = phrases.value();
    for (const UsefulExpressionsModel& phrase : held) {
        if (!phrase.savedKeys.isEmpty() && ShortcutHandler::areShortcutSetsEqual(phrase.savedKeys, pressedKeys)) {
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
    if (isListShown.value()) {
        return;
    }
    m_slide->setDirection(QAbstractAnimation::Forward);
    m_slide->start();
    isListShown.setValue(true);
}

void ChatUsefulExpressionsController::hidePcListView() {
    if (!isListShown.value()) {
        return;
    }
    m_slide->setDirection(QAbstractAnimation::Backward);
    m_slide->start();
    isListShown.setValue(false);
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

void ChatUsefulExpressionsController::setList(std::vector<UsefulExpressionsModel> list) {
    isEmpty.setValue(list.empty());
    phrases.assign(QList<UsefulExpressionsModel>(list.begin(), list.end()));
}

// ---- The edit list ----

UsefulExpressionsListController::UsefulExpressionsListController() = default;

UsefulExpressionsListController::UsefulExpressionsListController(RepositoryImpl& repository)
    : BaseController(repository) {}

void UsefulExpressionsListController::onInit() {
    requestList(true);
    m_refreshSubscription = IMEventBus::instance().on<UsefulExpressionsRefreshListEvent>(
        [this](const UsefulExpressionsRefreshListEvent&) { requestList(true); }, this);
    BaseController::onInit();
}

void UsefulExpressionsListController::onClose() {
    m_refreshSubscription = IMEventSubscription();
    BaseController::onClose();
}

void UsefulExpressionsListController::requestList(bool refresh) {
    QPointer<UsefulExpressionsListController> self(this);
    auto request = repository().requestUsefulExpressionsList(nextPageNumber(phrases.size(), refresh));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException& error) { UserNotices::toastTextCenter(error.message()); };
    framework::startTask(
        withoutResult(callDataService<ApiResponse>(
            std::move(request),
            [self, refresh](const ApiResponse& reply) {
                if (!self) {
                    return;
                }
                UsefulExpressionsListModel page = UsefulExpressionsListModel::fromJson(reply.data);
                if (refresh) {
                    self->phrases.clear();
                }
                const std::size_t added = page.list.size();
                std::move(page.list.begin(), page.list.end(), std::back_inserter(self->phrases));
                self->isEmpty.setValue(page.total && *page.total == 0);
                emit self->updated();
                if (wantsNextPhrasePage(self->phrases.size(), page.total, added)) {
                    self->requestList(false);
                }
            },
            std::move(options))),
        QStringLiteral("usefulExpressionsList"));
}

void UsefulExpressionsListController::openPage() {
    isShortcutMode.setValue(false);
    isSortMode.setValue(false);
    emit updated();
    isShown.setValue(true);
}

void UsefulExpressionsListController::onSort() {
    isSortMode.setValue(true);
    emit updated();
}

void UsefulExpressionsListController::onPcEditKey() {
    clearKeys();
    if (dropKeyFocus) {
        dropKeyFocus();
    }
    isShortcutMode.setValue(true);
    emit updated();
}

void UsefulExpressionsListController::onTapEditKeyIndex(int index) {
    clearKeys();
    if (ChatUsefulExpressionsController* chat = chatPhrases()) {
        chat->isEditingPhrases.setValue(true);
    }
    editIndex = index;
    if (takeKeyFocus) {
        takeKeyFocus();
    }
    emit updated();
}

bool UsefulExpressionsListController::addLogicalKey(const ShortcutKey& key) {
    const bool modifierHeld = std::any_of(pressedKeys.keys().begin(), pressedKeys.keys().end(),
                                          [](const ShortcutKey& held) { return held.isModifier(); });
    if (!key.isModifier() && ShortcutHandler::hasLetterOrDigitKey(ShortcutKeySet{key}) && modifierHeld) {
        pressedKeys.add(key);
        if (editIndex < 0) {
            return true;
        }
        if (ShortcutHandler::hasSystemConflict(pressedKeys)) {
            CommonDialog::instance().showErrorImSnackBar(framework::translate(QStringLiteral("system_shortcuts_same")));
        } else if (std::any_of(phrases.begin(), phrases.end(), [this](const UsefulExpressionsModel& phrase) {
                       return ShortcutHandler::areShortcutSetsEqual(phrase.showPressedKeys(), pressedKeys);
                   })) {
            CommonDialog::instance().showErrorImSnackBar(
                framework::translate(QStringLiteral("keyboard_shortcuts_same")));
        } else if (editIndex < static_cast<int>(phrases.size())) {
            phrases[static_cast<std::size_t>(editIndex)].pendingKeys = pressedKeys;
            requestEditShortcut();
        }
        clearKeys();
        emit updated();
        return true;
    }
    if (key.isModifier()) {
        pressedKeys.add(key);
        emit updated();
        return true;
    }
    return false;
}

void UsefulExpressionsListController::removeLogicalKey(const ShortcutKey& key) {
    if (ShortcutHandler::hasLetterOrDigitKey(pressedKeys)) {
        return;
    }
    ShortcutKeySet kept;
    for (const ShortcutKey& held : pressedKeys.keys()) {
        if (!(held == key)) {
            kept.add(held);
        }
    }
    pressedKeys = kept;
    emit updated();
}

void UsefulExpressionsListController::clearKeys() {
    editIndex = -1;
    pressedKeys = ShortcutKeySet();
    if (ChatUsefulExpressionsController* chat = chatPhrases()) {
        chat->isEditingPhrases.setValue(false);
        focusChatInput();
    }
}

void UsefulExpressionsListController::onKeyFocusLost() {
    if (editIndex >= 0) {
        clearKeys();
        emit updated();
    }
}

void UsefulExpressionsListController::requestEditShortcut() {
    if (editIndex < 0 || editIndex >= static_cast<int>(phrases.size())) {
        return;
    }
    const UsefulExpressionsModel& phrase = phrases[static_cast<std::size_t>(editIndex)];
    if (!phrase.id) {
        return;
    }
    auto request = repository().requestEditUsefulExpressions(QString::number(*phrase.id), std::nullopt,
                                                             ShortcutHandler::shortcutText(phrase.pendingKeys));
    QPointer<UsefulExpressionsListController> self(this);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException& error) { UserNotices::toastTextCenter(error.message()); };
    const std::function<void(const ApiResponse&)> saved = [self](const ApiResponse&) {
        if (self) {
            self->isChanged = true;
        }
    };
    framework::startTask(
        withoutResult(callDataService<ApiResponse>(std::move(request), saved, std::move(options))),
        QStringLiteral("phrase shortcut"));
}

QString UsefulExpressionsListController::currentEditShortcutText() const {
    return ShortcutHandler::shortcutText(pressedKeys);
}

QString UsefulExpressionsListController::shortcutTextByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(phrases.size())) {
        return {};
    }
    return ShortcutHandler::shortcutText(phrases[static_cast<std::size_t>(index)].showPressedKeys());
}

void UsefulExpressionsListController::onPcEditComplete() {
    if (isSortMode.value()) {
        onSortOk();
    }
    isShortcutMode.setValue(false);
    isSortMode.setValue(false);
    emit updated();
}

void UsefulExpressionsListController::onSortOk() {
    std::vector<QCoro::Task<>> saves;
    QPointer<UsefulExpressionsListController> self(this);
    const auto pending = std::make_shared<int>(0);
    const auto finished = [self, pending] {
        if (--*pending == 0) {
            IMEventBus::instance().fire(UsefulExpressionsRefreshListEvent{});
        }
    };
    for (const UsefulExpressionsModel& phrase : phrases) {
        if (!phrase.isMoved || !phrase.id) {
            continue;
        }
        ++*pending;
        // The mean of two neighbours is kept whole: rounding could make it equal one of them.
        const std::optional<double> sortTime = phrase.newSortTime;
        auto request = repository().requestEditUsefulExpressions(QString::number(*phrase.id), std::nullopt,
                                                                 std::nullopt, sortTime);
        CallOptions<ApiResponse> options;
        options.showLoad = false;
        options.showError = false;
        options.onError = [](const BaseException& error) { UserNotices::toastTextCenter(error.message()); };
        options.onComplete = finished;
        const std::function<void(const ApiResponse&)> none;
        framework::startTask(
            withoutResult(callDataService<ApiResponse>(std::move(request), none, std::move(options))),
            QStringLiteral("phrase order"));
    }
}

void UsefulExpressionsListController::onTapEditByIndex(int index) {
    if (index < 0 || index >= static_cast<int>(phrases.size())) {
        return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("usefulExpressionsModel"),
                     QVariant::fromValue(phrases[static_cast<std::size_t>(index)]));
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QStringLiteral("/usefulExpressionsAdd"), QVariant(arguments));
    }
}

void UsefulExpressionsListController::onReorder(int oldIndex, int newIndex) {
    const int count = static_cast<int>(phrases.size());
    if (count < 2 || oldIndex < 0 || oldIndex >= count) {
        return;
    }
    isOrderChanged.setValue(true);
    UsefulExpressionsModel moved = phrases[static_cast<std::size_t>(oldIndex)];
    phrases.erase(phrases.begin() + oldIndex);
    int place = newIndex > oldIndex ? newIndex - 1 : newIndex;
    place = std::clamp(place, 0, static_cast<int>(phrases.size()));
    moved.isMoved = true;
    const UsefulExpressionsModel* above = place > 0 ? &phrases[static_cast<std::size_t>(place - 1)] : nullptr;
    const UsefulExpressionsModel* below =
        place < static_cast<int>(phrases.size()) ? &phrases[static_cast<std::size_t>(place)] : nullptr;
    if (above && below) {
        moved.newSortTime = (above->orderKey() + below->orderKey()) / 2.0;
    } else if (below) {
        moved.newSortTime = below->orderKey() + 1;
    } else if (above) {
        moved.newSortTime = above->orderKey() - 1;
    }
    phrases.insert(phrases.begin() + place, std::move(moved));
    emit updated();
}

void UsefulExpressionsListController::closePage() {
    if (isChanged) {
        IMEventBus::instance().fire(UsefulExpressionsRefreshListEvent{});
    }
    isShown.setValue(false);
}

// ---- Adding and changing a phrase ----

UsefulExpressionsAddController::UsefulExpressionsAddController() = default;

UsefulExpressionsAddController::UsefulExpressionsAddController(RepositoryImpl& repository)
    : BaseController(repository) {}

int UsefulExpressionsAddController::textLengthOf(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

void UsefulExpressionsAddController::onInit() {
    textController.listen(this, [this](const QString& text) { textLength.setValue(textLengthOf(text)); });
    framework::Navigator* navigator = framework::Navigator::instance();
    const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
    const QVariant phrase = arguments.value(QStringLiteral("usefulExpressionsModel"));
    if (phrase.canConvert<UsefulExpressionsModel>()) {
        pcEditUsefulExpressions(phrase.value<UsefulExpressionsModel>());
    }
    BaseController::onInit();
}

void UsefulExpressionsAddController::openPage() {
    if (ChatUsefulExpressionsController* chat = chatPhrases()) {
        chat->isEditingPhrases.setValue(true);
    }
    isShown.setValue(true);
}

void UsefulExpressionsAddController::pcEditUsefulExpressions(const UsefulExpressionsModel& phrase) {
    usefulExpressionsModel = phrase;
    isEdit = true;
    textController.setValue(phrase.oftenMesssage.value_or(QString()));
    modeCounter.setValue(modeCounter.value() + 1);
}

void UsefulExpressionsAddController::onOk() {
    const QString text = textController.value();
    if (text.isEmpty()) {
        return;
    }
    framework::startTask(isEdit ? requestEditUsefulExpressions(text) : requestAddUsefulExpressions(text),
                         QStringLiteral("phrase text"));
}

QCoro::Task<> UsefulExpressionsAddController::requestAddUsefulExpressions(QString text) {
    const framework::LifeGuard alive = guard();
    CommonDialog::instance().showLoadingDialog(QString());
    auto request = repository().requestAddUsefulExpressions(std::move(text));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException& error) { UserNotices::toastTextCenter(error.message()); };
    const std::function<void(const ApiResponse&)> none;
    auto call = callDataService<ApiResponse>(std::move(request), none, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    UserNotices::dismiss();
    if (alive && reply) {
        addEditComplete(false);
    }
}

QCoro::Task<> UsefulExpressionsAddController::requestEditUsefulExpressions(QString text) {
    const framework::LifeGuard alive = guard();
    const std::optional<qint64> id = usefulExpressionsModel ? usefulExpressionsModel->id : std::nullopt;
    if (!id) {
        co_return;
    }
    CommonDialog::instance().showLoadingDialog(QString());
    auto request = repository().requestEditUsefulExpressions(QString::number(*id), std::move(text));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    options.onError = [](const BaseException& error) { UserNotices::toastTextCenter(error.message()); };
    const std::function<void(const ApiResponse&)> none;
    auto call = callDataService<ApiResponse>(std::move(request), none, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    UserNotices::dismiss();
    if (alive && reply) {
        addEditComplete(true);
    }
}

void UsefulExpressionsAddController::addEditComplete(bool edited) {
    UserNotices::toastTextCenter(framework::translate(edited ? QStringLiteral("already_edit")
                                                             : QStringLiteral("add_success")));
    closePage();
    IMEventBus::instance().fire(UsefulExpressionsRefreshListEvent{});
}

void UsefulExpressionsAddController::closePage(std::function<void()> complete) {
    isShown.setValue(false);
    if (ChatUsefulExpressionsController* chat = chatPhrases()) {
        chat->isEditingPhrases.setValue(false);
        focusChatInput();
    }
    pcResetPage();
    if (complete) {
        uiTimers().start(kCompleteMs, std::move(complete), this);
    }
}

void UsefulExpressionsAddController::pcResetPage() {
    textController.setValue(QString());
    textLength.setValue(0);
    isEdit = false;
    usefulExpressionsModel.reset();
    modeCounter.setValue(modeCounter.value() + 1);
}

} // namespace app
