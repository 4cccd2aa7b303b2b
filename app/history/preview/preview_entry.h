#pragma once

#include "app/conversation/chat_message_actions.h"
#include "app/history/preview/preview_models.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// The main window as the viewer needs it: maximised while the viewer shows. The engine's window manager
// unless a test installs its own; each awaited change finishes once the window changed.
struct PreviewWindow {
    std::function<bool()> isMaximized;
    std::function<QCoro::Task<>()> maximize;
    std::function<QCoro::Task<>()> unmaximize;
};
[[nodiscard]] PreviewWindow previewWindow();
// An empty window (or part) goes back to the engine's.
void setPreviewWindow(PreviewWindow window);

// The history's actions on the messages of one preview.
struct ImPreviewActionController {
    ImPreviewFromType fromType;
    std::vector<ChatMessagePtr> dataList;
};

// The record of the preview on screen, over the conversation logic's previewState(), which the burn
// countdown reads. A second preview is not refused: it overwrites the record.
class PreviewStatueSingleton final {
public:
    static PreviewStatueSingleton& instance();

    void setPreviewShow(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body,
                        std::optional<MediumPreviewModels> modelList = std::nullopt,
                        std::optional<std::vector<ChatMessagePtr>> dataList = std::nullopt,
                        std::optional<int> initIndex = std::nullopt);
    void setPreviewDismiss();
    // True while a preview shows the message whose time token has that decimal text, of that very
    // conversation object.
    [[nodiscard]] bool isShowPreview(const MessageBodyPtr& body, const QString& timeTokenText) const;

    [[nodiscard]] bool isShow() const { return previewState().isShowPreview; }
    [[nodiscard]] MessageBodyPtr body() const { return previewState().body; }
    [[nodiscard]] ChatMessagePtr message() const { return previewState().message; }
    std::optional<MediumPreviewModels> modelList;
    std::optional<std::vector<ChatMessagePtr>> dataList;
    std::optional<ImPreviewActionController> actionController;
    std::optional<int> initIndex;
};

// How a preview is shown; the desktop's is the one there is.
class PreviewShowStrategy {
public:
    virtual ~PreviewShowStrategy() = default;
    virtual QCoro::Task<> showPreview(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body) = 0;
};

// Builds the list, maximises the main window, shows the viewer as a modal dialog over it, and when the
// dialog closes (however it closes) clears the record, gives the window back its state and removes the
// viewer's controller. An empty list opens nothing and leaves the window alone.
class PCPreviewShowStrategy final : public PreviewShowStrategy {
public:
    QCoro::Task<> showPreview(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body) override;
};

// Every picture the user opens goes through here.
class PreviewUtil final {
public:
    // Starts the viewer on message of the conversation and returns at once.
    static void showPreview(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body);
    // The same, for a caller that waits until the viewer shows (or nothing opened).
    static QCoro::Task<> showPreviewAndWait(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body);

private:
    static std::unique_ptr<PreviewShowStrategy> getStrategy();
};

// Installs the viewer as the chat's media preview (MessageActionServices::showPreview).
void installMediaPreview();

} // namespace app
