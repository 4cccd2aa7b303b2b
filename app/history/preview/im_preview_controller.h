#pragma once

#include "app/conversation/chat_message_actions.h"
#include "app/history/preview/preview_models.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/controller.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <vector>

namespace app {

class ChatNewController;

// The media viewer's controller, registered by its view while the viewer is up (one at a time). It starts
// the burn countdown of a received burning message 2 s after it starts, asks its view to rebuild once
// 300 ms after, and carries out the viewer's actions on the conversation view the viewer was opened from.
class ImPreviewController final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr int kBurnStartMs = 2000;
    static constexpr int kRebuildMs = 300;
    static constexpr char kErrorLine[] = "视频图片预览窗口发生异常：";

    ImPreviewController(MessageBodyPtr body, ChatMessagePtr message, ImPreviewFromType fromType,
                        std::vector<ChatMessagePtr> dataList, MediumPreviewModels modelList, int initIndex);
    ~ImPreviewController() override;

    MessageBodyPtr body;
    ChatMessagePtr message;
    ImPreviewFromType fromType;
    std::vector<ChatMessagePtr> dataList;
    MediumPreviewModels modelList;
    int initIndex;

    // A received burning message (not one the user sent), and such a message that is not a video.
    [[nodiscard]] bool isBurning() const;
    [[nodiscard]] bool isViewBurning() const;
    // The conversation controller the actions work on: the history search's for chatHistory, else the
    // open conversation's; looked up on first use and kept. Null when none is registered.
    [[nodiscard]] ChatNewController* chatNewController();
    // Uses the given conversation controller instead of the registry's (a test's own).
    void setChatNewController(ChatNewController* controller);

    // Closes the viewer (its dialog); set by the view.
    std::function<void()> closeViewer;

    // The viewer's actions, by the position of the item on screen.
    void handleSaveAtIndex(int index);
    void handleSaveAsAtIndex(int index);
    void handleCopyAtIndex(int index);
    void handleForwardingAtIndex(int index);
    void handleGoToLocationAtIndex(int index);
    void handleDeleteAtIndex(int index);
    // Runs action on the message at index; with no such message or no conversation controller it only
    // writes kErrorLine and the error to the debug output.
    void getMessageAtIndex(int index, const std::function<void(const ChatMessagePtr&, ChatNewController&)>& action);

    // The file the copy puts on the clipboard: the local copy of a picture (fetched into the file folder
    // when missing) or the downloaded copy of a video; the empty text when there is none.
    static QCoro::Task<QString> copyPathOf(ChatMessagePtr message);

signals:
    // The view rebuilds.
    void updateRequested();

protected:
    void onInit() override;
    void onClose() override;

private:
    void initBurningMessageLogic();

    QPointer<ChatNewController> m_chatNewController;
    std::vector<UiTimers::TimerId> m_timers;
};

} // namespace app
