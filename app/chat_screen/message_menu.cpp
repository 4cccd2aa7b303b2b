// The message menu: which entries a message gets, the one floating menu of the process and the copies
// made inside it.
#include "app/chat_screen/message_menu.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/chat_text_selection.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"
#include "platform/hot_keys.h"

#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace app {

namespace {

// One flag for the process, handed out by reference so that menuShowing reads what
// showChatMenuDialogPc writes. A flag left at true would make showChatMenuDialogPc ignore later
// requests, so each way a menu can end has to clear it.
bool& showing() {
    static bool flag = false;
    return flag;
}

// An exact, case-sensitive comparison: "text" matches the name "text", while "Text" or an empty
// value matches none of the lists used here.
bool isOneOf(const QString& value, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (value == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

// A one-file list for a path or address: a local file as it is, an address by its local copy.
QString clipboardPathOf(const QString& pathOrUrl) {
    // The prefix covers both http and https addresses.
    if (pathOrUrl.startsWith(QLatin1String("http"))) {
        return LocalFiles::getLocalPathByUrl(pathOrUrl);
    }
    return pathOrUrl;
}

void copyFile(const QString& path) {
    platform::writeClipboardFile(path);
}

} // namespace

// The file kind is the fallback and is not tested for: an "mType" that no branch names, an empty
// one included, gets the menu of a file. A new kind of message needs its own branch here and a
// case in menuActionIds.
ContentType getChatType(const ChatMessage& message) {
    const QString kind = messageTextAt(message, "mType");
    if (isOneOf(kind, {"text", "@", "link", "card"})) {
        return ContentType::normal;
    }
    if (kind == QLatin1String("reply")) {
        return ContentType::reply;
    }
    if (kind == QLatin1String("image")) {
        return ContentType::image;
    }
    if (kind == QLatin1String("video")) {
        return ContentType::video;
    }
    if (kind == QLatin1String("voice")) {
        return ContentType::voice;
    }
    if (kind == QLatin1String("burning")) {
        return ContentType::burning;
    }
    return ContentType::file;
}

// Takes a snapshot, so later changes to the pins or the selection don't reach an open menu.
// Without a controller the role, the selected text and the pin keep their empty defaults, and
// unpinRefused then refuses nothing because it acts on role 2 alone.
MenuFacts menuFactsOf(const ChatMessage& message, const ChatNewController* controller) {
    using message_values::integerOf;
    using message_values::valueAt;
    MenuFacts facts;
    // The second test matters while the own uuid is empty: a message with an empty uuid would
    // otherwise compare equal and count as the user's own.
    facts.own = messageTextAt(message, "uuid") == messagingOwnUuid() && !messagingOwnUuid().isEmpty();
    // A missing or non-integer "isEdit" counts as 0, thus as not forwarded.
    facts.forwarded = integerOf(valueAt(*message.map, "isEdit")).value_or(0) == 2;
    facts.ownUserId = messagingOwnUserId();
    facts.fileOnDisk = message.localPath && !message.localPath->isEmpty();
    // Whether the pinned list is open is read from the presence of its controller in the registry,
    // so the answer depends on that controller being unregistered when the list closes.
    facts.pinListOpen = framework::Registry::instance().isRegistered<ChatTopPinMessageController>();
    if (controller) {
        facts.role = controller->currentMemberType;
        // The timetoken as decimal text is the key on both sides: it looks up the selected text
        // and is compared with the token of each pin.
        const QString key = QString::number(message.timetoken);
        facts.selectedText = controller->selectedTexts.value().value(key);
        const TopMessagesModel pins = ChatTopController::model(*controller);
        // The first pin with the same token wins, and pins without a token are passed over. A
        // conversation without a pin list is walked as an empty one.
        for (const TopMessage& pin : pins.list.value_or(std::vector<TopMessage>())) {
            if (pin.timeToken && QString::number(*pin.timeToken) == key) {
                facts.pin = pin;
                break;
            }
        }
    }
    return facts;
}

// Collects the entries in the order of the kind, then rearranges them in three passes. For the
// user's own unpinned text the switch gives reply, in_top, copy, delete, previous, message_edit,
// message_more_select; the passes turn that into copy, reply, in_top, previous, message_edit,
// message_more_select, delete. The order inside a case therefore decides nothing for copy and
// delete.
QStringList menuActionIds(const ChatMessage& message, const MenuFacts& facts) {
    QStringList ids;
    // With text selected in the message the menu is the single entry copy, whatever the kind, and
    // the passes below leave it alone.
    if (!facts.selectedText.isEmpty()) {
        ids << QStringLiteral("copy");
    } else {
        const QString pinEntry = message.isTop ? QStringLiteral("cancel_top") : QStringLiteral("in_top");
        // A forwarded message can't be edited even when the user sent it.
        const bool editable = facts.own && !facts.forwarded;
        const QString edit = QStringLiteral("message_edit");
        const QString multi = QStringLiteral("message_more_select");
        switch (getChatType(message)) {
        case ContentType::normal:
            ids << QStringLiteral("reply") << pinEntry << QStringLiteral("copy") << QStringLiteral("delete")
                << QStringLiteral("previous");
            // A card shares the entries of a text except for editing.
            if (editable && messageTextAt(message, "mType") != QLatin1String("card")) {
                ids << edit;
            }
            ids << multi;
            break;
        case ContentType::reply: {
            ids << QStringLiteral("reply") << pinEntry << QStringLiteral("delete") << QStringLiteral("previous");
            // What a reply offers beyond the common entries follows the kind of its own content. A
            // "replyType" outside both lists adds neither copy nor the save entries.
            const QString replyType = messageTextAt(message, "replyType");
            if (isOneOf(replyType, {"text", "@", "link", "card"})) {
                ids << QStringLiteral("copy");
            } else if (isOneOf(replyType, {"image", "video", "file"})) {
                // A file can be copied once it is on disk; until then the two save entries take
                // the place of copy.
                if (facts.fileOnDisk) {
                    ids << QStringLiteral("copy");
                } else {
                    ids << QStringLiteral("save_file") << QStringLiteral("save_file_to_other");
                }
            }
            if (editable) {
                ids << edit;
            }
            ids << multi;
            break;
        }
        // Pictures and videos carry copy_image instead of copy, so the pass that moves copy to the
        // front doesn't touch them and copy_image keeps its place in the row.
        case ContentType::image:
        case ContentType::video:
            ids << QStringLiteral("reply") << pinEntry << QStringLiteral("previous") << QStringLiteral("save_file")
                << QStringLiteral("delete") << QStringLiteral("copy_image") << QStringLiteral("save_file_to_other");
            if (editable) {
                ids << edit;
            }
            ids << multi;
            break;
        case ContentType::voice:
            ids << QStringLiteral("reply") << pinEntry << QStringLiteral("delete");
            if (editable) {
                ids << edit;
            }
            break;
        // Editing depends here on ownership alone, not on the forwarded mark. Delete is added
        // first but ends up after the edit entry through the last pass.
        case ContentType::burning:
            ids << QStringLiteral("delete");
            if (facts.own) {
                ids << edit;
            }
            break;
        case ContentType::file:
            ids << QStringLiteral("reply") << pinEntry << QStringLiteral("previous") << QStringLiteral("save_file")
                << QStringLiteral("delete") << QStringLiteral("show_in_finder")
                << QStringLiteral("save_file_to_other");
            // copyMessageContent prefers the local file, so copy is offered when there is one.
            if (facts.fileOnDisk) {
                ids << QStringLiteral("copy");
            }
            if (editable) {
                ids << edit;
            }
            ids << multi;
            break;
        }
    }
    // Runs before the reordering. Menus that hold no reply, such as that of a burning message or
    // of a selection, pass through unchanged.
    if (facts.pinListOpen) {
        ids.removeAll(QStringLiteral("reply"));
    }
    // Removing and prepending moves the entry instead of doubling it. The size test skips a menu
    // that consists of copy alone.
    if (ids.contains(QStringLiteral("copy")) && ids.size() > 1) {
        ids.removeAll(QStringLiteral("copy"));
        ids.prepend(QStringLiteral("copy"));
    }
    if (ids.contains(QStringLiteral("delete"))) {
        ids.removeAll(QStringLiteral("delete"));
        ids.append(QStringLiteral("delete"));
    }
    return ids;
}

// Translates an id into the grid's entry. Each id has an entry of its own, and the press handler
// of PopMenuWidgetPc relies on that to find the position again; two ids sharing one entry would
// both resolve to the first. Note the crossed names: in_top gives top, cancel_top gives inTop. An
// unknown id is shown as copy.
ChatMenu chatMenuOfAction(const QString& actionId) {
    static const std::map<QString, ChatMenu> table = {
        {QStringLiteral("reply"), ChatMenu::reply},
        {QStringLiteral("in_top"), ChatMenu::top},
        {QStringLiteral("cancel_top"), ChatMenu::inTop},
        {QStringLiteral("copy"), ChatMenu::copy},
        {QStringLiteral("delete"), ChatMenu::delete_},
        {QStringLiteral("previous"), ChatMenu::reSend},
        {QStringLiteral("message_edit"), ChatMenu::edit},
        {QStringLiteral("message_more_select"), ChatMenu::multiple},
        {QStringLiteral("save_file"), ChatMenu::save},
        {QStringLiteral("save_file_to_other"), ChatMenu::saveToOther},
        {QStringLiteral("copy_image"), ChatMenu::copyImage},
        {QStringLiteral("show_in_finder"), ChatMenu::findFileLocation},
    };
    const auto found = table.find(actionId);
    return found == table.end() ? ChatMenu::copy : found->second;
}

// Role 2 is the one role that can be refused; an unknown role passes. For role 2 a missing pin
// record or a pin without a user counts as somebody else's. With a pin by user 42, the own id "42"
// is allowed and "7" is refused.
bool unpinRefused(const MenuFacts& facts) {
    if (facts.role != 2) {
        return false;
    }
    return !facts.pin || !facts.pin->topUserId || QString::number(*facts.pin->topUserId) != facts.ownUserId;
}

// A reply is judged by its "replyType" and any other message by its "mType", so both go through
// the same branches. The result decides whether moreOperationPc shows its toast.
bool copyMessageContent(const ChatMessage& message) {
    using message_values::textAt;
    const QString kind = messageTextAt(message, "mType");
    const QString replyType = messageTextAt(message, "replyType");
    const QString by = kind == QLatin1String("reply") ? replyType : kind;
    // When the key yields no text the clipboard keeps what it held and the caller learns that
    // nothing was copied.
    const auto textValue = [&](const char* key) -> bool {
        const std::optional<QString> value = textAt(*message.map, key);
        if (!value) {
            return false;
        }
        platform::writeClipboardText(*value);
        return true;
    };
    if (isOneOf(by, {"text", "link"})) {
        return textValue("text");
    }
    if (by == QLatin1String("card")) {
        return textValue("id");
    }
    if (by == QLatin1String("@")) {
        platform::writeClipboardText(buildMessageAtString(message));
        return true;
    }
    if (isOneOf(by, {"image", "video", "file"})) {
        // A known local copy goes ahead of "path", which may be an address and has to be mapped to
        // a local path first.
        if (message.localPath && !message.localPath->isEmpty()) {
            copyFile(*message.localPath);
            return true;
        }
        const std::optional<QString> path = textAt(*message.map, "path");
        if (!path || path->isEmpty()) {
            return false;
        }
        copyFile(clipboardPathOf(*path));
        return true;
    }
    if (kind == QLatin1String("reply")) {
        // A reply of another kind copies nothing.
        return true;
    }
    // The kinds left over, voice among them, copy the value of "path" as text and not as a file.
    return textValue("path");
}

// The message is taken by value: the coroutine's frame then holds its own pointer across the
// download, whatever the caller does with its copy.
QCoro::Task<bool> copyMessageImage(ChatMessagePtr message) {
    if (!message) {
        co_return false;
    }
    // A reply to a picture counts as a picture. Everything else is treated as a video and goes
    // through videoUrl.
    const bool image = messageTextAt(*message, "mType") == QLatin1String("image") ||
                       messageTextAt(*message, "replyType") == QLatin1String("image");
    QString path;
    if (image) {
        const QString address = message->originImageUrl().value_or(QString());
        if (address.isEmpty()) {
            co_return false;
        }
        // The local name of an address from a peer is one safe component inside the file folder.
        path = address.startsWith(QLatin1String("http")) ? LocalFiles::getLocalPathByUrl(address) : address;
        // An existing file is used without a download. Otherwise just an http address can be
        // fetched; a local path whose file is gone leaves no bytes and ends in false.
        if (!QFileInfo(path).isFile()) {
            std::optional<QByteArray> bytes;
            if (address.startsWith(QLatin1String("http"))) {
                auto fetching = NetworkImageCache::instance().fetch(address);
                bytes = co_await fetching;
            }
            // The path tested above names no file. Clearing it lets a failed download or a failed
            // write fall through to the empty-path check instead of putting a missing file on the
            // clipboard.
            path.clear();
            if (bytes && !bytes->isEmpty()) {
                path = LocalFiles::writeNewFile(LocalFiles::fileDirectory(), QStringLiteral("im-image-%1.png"), *bytes)
                           .value_or(QString());
            }
        }
    } else {
        const QString address = message->videoUrl().value_or(QString());
        // No download takes place for a video: an address is turned into its local path and used
        // as it is.
        path = address.isEmpty() ? QString() : clipboardPathOf(address);
    }
    if (path.isEmpty()) {
        co_return false;
    }
    copyFile(path);
    // The toast is optional. Without an overlay host the copy still counts as done.
    if (OverlayHost* host = OverlayHost::current()) {
        ToastRequest toast;
        toast.text = text("copied");
        host->showToast(std::move(toast));
    }
    co_return true;
}

// ---- The menu ----

bool MessageMenu::menuShowing() {
    return showing();
}

// Created at the first call and shared from then on, so that showChatMenuDialogPc and
// moreOperationPc show and hide the same layer.
FloatingPanelController& MessageMenu::floatController() {
    static FloatingPanelController controller;
    return controller;
}

// Reads the facts, turns them into ids, builds the widget and hands it to the floating layer. The
// flag is raised before any of this, so a second request arriving meanwhile is ignored.
void MessageMenu::showChatMenuDialogPc(const ShowChatMenuDialogEvent& request) {
    if (showing() || !request.message) {
        return;
    }
    showing() = true;
    newer::ChatTextSelectionController::globalHideTextSelectionToolbar();
    // The desktop pane's controller is the untagged one.
    const auto* controller = framework::Registry::instance().tryFind<ChatNewController>();
    const MenuFacts facts = menuFactsOf(*request.message, controller);
    const QStringList ids = menuActionIds(*request.message, facts);
    std::optional<QString> localPath;
    // The path goes along for messages of the file kind alone. For a picture or a reply it stays
    // empty, which leaves the Ctrl+C handler of the menu without effect.
    if (getChatType(*request.message) == ContentType::file && facts.fileOnDisk) {
        localPath = request.message->localPath;
    }
    auto* view = new PopMenuWidgetPc(request.message, ids, facts, localPath, request);
    // The event's global position is the fallback. When the pressed element is a widget, its local
    // position is mapped afresh. The drop is added in both cases: a press at height 300 anchors
    // the menu at 306.
    QPoint anchor = request.globalPosition;
    if (auto* element = qobject_cast<QWidget*>(request.element)) {
        anchor = element->mapToGlobal(request.localPosition.toPoint());
    }
    anchor.ry() += kDropBelowPress;
    FloatingPanelController& layer = floatController();
    layer.show(view, anchor, facts.own ? PanelSide::left : PanelSide::right);
    // Clears the flag when the layer reports that it is hidden. The listener is set after show, so
    // the check below covers a menu that did not appear at all.
    layer.setShownListener([](bool shown) {
        if (!shown) {
            showing() = false;
        }
    });
    if (!layer.isShowing()) {
        // No window to show it on.
        showing() = false;
    }
}

// Closes what is open before anything else, so the menu goes away even when there is no message to
// act on. The two copy actions are done here; the others are passed to the callbacks of the event
// that opened the menu.
void MessageMenu::moreOperationPc(const QString& actionId, const ChatMessagePtr& message, const QString& selectedText,
                                  const ShowChatMenuDialogEvent& callbacks) {
    if (OverlayHost* host = OverlayHost::current(); host && host->dialogCount() > 0) {
        host->backFromDialog();
    }
    floatController().hide();
    if (!message) {
        return;
    }
    if (actionId == QLatin1String("copy")) {
        // Selected text goes ahead of the message's content and counts as copied; without a
        // selection the toast depends on copyMessageContent finding something.
        bool copied = true;
        if (!selectedText.isEmpty()) {
            platform::writeClipboardText(selectedText);
        } else {
            copied = copyMessageContent(*message);
        }
        if (copied) {
            UserNotices::toastTextCenter(text("copy"));
        }
        return;
    }
    if (actionId == QLatin1String("copy_image")) {
        // The message is a parameter of the lambda and not a capture: a coroutine keeps its
        // parameters in its frame, while captures would end with the temporary lambda at the first
        // suspension.
        framework::startTask(
            [](ChatMessagePtr m) -> QCoro::Task<> {
                auto copying = copyMessageImage(std::move(m));
                co_await copying;
            }(message),
            QStringLiteral("copy_image"));
        return;
    }
    // Built on each call because the callbacks belong to one request. An id without an entry, or a
    // callback that was not set, does nothing.
    const std::map<QString, std::function<void(ChatMessagePtr)>> table = {
        {QStringLiteral("reply"), callbacks.onReply},
        {QStringLiteral("in_top"), callbacks.onPin},
        {QStringLiteral("cancel_top"), callbacks.onUnpin},
        {QStringLiteral("delete"), callbacks.onDelete},
        {QStringLiteral("previous"), callbacks.onForward},
        {QStringLiteral("message_edit"), callbacks.onEdit},
        {QStringLiteral("message_more_select"), callbacks.onMultiSelect},
        {QStringLiteral("save_file"), callbacks.onSaveFile},
        {QStringLiteral("save_file_to_other"), callbacks.onSaveFileAs},
        {QStringLiteral("show_in_finder"), callbacks.onShowInFolder},
    };
    const auto found = table.find(actionId);
    if (found != table.end() && found->second) {
        found->second(message);
    }
}

PopMenuWidgetPc::PopMenuWidgetPc(ChatMessagePtr message, QStringList actionIds, MenuFacts facts,
                                 std::optional<QString> localPath, ShowChatMenuDialogEvent callbacks, QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_ids(std::move(actionIds))
    , m_facts(std::move(facts))
    , m_localPath(std::move(localPath))
    , m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("messageMenu"));
    // The entries follow the order of m_ids one to one, so a position in the grid is also a
    // position in m_ids. Sorting or filtering here would make choose run the wrong action.
    QList<ChatMenu> entries;
    for (const QString& id : m_ids) {
        entries << chatMenuOfAction(id);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Both handlers below hold this guarded pointer, which turns null when the widget is
    // destroyed, so a late call returns instead of reaching a dead menu.
    QPointer<PopMenuWidgetPc> self(this);
    m_grid = PCChatMenuView::grid(entries, [self](ChatMenu chosen) {
        if (!self) {
            return;
        }
        // The entry's position names its action.
        const QList<ChatMenu>& shown = self->m_grid->actions();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown.at(i) == chosen) {
                self->choose(i);
                return;
            }
        }
    });
    m_grid->setParent(this);
    column->addWidget(m_grid);
    // The layer places the menu by its size before it is laid out: the grid's own box, fixed here.
    setFixedSize(m_grid->sizeHint().expandedTo(m_grid->minimumSize()));
    // A fresh id for each menu lets the destructor release this menu's key and no other.
    m_copyHotKey = platform::HotKeys::newId();
    // Ctrl+C is taken even when there is no file to copy; the handler then just returns. It copies
    // the file directly, without moreOperationPc, so the menu is not closed by it.
    platform::HotKeys::instance().registerKey(m_copyHotKey, Qt::Key_C, Qt::ControlModifier, [self] {
        if (!self || !self->m_localPath || self->m_localPath->isEmpty()) {
            return;
        }
        UserNotices::toastTextCenter(text("copy"));
        copyFile(*self->m_localPath);
        FileUtils::writeToLogFile(QStringLiteral("menu Ctrl+C: ") + *self->m_localPath);
    });
}

// Gives Ctrl+C back when the menu ends. The check covers a key that is no longer registered under
// this id.
PopMenuWidgetPc::~PopMenuWidgetPc() {
    if (platform::HotKeys::instance().isRegistered(m_copyHotKey)) {
        platform::HotKeys::instance().unregisterKey(m_copyHotKey);
    }
}

// A position outside the list is ignored. The right to unpin is tested here, from the facts taken
// at opening, because moreOperationPc runs the unpin callback without asking.
void PopMenuWidgetPc::choose(int position) {
    if (position < 0 || position >= m_ids.size()) {
        return;
    }
    const QString id = m_ids.at(position);
    if (id == QLatin1String("cancel_top") && unpinRefused(m_facts)) {
        if (OverlayHost* host = OverlayHost::current(); host && host->dialogCount() > 0) {
            host->backFromDialog();
        }
        UserNotices::toastTextCenter(text("can_not_pin_others"));
        return;
    }
    MessageMenu::moreOperationPc(id, m_message, m_facts.selectedText, m_callbacks);
}

} // namespace app
