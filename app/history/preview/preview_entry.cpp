#include "app/history/preview/preview_entry.h"

#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/im_preview_data.h"
#include "app/history/preview/im_preview_view.h"
#include "app/ui_kit/overlay_host.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "platform/window_manager.h"

#include <QCoroFuture>
#include <QPointer>

namespace app {

namespace {

platform::WindowManager* engineWindow() {
    engine::Engine* running = engine::Engine::current();
    return running ? running->findPlugin<platform::WindowManager>() : nullptr;
}

PreviewWindow& installedWindow() {
    static PreviewWindow window;
    return window;
}

} // namespace

PreviewWindow previewWindow() {
    PreviewWindow window = installedWindow();
    if (!window.isMaximized) {
        window.isMaximized = [] {
            platform::WindowManager* manager = engineWindow();
            return manager && manager->isMaximized();
        };
    }
    if (!window.maximize) {
        window.maximize = []() -> QCoro::Task<> {
            if (platform::WindowManager* manager = engineWindow()) {
                auto maximizing = manager->maximize();
                co_await maximizing;
            }
        };
    }
    if (!window.unmaximize) {
        window.unmaximize = []() -> QCoro::Task<> {
            if (platform::WindowManager* manager = engineWindow()) {
                auto restoring = manager->unmaximize();
                co_await restoring;
            }
        };
    }
    return window;
}

void setPreviewWindow(PreviewWindow window) {
    installedWindow() = std::move(window);
}

// ---- The record ----

PreviewStatueSingleton& PreviewStatueSingleton::instance() {
    static PreviewStatueSingleton record;
    return record;
}

void PreviewStatueSingleton::setPreviewShow(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body,
                                            std::optional<MediumPreviewModels> models,
                                            std::optional<std::vector<ChatMessagePtr>> messages,
                                            std::optional<int> index) {
    PreviewState& state = previewState();
    state.isShowPreview = true;
    state.channel = body ? body->sendChannel : QString();
    state.timeToken = message ? message->timetoken : 0;
    state.body = std::move(body);
    state.message = std::move(message);
    state.close = {};
    actionController.reset();
    if (models && messages) {
        actionController = ImPreviewActionController{fromType, *messages};
    }
    modelList = std::move(models);
    dataList = std::move(messages);
    initIndex = index;
}

void PreviewStatueSingleton::setPreviewDismiss() {
    previewState() = PreviewState{};
    modelList.reset();
    dataList.reset();
    actionController.reset();
    initIndex.reset();
}

bool PreviewStatueSingleton::isShowPreview(const MessageBodyPtr& body, const QString& timeTokenText) const {
    const PreviewState& state = previewState();
    return state.isShowPreview && state.body && state.body == body && state.message &&
           QString::number(state.message->timetoken) == timeTokenText;
}

// ---- Opening ----

QCoro::Task<> PCPreviewShowStrategy::showPreview(ChatMessagePtr message, ImPreviewFromType fromType,
                                                 MessageBodyPtr body) {
    auto loading = ImPreviewData::loadAllMediaMessage(body, message);
    PreviewList list = co_await loading;
    if (list.modelList.empty()) {
        co_return;
    }
    QPointer<OverlayHost> host = OverlayHost::currentFor("the media preview");
    if (!host) {
        co_return;
    }
    const PreviewWindow window = previewWindow();
    // A window the user had maximised stays so when the viewer closes.
    const bool wasMaximized = window.isMaximized();
    if (!wasMaximized) {
        auto maximizing = window.maximize();
        co_await maximizing;
    }
    if (!host) {
        co_return;
    }
    PreviewStatueSingleton::instance().setPreviewShow(message, fromType, body);
    auto dialog = std::make_shared<OverlayHost::Id>(0);
    const auto close = [host, dialog] {
        if (host && *dialog != 0) {
            host->dismissId(*dialog);
        }
    };
    auto* view = new ImPreviewView(body, message, std::move(list.dataList), std::move(list.modelList), list.initIndex,
                                   fromType, close);
    const auto closed = [window, wasMaximized] {
        PreviewStatueSingleton::instance().setPreviewDismiss();
        framework::startTask(
            [](PreviewWindow restoring, bool keepMaximized) -> QCoro::Task<> {
                if (!keepMaximized) {
                    auto unmaximizing = restoring.unmaximize();
                    co_await unmaximizing;
                }
                framework::Registry::instance().remove<ImPreviewController>();
            }(window, wasMaximized),
            QStringLiteral("previewClosed"));
    };
    *dialog = host->showDialog(view, true, closed);
    previewState().close = close;
}

void PreviewUtil::showPreview(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body) {
    framework::startTask(showPreviewAndWait(std::move(message), fromType, std::move(body)),
                         QStringLiteral("showPreview"));
}

QCoro::Task<> PreviewUtil::showPreviewAndWait(ChatMessagePtr message, ImPreviewFromType fromType, MessageBodyPtr body) {
    std::unique_ptr<PreviewShowStrategy> strategy = getStrategy();
    auto showing = strategy->showPreview(std::move(message), fromType, std::move(body));
    co_await showing;
}

std::unique_ptr<PreviewShowStrategy> PreviewUtil::getStrategy() {
    return std::make_unique<PCPreviewShowStrategy>();
}

void installMediaPreview() {
    MessageActionServices services = messageActionServices();
    services.showPreview = [](ChatMessagePtr message, ImPreviewFromType from, MessageBodyPtr conversation) {
        PreviewUtil::showPreview(std::move(message), from, std::move(conversation));
    };
    setMessageActionServices(std::move(services));
}

} // namespace app
