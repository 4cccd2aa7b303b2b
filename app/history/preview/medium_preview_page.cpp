/*
 * Pages through the media items and turns pointer input into paging, menus and closing. A pager
 * asks buildPage for the widget at each position, and its callbacks keep currentIndex up to date.
 * Arrows, menu entries and page buttons all work from currentIndex at the moment of the click. A
 * single tap closes the viewer, but only after a delay in which a double tap can still cancel it.
 * The delayed work runs on shared timers, so the destructor has to cancel whatever is pending.
 */
#include "app/history/preview/medium_preview_page.h"

#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/medium_preview_image_view.h"
#include "app/history/preview/medium_preview_video_view.h"
#include "app/history/preview/preview_zoom.h"
#include "app/service/files/image_utils.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/message_menus.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace app {

namespace {

// One edge zone of the arrows: a throttled button over the whole zone that tells when the pointer rests
// over it, with its chevron drawn white when shown.
class ArrowZone final : public ThrottleButton {
public:
    // The base button gets no content widget; the chevron is painted by paintEvent. The zone keeps
    // its size and takes clicks even while the chevron is hidden, so the onTap callback has to
    // check whether paging is allowed.
    ArrowZone(bool left, Callback onTap, std::function<void(bool)> onHover, QWidget* parent)
        : ThrottleButton(std::move(onTap), nullptr, parent)
        , m_left(left)
        , m_onHover(std::move(onHover)) {
        setObjectName(left ? QStringLiteral("previewPrevious") : QStringLiteral("previewNext"));
        setAttribute(Qt::WA_Hover);
        setFixedSize(int(std::lround(MediumPreviewPage::kZoneWidth)), int(std::lround(MediumPreviewPage::kZoneHeight)));
    }
    void setChevronShown(bool shown) {
        // Repaints only on a real change, since rebuildArrows calls this for both zones each time.
        if (m_shown != shown) {
            m_shown = shown;
            update();
        }
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        ThrottleButton::enterEvent(event);
        // Both zones report to the same flag, so resting over either one brings up both chevrons,
        // apart from one that has nowhere to go.
        m_onHover(true);
    }
    void leaveEvent(QEvent* event) override {
        ThrottleButton::leaveEvent(event);
        m_onHover(false);
    }
    void paintEvent(QPaintEvent* event) override {
        ThrottleButton::paintEvent(event);
        if (!m_shown) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = MediumPreviewPage::kChevronSide;
        const QPointF centre(width() / 2.0, height() / 2.0);
        const double reach = side * 0.22;
        QPainterPath chevron;
        // The sign picks the direction. With a side of 100, the left chevron has its tip 22 left
        // of the centre and its two ends 22 right of it, 40 above and 40 below; the right one is
        // its mirror image.
        const double tip = m_left ? -reach : reach;
        chevron.moveTo(centre + QPointF(-tip, -side * 0.4));
        chevron.lineTo(centre + QPointF(tip, 0));
        chevron.lineTo(centre + QPointF(-tip, side * 0.4));
        painter.setPen(QPen(Qt::white, side * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }

private:
    bool m_left;
    std::function<void(bool)> m_onHover;
    bool m_shown = false;
};

// One entry of the "more" panel: a white icon of 20 with 5 on each side and a white text of 14.
QWidget* moreEntry(const QString& icon, const QString& key, std::function<void()> onTap, bool throttled,
                   QWidget* parent) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(5);
    row->addWidget(IconUtils::assetsIcon(icon, QColor(Qt::white), 20, 20));
    row->addSpacing(5);
    auto* label = new QLabel(framework::translate(key));
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    row->addWidget(label);
    row->addStretch(1);
    // An interval of zero turns the throttling off for this entry.
    auto* button = new ThrottleButton(std::move(onTap), content, parent,
                                      throttled ? kThrottleInterval : std::chrono::milliseconds(0));
    button->setObjectName(QStringLiteral("previewMore_") + key);
    return button;
}

// The grey panel of the "more" menu.
class MorePanel final : public QWidget {
public:
    explicit MorePanel(QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("previewMoreMenu"));
        setFixedSize(MediumPreviewPage::kMoreWidth, MediumPreviewPage::kMoreHeight);
        // Leaves the area outside the rounded corners see-through; without it the panel would show
        // as a full rectangle.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x80, 0x80, 0x80));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

MediumPreviewPage::MediumPreviewPage(MediumPreviewModels modelList, int initIndex, bool isBurning, Actions actions,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_models(std::move(modelList))
    , m_initIndex(initIndex)
    , m_isBurning(isBurning)
    , m_actions(std::move(actions))
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("mediumPreviewPage"));
    setMouseTracking(true);
    currentIndex.setValue(m_initIndex);
    // Runs before the arrows exist, which place() allows for. The listeners that call
    // rebuildArrows are added only after both arrows are made, because rebuildArrows uses them
    // unchecked.
    buildPager();
    m_previous = new ArrowZone(
        true, [this] {
            // The zone still receives clicks with its chevron hidden, so at the first item this
            // click does nothing.
            if (m_previousShown) {
                switchImage(ImageDirection::previous);
            }
        },
        [this](bool over) { setIsHoverLRIcon(over); }, this);
    m_next = new ArrowZone(
        false, [this] {
            if (m_nextShown) {
                switchImage(ImageDirection::next);
            }
        },
        [this](bool over) { setIsHoverLRIcon(over); }, this);
    currentIndex.listen(this, [this](int) { rebuildArrows(); });
    isHoverLRIcon.listen(this, [this](bool) { rebuildArrows(); });
    rebuildArrows();
    // One delayed refresh after construction. The id returns to 0 when the timer fires, so the
    // destructor cancels only a timer that is still waiting.
    m_rebuild = uiTimers().start(kRebuildDelayMs, [this] {
        m_rebuild = 0;
        rebuildArrows();
        update();
    }, this);
}

// Both timer callbacks use this page, so neither may outlive it; the floating menu is hidden
// because its entries call back into the page as well.
MediumPreviewPage::~MediumPreviewPage() {
    m_float.hide();
    if (m_pendingTap != 0) {
        uiTimers().cancel(m_pendingTap);
    }
    if (m_rebuild != 0) {
        uiTimers().cancel(m_rebuild);
    }
}

void MediumPreviewPage::buildPager() {
    delete m_pager;
    const int count = static_cast<int>(m_models.size());
    // The start page is held within the list. The inner max keeps the upper bound at 0 for an
    // empty list, as std::clamp needs a bound that is not below the lower one.
    m_pager = new PreviewPager(count, std::clamp(m_initIndex, 0, std::max(0, count - 1)),
                               [this](int p, QWidget* parent) { return buildPage(p, parent); }, this);
    // Two separate signals: a page change moves currentIndex and with it the arrows, while
    // settling on a page goes to setIndex, which resets the announced scale.
    m_pager->onPageChanged = [this](int page) { currentIndex.setValue(page); };
    m_pager->onSettled = [this](int page) { setIndex(page); };
    m_pager->onTap = [this] { tapped(); };
    m_pager->show();
    // The pager goes to the bottom of the stack, so the arrow zones stay above it after a rebuild
    // too.
    m_pager->lower();
    place();
}

void MediumPreviewPage::setInputs(MediumPreviewModels modelList, int initIndex, bool isBurning) {
    // Compared before the move below. The entries are compared as pointers, not by content, and
    // itemAt may have swapped one, so a list with equal pictures can still count as new and
    // rebuild the pager.
    const bool sameItems = modelList == m_models;
    m_models = std::move(modelList);
    m_initIndex = initIndex;
    m_isBurning = isBurning;
    currentIndex.setValue(initIndex);
    if (sameItems) {
        m_pager->jumpToPage(initIndex);
    } else {
        buildPager();
    }
    rebuildArrows();
}

// Gives the model for a position, or null outside the list. Only the initially opened position
// gets special treatment: its model may be replaced by one built from the opened message.
MediumPreviewModelPtr MediumPreviewPage::itemAt(int p) {
    if (p < 0 || p >= static_cast<int>(m_models.size())) {
        return nullptr;
    }
    if (p != m_initIndex) {
        return m_models[static_cast<std::size_t>(p)];
    }
    // The opened item shows the opened message's own picture; only when the item at that position is that
    // message, so that the actions there act on the picture on screen.
    const auto* controller = framework::Registry::instance().tryFind<ImPreviewController>();
    if (!controller || !controller->message) {
        qDebug().noquote() << "preview: no opened message for the opened item";
        return m_models[static_cast<std::size_t>(p)];
    }
    const auto& data = controller->dataList;
    // dataList comes from the controller and could be shorter than the models, so its bounds and
    // its entry are checked separately.
    if (p >= static_cast<int>(data.size()) || !data[static_cast<std::size_t>(p)] ||
        data[static_cast<std::size_t>(p)]->timetoken != controller->message->timetoken) {
        return m_models[static_cast<std::size_t>(p)];
    }
    const MessageMap& map = *controller->message->map;
    const std::optional<MessageMap> text = map.contains("text") ? message_values::objectInText(map.at("text")) : std::nullopt;
    const std::optional<QString> origin = text ? message_values::textAt(*text, "originUrl") : std::nullopt;
    // Without an originUrl in the message's JSON text the model from the list is kept.
    if (!origin) {
        qDebug().noquote() << "preview: the opened message carries no originUrl";
        return m_models[static_cast<std::size_t>(p)];
    }
    auto replaced = std::make_shared<MediumPreviewImageModel>();
    replaced->url = *origin;
    replaced->placeholderUrl = *origin;
    // The replacement is stored as well, so m_models matches what is on screen. It carries only
    // the two addresses; its other fields keep their defaults, so nothing from the old model, such
    // as the sender, is taken over.
    m_models[static_cast<std::size_t>(p)] = replaced;
    return replaced;
}

QWidget* MediumPreviewPage::buildPage(int p, QWidget* parent) {
    const MediumPreviewModelPtr item = itemAt(p);
    if (!item) {
        // The pager still receives a widget for a position without an item, just a blank one.
        return new QWidget(parent);
    }
    if (item->type() == MediumPreviewType::image) {
        const auto* image = dynamic_cast<const MediumPreviewImageModel*>(item.get());
        // Should the type tag and the real class disagree, the cast gives null and an empty model
        // is shown, so no null pointer is read.
        auto* view = new MediumPreviewImageView(
            image ? *image : MediumPreviewImageModel::empty(),
            [this] {
                if (m_actions.onForward) {
                    // Reads the index at the click and not the p this page was built for, so the
                    // action follows the page now shown.
                    m_actions.onForward(currentIndex.value());
                }
            },
            [this] {
                if (m_actions.onSave) {
                    m_actions.onSave(currentIndex.value());
                }
            },
            [this](QPoint at) { pcBottomMoreMenu(at); }, m_isBurning, parent);
        view->zoomImage()->onTap = [this] { tapped(); };
        // The first tap of a double tap has already started the closing timer. Cancelling it here
        // keeps the viewer open, and the recorded time makes tapped() ignore the tap that ends the
        // double tap.
        view->zoomImage()->onDoubleTap = [this] {
            m_lastDoubleTap = uiTimers().nowMs();
            if (m_pendingTap != 0) {
                uiTimers().cancel(m_pendingTap);
                m_pendingTap = 0;
            }
        };
        return view;
    }
    if (item->type() == MediumPreviewType::video) {
        const auto* video = dynamic_cast<const MediumPreviewVideoModel*>(item.get());
        auto* view = new MediumPreviewVideoView(video ? *video : MediumPreviewVideoModel::empty(), m_autoPlay, parent);
        view->setObjectName(QStringLiteral("mediumPreviewVideoView_") + item->url);
        return view;
    }
    return new QWidget(parent);
}

QWidget* MediumPreviewPage::pageWidget(int index) const {
    return m_pager ? m_pager->pageWidget(index) : nullptr;
}

void MediumPreviewPage::setIndex(int value) {
    // Settling back on the same page sends no event, so the announced scale is reset only on a
    // real page change.
    if (value == m_index) {
        return;
    }
    m_index = value;
    IMEventBus::instance().fire(MediumPreviewScaleChangeEvent(1.0));
}

// The target is held within the list: with three items, next at index 2 gives min(2, 3) = 2 and
// stays there. In an empty list last is -1, so next ends at the check below.
void MediumPreviewPage::switchImage(ImageDirection direction) {
    const int last = static_cast<int>(m_models.size()) - 1;
    const int target = direction == ImageDirection::previous ? std::max(0, currentIndex.value() - 1)
                                                             : std::min(last, currentIndex.value() + 1);
    if (target < 0) {
        return;
    }
    // Set before the animation, so arrows and actions already refer to the new item while the page
    // is still sliding.
    currentIndex.setValue(target);
    m_pager->animateToPage(target);
}

void MediumPreviewPage::setIsHoverLRIcon(bool value) {
    isHoverLRIcon.setValue(value);
}

// Keeps the two flags that the click callbacks test in step with the drawn chevrons. While
// hovering over three items, index 0 shows only next, index 1 both, and index 2 only previous;
// with a single item neither appears.
void MediumPreviewPage::rebuildArrows() {
    const int count = static_cast<int>(m_models.size());
    m_previousShown = isHoverLRIcon.value() && currentIndex.value() != 0;
    m_nextShown = isHoverLRIcon.value() && currentIndex.value() + 1 != count;
    // The cast holds because the constructor makes both buttons as ArrowZone.
    static_cast<ArrowZone*>(m_previous)->setChevronShown(m_previousShown);
    static_cast<ArrowZone*>(m_next)->setChevronShown(m_nextShown);
}

// Reached from the pager, the picture and the page's own mouse release. One click that arrives by
// two of these ways starts a single timer, since a pending tap blocks the next; a tap shortly
// after a double tap is dropped.
void MediumPreviewPage::tapped() {
    if (uiTimers().nowMs() - m_lastDoubleTap < kDoubleTapMs || m_pendingTap != 0) {
        return;
    }
    m_pendingTap = uiTimers().start(kDoubleTapMs, [this] {
        // Cleared first, so the destructor does not cancel a timer that has already fired. The
        // close call stands last because it may lead to the page's destruction, after which no
        // member may be used.
        m_pendingTap = 0;
        IMEventBus::instance().fire(MediumPreviewBackEvent{});
        if (m_close) {
            m_close();
        }
    }, this);
}

QWidget* MediumPreviewPage::moreMenu() {
    auto* panel = new MorePanel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 8, 0, 8);
    // Wraps an action so that a missing one does nothing and the index is read when the entry is
    // tapped, not when the menu is built.
    const auto at = [this](const IndexAction& action) {
        return [this, action] {
            if (action) {
                action(currentIndex.value());
            }
        };
    };
    column->addWidget(moreEntry(QStringLiteral("preview_locate"), QStringLiteral("pop_locate"), at(m_actions.onLocate), true, panel));
    // The app's "copy" row reads "Copied" (the toast's text): the entry takes the menus' "Copy".
    column->addWidget(moreEntry(QStringLiteral("preview_copy"), QStringLiteral("pop_copy"), at(m_actions.onCopy), true, panel));
    column->addWidget(moreEntry(QStringLiteral("preview_save"), QStringLiteral("pop_save_to_other"), at(m_actions.onSaveAs), false, panel));
    column->addWidget(moreEntry(QStringLiteral("preview_delete"), QStringLiteral("delete"), at(m_actions.onDelete), false, panel));
    return panel;
}

void MediumPreviewPage::pcBottomMoreMenu(QPoint globalTap) {
    // Anchored by its bottom-left corner at the tap moved 120 left and 200 up.
    const QPoint bottomLeft = globalTap - QPoint(120, 200);
    // The panel is placed by its top-left corner, hence the subtraction of its height. A tap at
    // (500, 600) gives a bottom-left corner of (380, 400), and the panel reaches up from there by
    // kMoreHeight.
    m_float.show(moreMenu(), bottomLeft - QPoint(0, kMoreHeight));
}

void MediumPreviewPage::pcRightMouseMenu(QPoint globalPoint) {
    if (m_isBurning) {
        return;
    }
    auto* menu = PCChatMenuView::list({ChatMenu::copy, ChatMenu::locate, ChatMenu::saveToOther}, [this](ChatMenu chosen) {
        // The menu is closed before the chosen action runs, so it does not stay over anything the
        // action opens.
        m_float.hide();
        const int index = currentIndex.value();
        switch (chosen) {
        case ChatMenu::copy:
            if (m_actions.onCopy) {
                m_actions.onCopy(index);
            }
            break;
        case ChatMenu::locate:
            if (m_actions.onLocate) {
                m_actions.onLocate(index);
            }
            break;
        case ChatMenu::saveToOther:
            if (m_actions.onSaveAs) {
                m_actions.onSaveAs(index);
            }
            break;
        default:
            break;
        }
    });
    // The height is needed for the position below, so the menu must take its final size first.
    menu->adjustSize();
    // Anchored by its bottom-left corner at the pointer.
    m_float.show(menu, globalPoint - QPoint(0, menu->height()));
}

void MediumPreviewPage::mousePressEvent(QMouseEvent* event) {
    // Only a press of exactly the secondary button opens the menu.
    if (event->buttons() == Qt::RightButton) {
        if (!m_isBurning) {
            pcRightMouseMenu(event->globalPosition().toPoint());
        }
        return;
    }
    // Remembers that the left press began on this page; a release counts as a tap only together
    // with it.
    m_pressedHere = event->button() == Qt::LeftButton;
}

void MediumPreviewPage::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging out of the page before letting go cancels the tap.
    if (m_pressedHere && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tapped();
    }
    m_pressedHere = false;
}

void MediumPreviewPage::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void MediumPreviewPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MediumPreviewPage::place() {
    // Called from buildPager before the arrows exist, so pager and arrows are checked separately.
    if (m_pager) {
        m_pager->setGeometry(rect());
    }
    if (m_previous && m_next) {
        // Centres the zones vertically: a zone 100 high in a page of 800 starts at 350. Both zones
        // have the same height, so one value serves for the two.
        const int top = (height() - m_previous->height()) / 2;
        m_previous->move(0, top);
        m_next->move(width() - m_next->width(), top);
        m_previous->raise();
        m_next->raise();
    }
}

} // namespace app
