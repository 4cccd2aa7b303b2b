#include "app/chat_screen/pc_input_view.h"
#include "app/core/translation_service.h"

#include "app/calls/chat_action_controller.h"
#include "app/calls/window/pc_select_member_page.h"
#include "app/chat_screen/emoji_widget.h"
#include "app/conversation/chat_drop_files.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/local_files.h"
#include "app/service/records/service_records.h"
#include "app/service/user_data.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/small_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"
#include "platform/hot_keys.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace app {

namespace {

constexpr QRgb kBurnRed = 0xFFFA5151;
constexpr QRgb kIconGrey = 0xFF666666;

// One paste of the process at a time.
bool& pasteRunning() {
    static bool running = false;
    return running;
}

ChatPCInputView::FilePicker& filePicker() {
    static ChatPCInputView::FilePicker picker;
    return picker;
}

// The key names the input controller knows.
QString keyNameOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Control:
        return QStringLiteral("Control Left");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    default:
        return event.text();
    }
}

QWidget* icon(const char* name, QRgb color, const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFixedSize(24, 24);
    label->setPixmap(uiAssetPixmap(QString::fromLatin1(name), QSize(24, 24), QColor::fromRgba(color)));
    label->setProperty("tint", QColor::fromRgba(color).name(QColor::HexArgb));
    return label;
}

constexpr double kEmojiPopupWidth = 586.67;
constexpr double kEmojiPopupHeight = 362.67;
constexpr double kEmojiPopupRadius = 13.33;

// The emoji popup's frame: white, rounded, with a light border.
class EmojiPopupFrame final : public QWidget {
public:
    EmojiPopupFrame() {
        // The panel's views stand on white, whatever the style's window colour.
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::Base, Qt::white);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFFDDDDDF), 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kEmojiPopupRadius,
                                kEmojiPopupRadius);
    }
};

} // namespace

// ---- The text box ----

