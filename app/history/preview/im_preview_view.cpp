/*
 * Puts the media viewer together and connects it to its controller. The constructor registers the
 * controller, hands the page a set of index-based actions that call it, and wraps the page in the
 * drop view. A burning message gets extra widgets on top, which place() keeps in position at every
 * resize. The controller lives in the registry, not in this widget, so the view holds it through a
 * QPointer and takes it out again on destruction.
 */
#include "app/history/preview/im_preview_view.h"

#include "app/history/preview/drop_opacity_view.h"
#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/medium_preview_page.h"
#include "app/service/files/image_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/registry.h"

#include <QLabel>

namespace app {

ImPreviewView::ImPreviewView(MessageBodyPtr body, ChatMessagePtr message, std::vector<ChatMessagePtr> dataList,
                             MediumPreviewModels modelList, int initIndex, ImPreviewFromType fromType,
                             std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("imPreviewView"));
    framework::Registry& registry = framework::Registry::instance();
    // The controller goes into the registry before the page is made, because the page looks it up
    // there to find the opened message. modelList is copied, as the page receives it below;
    // message and dataList are moved, so later code must read them from the controller.
    m_controller = &registry.put(std::make_unique<ImPreviewController>(std::move(body), std::move(message), fromType,
                                                                       std::move(dataList), modelList, initIndex));
    m_controller->closeViewer = m_close;
    connect(m_controller, &ImPreviewController::updateRequested, this, &ImPreviewView::rebuild);

    ImPreviewController* controller = m_controller;
    const bool burning = controller->isBurning();
    MediumPreviewPage::Actions actions;
    // Each action holds a QPointer, not the view: once the controller is gone, a late click does
    // nothing.
    const auto bind = [controller = QPointer<ImPreviewController>(controller)](void (ImPreviewController::*action)(int)) {
        return [controller, action](int index) {
            if (controller) {
                (controller.data()->*action)(index);
            }
        };
    };
    actions.onLocate = bind(&ImPreviewController::handleGoToLocationAtIndex);
    actions.onForward = bind(&ImPreviewController::handleForwardingAtIndex);
    actions.onSaveAs = bind(&ImPreviewController::handleSaveAsAtIndex);
    actions.onCopy = bind(&ImPreviewController::handleCopyAtIndex);
    actions.onSave = bind(&ImPreviewController::handleSaveAtIndex);
    actions.onDelete = bind(&ImPreviewController::handleDeleteAtIndex);
    m_page = new MediumPreviewPage(std::move(modelList), initIndex, burning, std::move(actions), m_close);
    m_drop = new DropOpacityView(m_page, m_close, this);

    if (burning) {
        if (controller->isViewBurning()) {
            m_badge = new QWidget(this);
            m_badge->setObjectName(QStringLiteral("previewBurnBadge"));
            m_badge->setFixedSize(kBadgeSide, kBadgeSide);
            QLabel* picture = IconUtils::assetsIcon(QStringLiteral("read_image_time"), std::nullopt, kBadgeSide,
                                                    kBadgeSide, m_badge);
            picture->setGeometry(0, 0, kBadgeSide, kBadgeSide);
            m_badgeText = new QLabel(m_badge);
            m_badgeText->setObjectName(QStringLiteral("previewBurnSeconds"));
            m_badgeText->setAlignment(Qt::AlignCenter);
            m_badgeText->setStyleSheet(QStringLiteral("color: white; font-size: 18px;"));
            m_badgeText->setGeometry(0, 0, kBadgeSide, kBadgeSide);
            // The message parameter was moved away above, so the controller's copy is used.
            const ChatMessagePtr shown = controller->message;
            // The current value is written at once, so the badge has a number before the first
            // change arrives.
            m_badgeText->setText(QString::number(shown->burningSecond.value()));
            shown->burningSecond.listen(m_badgeText, [label = m_badgeText](int seconds) {
                label->setText(QString::number(seconds));
            });
        }
        QLabel* icon = IconUtils::assetsIcon(QStringLiteral("zavezozor_preview_close"), std::nullopt, kCloseSide, kCloseSide);
        m_closeButton = new ThrottleButton(
            [this] {
                if (m_close) {
                    m_close();
                }
            },
            icon, this);
        m_closeButton->setObjectName(QStringLiteral("previewBurnClose"));
        m_closeButton->setFixedSize(kCloseSide, kCloseSide);
    }
    // The child widgets exist only now, so they are laid out here without waiting for a resize.
    place();
}

ImPreviewView::~ImPreviewView() {
    framework::Registry& registry = framework::Registry::instance();
    // Removes the registered controller only while it is still this view's own; one registered
    // later by another viewer stays.
    if (m_controller && registry.tryFind<ImPreviewController>() == m_controller.data()) {
        registry.remove<ImPreviewController>();
    }
}

QSize ImPreviewView::sizeHint() const {
    // Fills the parent when there is one, with 1280 by 800 as the size for a view without a
    // parent.
    return parentWidget() ? parentWidget()->size() : QSize(1280, 800);
}

// Runs on the controller's updateRequested. It rereads the seconds because the controller's
// message may be another object than the one the badge listens to.
void ImPreviewView::rebuild() {
    ++m_rebuilds;
    if (m_badgeText && m_controller && m_controller->message) {
        m_badgeText->setText(QString::number(m_controller->message->burningSecond.value()));
    }
    update();
}

void ImPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ImPreviewView::place() {
    // Nothing can be placed until the constructor has made the drop view.
    if (!m_drop) {
        return;
    }
    m_drop->setGeometry(rect());
    if (m_badge) {
        m_badge->move(16, 44);
        // The drop view covers the whole widget, so the badge and the close button are raised to
        // stay visible and clickable.
        m_badge->raise();
    }
    if (m_closeButton) {
        // Sits 20 above the bottom edge: at a height of 800 the button's top is at 800 - 20 - 36 =
        // 744.
        m_closeButton->move(16, height() - 20 - kCloseSide);
        m_closeButton->raise();
    }
}

} // namespace app
