#pragma once

#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/preview_models.h"
#include "app/conversation/chat_message_actions.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace app {

class DropOpacityView;
class MediumPreviewPage;
class ThrottleButton;

// The viewer's dialog content: registers its controller (and removes it when it goes), wraps the viewer
// page in the drag-to-dismiss view, and for a received burning message lays the close button over it and,
// for a picture, the countdown badge.
class ImPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadgeSide = 44;
    static constexpr int kCloseSide = 36;

    // close closes the dialog the view is in.
    ImPreviewView(MessageBodyPtr body, ChatMessagePtr message, std::vector<ChatMessagePtr> dataList,
                  MediumPreviewModels modelList, int initIndex, ImPreviewFromType fromType,
                  std::function<void()> close, QWidget* parent = nullptr);
    ~ImPreviewView() override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] ImPreviewController* controller() const { return m_controller; }
    [[nodiscard]] DropOpacityView* dropView() const { return m_drop; }
    [[nodiscard]] MediumPreviewPage* page() const { return m_page; }
    [[nodiscard]] QWidget* badge() const { return m_badge; }
    [[nodiscard]] QLabel* badgeText() const { return m_badgeText; }
    [[nodiscard]] ThrottleButton* closeButton() const { return m_closeButton; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    QPointer<ImPreviewController> m_controller;
    std::function<void()> m_close;
    DropOpacityView* m_drop = nullptr;
    MediumPreviewPage* m_page = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_badgeText = nullptr;
    ThrottleButton* m_closeButton = nullptr;
    int m_rebuilds = 0;
};

} // namespace app