PCInputFormWidget::PCInputFormWidget(MessageBodyPtr conversation, std::optional<QString> tag, QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
    , m_tag(std::move(tag)) {
    setObjectName(QStringLiteral("pcInputForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 8);
    ChatInputController* controller = input();
    if (!controller) {
        // Without a conversation the box edits a text of its own.
        m_standalone = std::make_unique<AtTextSpanController>();
    }
    m_text = new AtTextEdit(controller ? &controller->contentController : m_standalone.get(), this);
    m_text->setObjectName(QStringLiteral("pcInputText"));
    m_text->setPlaceholderText(text("write_your_message"));
    m_text->setAccessibleName(m_text->placeholderText());
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setAcceptRichText(false);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * 30 + 8);
    m_text->installEventFilter(this);
    layout->addWidget(m_text);
    if (controller) {
        QPointer<AtTextEdit> box(m_text);
        controller->requestFocus = [box] {
            if (box) {
                box->setFocus(Qt::OtherFocusReason);
            }
        };
        // Every change is the conversation's draft.
        controller->contentController.text.listen(this, [this](const QString& text) {
            if (ChatNewController* chat = owner()) {
                chat->setInputText(text.trimmed());
            }
        });
    }
    // Ctrl+V on its release: the files or the picture of the clipboard (plain text is the box's own).
    m_pasteKey = platform::HotKeys::newId();
    QPointer<PCInputFormWidget> self(this);
    platform::HotKeys::instance().registerKey(m_pasteKey, Qt::Key_V, Qt::ControlModifier, {}, [self] {
        if (self) {
            framework::startTask(self->paste(), QStringLiteral("paste"));
        }
    });
    m_text->setFocus(Qt::OtherFocusReason);
}

PCInputFormWidget::~PCInputFormWidget() {
    platform::HotKeys::instance().unregisterKey(m_pasteKey);
    if (ChatInputController* controller = input(); controller) {
        controller->requestFocus = nullptr;
    }
}

ChatNewController* PCInputFormWidget::owner() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

ChatInputController* PCInputFormWidget::input() const {
    // The conversation controller finds or makes the input controller of its tag.
    if (ChatNewController* chat = owner()) {
        return &chat->iController();
    }
    return framework::Registry::instance().tryFind<ChatInputController>(m_tag.value_or(QString()));
}

bool PCInputFormWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_text) {
        return QWidget::eventFilter(watched, event);
    }
    ChatInputController* controller = input();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (controller && !key->isAutoRepeat() && key->key() != Qt::Key_Return &&
            key->key() != Qt::Key_Enter) {
            if (controller->onKeyDown(keyNameOf(*key))) {
                return true;
            }
        }
        if (enter) {
            if (controller && (controller->isCtrlDown || (key->modifiers() & Qt::ControlModifier))) {
                // Ctrl+Enter: the line break stays and nothing is sent.
                m_text->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            submit();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (controller && !key->isAutoRepeat()) {
            controller->onKeyUp(keyNameOf(*key));
        }
        break;
    }
    case QEvent::FocusIn:
        if (controller) {
            controller->onFocusChanged(true);
        }
        break;
    case QEvent::FocusOut:
        if (controller) {
            controller->onFocusChanged(false);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString PCInputFormWidget::submittedText(const QString& text, int caret) {
    if (caret >= 0 && caret < text.size()) {
        return text.left(caret + 1).trimmed() + text.mid(caret + 1);
    }
    return text.trimmed();
}

void PCInputFormWidget::submit() {
    FileUtils::writeToLogFile(QStringLiteral("onSubmitted"));
    ChatInputController* controller = input();
    ChatNewController* chat = owner();
    if (!controller || !chat || controller->isCtrlDown) {
        return;
    }
    if (closeEmojiPopup) {
        closeEmojiPopup();
    }
    ChatDropFiles& files = ChatDropFiles::of(*chat);
    if (files.isFileDialogShowing) {
        return;
    }
    if (chat->isSendingFiles) {
        // A copy: the send replaces the stored callback while it runs.
        if (const std::function<void()> send = files.pendingSendFiles) {
            send();
        }
        return;
    }
    // The key's line break at the live caret, then the rewrite by the caret of the last change.
    const int recorded = controller->contentController.selectionBase.value();
    QString typed = controller->contentController.text.value();
    const int live = std::clamp(m_text->textCursor().position(), 0, int(typed.size()));
    typed.insert(live, QLatin1Char('\n'));
    const QString text = submittedText(typed, recorded);
    controller->contentController.setValue(text, int(text.size()));
    MessageBodyPtr conversation = m_conversation ? m_conversation : chat->messageBody;
    chat->sendMsgToPubnub(conversation, text);
    chat->setInputText(QString());
    QPointer<AtTextEdit> box(m_text);
    uiTimers().start(
        kRefocusAfterSendMs,
        [box] {
            if (box) {
                box->setFocus(Qt::OtherFocusReason);
            }
        },
        this);
}

QCoro::Task<> PCInputFormWidget::paste() {
    if (!m_text->hasFocus() || pasteRunning()) {
        co_return;
    }
    pasteRunning() = true;
    QPointer<PCInputFormWidget> self(this);
    // The clipboard is read on the next turn, as its owner may answer late.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    const QImage image = platform::clipboardImage();
    const QStringList files = platform::clipboardFiles();
    ChatNewController* chat = self ? self->owner() : nullptr;
    ChatInputController* controller = self ? self->input() : nullptr;
    if (!self || !chat || !controller || (image.isNull() && files.isEmpty())) {
        pasteRunning() = false;
        co_return;
    }
    chat->isPasteFile = true;
    chat->pasteSavedText = controller->contentController.text.value();
    chat->pasteSavedText.replace(QLatin1Char('\n'), QStringLiteral(" \n"));
    controller->descriptionController.clear();
    MessageBodyPtr conversation = self->m_conversation ? self->m_conversation : chat->messageBody;
    if (!files.isEmpty()) {
        sendMultiFiles(*chat, conversation, files);
    } else {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::optional<QString> written = LocalFiles::writeImageUnit8ListData(bytes);
        if (!written) {
            UserNotices::toastTextCenter(text("gen_image_fail"));
        } else {
            sendMultiFiles(*chat, conversation, {*written});
        }
    }
    pasteRunning() = false;
}

// ---- The input area ----

void ChatPCInputView::setFilePicker(FilePicker picker) {
    filePicker() = std::move(picker);
}

ChatPCInputView::ChatPCInputView(MessageBodyPtr conversation, std::optional<QString> tag, QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
    , m_tag(std::move(tag)) {
    setObjectName(QStringLiteral("chatPCInputView"));
    fillBackground(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_keyboard = new QWidget(m_stack);
    m_keyboard->setObjectName(QStringLiteral("keyboardInput"));
    auto* column = new QVBoxLayout(m_keyboard);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new QWidget(m_keyboard);
    m_toolbar->setObjectName(QStringLiteral("inputToolbar"));
    m_toolbar->setFixedHeight(44);
    new QHBoxLayout(m_toolbar);
    m_toolbar->layout()->setContentsMargins(20, 8, 20, 0);
    column->addWidget(m_toolbar);
    m_form = new PCInputFormWidget(m_conversation, m_tag, m_keyboard);
    column->addWidget(m_form, 1);
    m_stack->addWidget(m_keyboard);

    m_serviceMenu = new QWidget(m_stack);
    m_serviceMenu->setObjectName(QStringLiteral("serviceMenu"));
    new QHBoxLayout(m_serviceMenu);
    m_serviceMenu->layout()->setContentsMargins(0, 0, 12, 0);
    m_stack->addWidget(m_serviceMenu);

    m_emojiController = new CustomPopupMenuController(this);
    m_form->closeEmojiPopup = [this] {
        if (isEmojiPopupOpen()) {
            m_emojiController->hideMenu();
        }
    };

    if (ChatNewController* chat = owner()) {
        const auto again = [this](const auto&) { rebuild(); };
        chat->isBurning.listen(this, again);
        chat->serviceRefreshCounter.listen(this, [this](int) { rebuildServiceMenu(); });
        chat->iController().inputType.listen(this, again);
        if (ChatUsefulExpressionsController* phrases = chat->usefulExpressionsController) {
            phrases->attachToInput(m_form->textBox());
            phrases->requestList(true);
        }
    }
    rebuild();
}

ChatPCInputView::~ChatPCInputView() = default;

ChatNewController* ChatPCInputView::owner() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

bool ChatPCInputView::isEmojiPopupOpen() const {
    return m_emojiMenu && m_emojiMenu->isPanelOpen();
}

void ChatPCInputView::rebuild() {
    ChatNewController* chat = owner();
    const bool service = chat && chat->iController().inputType.value() != 0;
    if (service) {
        rebuildServiceMenu();
        m_stack->setCurrentWidget(m_serviceMenu);
        setFixedHeight(kServiceMenuHeight);
    } else {
        rebuildToolbar();
        m_stack->setCurrentWidget(m_keyboard);
        setFixedHeight(kKeyboardHeight);
    }
}

void ChatPCInputView::rebuildToolbar() {
    QLayout* row = m_toolbar->layout();
    m_emojiController->hideMenu();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the bar at once; deleted later, as a click of its own may be what rebuilds the bar.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    ChatNewController* chat = owner();
    const bool burning = chat && chat->isBurning.value();
    const QRgb tint = burning ? kBurnRed : kIconGrey;
    auto* box = static_cast<QHBoxLayout*>(row);
    box->setSpacing(16);

    // The emoji popup above its button.
    QPointer<ChatPCInputView> self(this);
    auto* emojiButton = icon("ic_smile_pc", tint, "emojiButton", nullptr);
    emojiButton->setAccessibleName(text("emoji_button"));
    CustomPopupMenuOptions options;
    options.position = PreferredPosition::top;
    options.showArrow = false;
    options.barrierColor = Qt::transparent;
    m_emojiMenu = new CustomPopupMenu(
        emojiButton,
        [self]() -> QWidget* {
            // The panel in its rounded, bordered frame; a choice closes the popup.
            auto* panel = new EmojiPopupFrame;
            panel->setObjectName(QStringLiteral("emojiPanel"));
            panel->setFixedSize(qRound(kEmojiPopupWidth), qRound(kEmojiPopupHeight));
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(4, 4, 4, 4);
            auto* emojis = new EmojiWidget(self ? self->m_conversation : MessageBodyPtr(), false, panel);
            emojis->afterSelection = [self] {
                if (self && self->m_emojiController) {
                    self->m_emojiController->hideMenu();
                }
            };
            layout->addWidget(emojis);
            return panel;
        },
        m_emojiController, options, m_toolbar);
    m_emojiMenu->setObjectName(QStringLiteral("emojiPopup"));
    box->addWidget(m_emojiMenu);

    const auto button = [this](const char* name, QRgb color, const char* objectName,
                               std::function<void()> tap) {
        auto* pressed = new ThrottleButton(std::move(tap), icon(name, color, objectName, nullptr), m_toolbar);
        pressed->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Tap"));
        // Named on the accessibility bus by what it does: it shows an icon only.
        const QHash<QString, QString> purposes{{QStringLiteral("fileButton"), QStringLiteral("file")},
                                               {QStringLiteral("captureButton"), QStringLiteral("screen_capture")},
                                               {QStringLiteral("phrasesButton"), QStringLiteral("useful_expressions")},
                                               {QStringLiteral("callButton"), QStringLiteral("single_chat")}};
        pressed->setAccessibleName(framework::translate(purposes.value(QString::fromLatin1(objectName))));
        return pressed;
    };
    box->addWidget(button("ic_file_pc", kIconGrey, "fileButton", [self] {
        if (self) {
            self->pickFiles();
        }
    }));
    box->addWidget(button("ic_cut", kIconGrey, "captureButton", [self] {
        if (ChatNewController* target = self ? self->owner() : nullptr) {
            framework::startTask(target->callBack(text("screen_capture"), target->messageBody),
                                 QStringLiteral("screen capture"));
        }
    }));
    if (!burning) {
        box->addWidget(button("ic_texts", kIconGrey, "phrasesButton", [self] {
            ChatNewController* target = self ? self->owner() : nullptr;
            ChatUsefulExpressionsController* phrases = target ? target->usefulExpressionsController : nullptr;
            if (!phrases) {
                return;
            }
            if (phrases->isListShown.value()) {
                phrases->hidePcListView();
            } else {
                target->isInfoPanelVisible.setValue(false);
                phrases->showPcListView();
            }
        }));
    }
    box->addStretch(1);
    if (UserData::instance().openVoice() == QLatin1String("2")) {
        box->addWidget(button("ic_call_pc", burning ? kBurnRed : kIconGrey, "callButton", [self] {
            if (self) {
                self->call();
            }
        }));
    }
}

void ChatPCInputView::rebuildServiceMenu() {
    QLayout* row = m_serviceMenu->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the bar at once; deleted later, as a click of its own may be what rebuilds the bar.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    ChatNewController* chat = owner();
    std::vector<ServiceMenuModel> menu;
    if (chat && chat->serviceModel) {
        menu = ServiceModel::fromJson(*chat->serviceModel).menuList;
    }
    auto* box = static_cast<QHBoxLayout*>(row);
    QPointer<ChatPCInputView> self(this);
    const auto entry = [&](const ServiceMenuModel& item, const char* name) {
        auto* label = new QLabel(item.menuName.value_or(QString()));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        auto* tap = new ThrottleButton(
            [self, code = item.menuCode.value_or(QString())] {
                if (ChatNewController* owner = self ? self->owner() : nullptr) {
                    owner->sendServiceMessageMethod(code);
                }
            },
            label, m_serviceMenu);
        tap->setObjectName(QString::fromLatin1(name));
        box->addWidget(tap, 1);
    };
    const auto line = [&](int height) {
        auto* divider = new QWidget(m_serviceMenu);
        divider->setFixedSize(1, height);
        divider->setStyleSheet(QStringLiteral("background: #E5E5E5;"));
        box->addWidget(divider);
    };
    if (!menu.empty()) {
        entry(menu.front(), "serviceMenuFirst");
        line(36);
        entry(menu.back(), "serviceMenuLast");
    } else {
        box->addStretch(1);
    }
    line(24);
    auto* keyboard = new ThrottleButton(
        [self] {
            if (ChatNewController* owner = self ? self->owner() : nullptr) {
                owner->iController().inputType.setValue(0);
            }
        },
        icon("br_service_input_up", kIconGrey, "serviceKeyboardIcon", nullptr), m_serviceMenu);
    keyboard->setObjectName(QStringLiteral("serviceKeyboard"));
    box->addWidget(keyboard);
}

void ChatPCInputView::pickFiles() {
    ChatNewController* chat = owner();
    if (!chat) {
        return;
    }
    const QStringList files =
        filePicker() ? filePicker()() : QFileDialog::getOpenFileNames(window(), text("file"));
    if (!files.isEmpty()) {
        sendMultiFiles(*chat, chat->messageBody, files);
    }
}

QCoro::Task<> ChatPCInputView::callGroup() {
    ChatNewController* chat = owner();
    const MessageBodyPtr conversation = chat ? chat->messageBody : nullptr;
    if (!conversation) {
        co_return;
    }
    CallConversation call;
    call.channel = conversation->sendChannel;
    call.isGroup = true;
    call.title = conversation->messageBodyName();
    call.groupId = chat->groupId;
    if (call.groupId.isEmpty()) {
        if (const std::optional<GroupModel> group = messagingParts().contacts
                                                        ? messagingParts().contacts->groupByChannel(call.channel)
                                                        : std::nullopt;
            group && group->id) {
            call.groupId = QString::number(*group->id);
        }
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("groupChannel"), call.channel);
    arguments.insert(QStringLiteral("groupId"), call.groupId);
    auto picking = openPcSelectMember(arguments);
    const std::optional<QList<ChatUserModel>> picked = co_await std::move(picking);
    if (!picked || picked->isEmpty()) {
        co_return;
    }
    framework::Registry& registry = framework::Registry::instance();
    ChatActionController* actions = registry.tryFind<ChatActionController>(call.channel);
    if (!actions) {
        actions = &registry.put(std::make_unique<ChatActionController>(call), call.channel);
    }
    co_await actions->selectActivelyJoin(true, *picked);
}

void ChatPCInputView::call() {
    ChatNewController* chat = owner();
    const MessageBodyPtr conversation = chat ? chat->messageBody : nullptr;
    if (conversation && conversation->isGroup) {
        framework::startTask(callGroup(), QStringLiteral("group call"));
        return;
    }
    const CallConversation call = conversation ? oneToOneCall(*conversation, conversation->messageBodyName(),
                                                              messagingParts().contacts)
                                               : CallConversation{};
    framework::Registry& registry = framework::Registry::instance();
    const QString tag = call.channel;
    ChatActionController* actions = registry.tryFind<ChatActionController>(tag);
    if (!actions) {
        actions = &registry.put(std::make_unique<ChatActionController>(call), tag);
    }
    framework::startTask(actions->selectActivelyJoin(true, {}), QStringLiteral("selectActivelyJoin"));
}

} // namespace app
