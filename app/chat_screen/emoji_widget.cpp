#include "app/chat_screen/emoji_widget.h"

#include "app/conversation/chat_input_controller.h"
#include "app/conversation/transpond_controller.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/small_views.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace app {

namespace {

constexpr int kSwipeDistance = 40;
constexpr QRgb kDotColour = 0xFF6715FF;

// One page's grid: the cells wrap in rows of as many 32-wide columns as the width holds; the page grows
// downwards, so the scroll area around it scrolls when they do not fit.
class EmojiGridPage final : public QWidget {
public:
    EmojiGridPage(const CategoryEmoji& category, const std::function<void(Category, const Emoji&)>& select,
                  QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("emojiGridPage"));
        for (const Emoji& item : category.emojis) {
            auto* cell = new EmojiCell(item, EmojiWidget::kCellSize, category, ButtonMode::MATERIAL, false,
                                       0xFF9E9E9E, select, this);
            cell->setFixedSize(EmojiWidget::kCellSize, EmojiWidget::kCellSize);
            m_cells.append(cell);
        }
    }

    [[nodiscard]] QList<QString> emojis() const {
        QList<QString> texts;
        for (const EmojiCell* cell : m_cells) {
            texts.append(cell->emoji().emoji);
        }
        return texts;
    }

    void place(int width) {
        const int usable = std::max(EmojiWidget::kCellSize, width - 2 * kPadding);
        const int columns = std::max(1, (usable + kMinSpacing) / (EmojiWidget::kCellSize + kMinSpacing));
        const int spacing = columns > 1 ? (usable - columns * EmojiWidget::kCellSize) / (columns - 1) : 0;
        int row = 0;
        int column = 0;
        for (EmojiCell* cell : m_cells) {
            cell->move(kPadding + column * (EmojiWidget::kCellSize + spacing),
                       kPadding + row * (EmojiWidget::kCellSize + kRowSpacing));
            if (++column == columns) {
                column = 0;
                ++row;
            }
        }
        const int rows = row + (column > 0 ? 1 : 0);
        setMinimumHeight(2 * kPadding + rows * EmojiWidget::kCellSize + std::max(0, rows - 1) * kRowSpacing);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place(width());
    }

private:
    static constexpr int kPadding = 13;
    static constexpr int kMinSpacing = 6;
    static constexpr int kRowSpacing = 10;
    QList<EmojiCell*> m_cells;
};

// A page dot: solid for the page shown, faint for the other.
class PageDot final : public QWidget {
public:
    PageDot(EmojiWidget* panel, int page, QWidget* parent)
        : QWidget(parent)
        , m_panel(panel)
        , m_page(page) {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("emojiPageDot%1").arg(page));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = QColor::fromRgba(kDotColour);
        if (!m_panel->isDotSolid(m_page)) {
            colour.setAlphaF(0.2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(4, 4, 8, 8));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_panel->tapDot(m_page);
        }
    }

private:
    EmojiWidget* m_panel;
    int m_page;
};

} // namespace

EmojiWidget::EmojiWidget(MessageBodyPtr messageBody, bool isTransmit, QWidget* parent)
    : QWidget(parent)
    , m_messageBody(std::move(messageBody))
    , m_input(framework::Registry::instance().tryFind<ChatInputController>())
    , m_isTransmit(isTransmit) {
    setObjectName(QStringLiteral("emojiWidget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    emoji::Config config;
    config.showRecents = false;
    config.checkSupport = false;
    config.initialCategory = Category::SMILEYS;
    config.emojiSize = kCellSize;
    QPointer<EmojiWidget> self(this);
    m_picker = new EmojiPicker(
        [self](const emoji::Config&, const EmojiViewState& state, QWidget* host) -> QWidget* {
            return self ? self->buildView(state, host) : new QWidget(host);
        },
        [self](Category, const Emoji& chosen) {
            if (self) {
                self->choose(chosen);
            }
        },
        {}, config, this);
    column->addWidget(m_picker);
    if (m_input) {
        m_input->emojiPageIndex.listen(this, [this](int) {
            showStoredPage();
            refreshDots();
        });
    }
}

EmojiWidget::~EmojiWidget() = default;

QWidget* EmojiWidget::buildView(const EmojiViewState& state, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("emojiPanelView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pages = new QStackedWidget(view);
    m_pages->setObjectName(QStringLiteral("emojiPages"));
    if (!state.categories.isEmpty()) {
        // The first and the last category; the same one twice when the list has one.
        for (const CategoryEmoji* category : {&state.categories.first(), &state.categories.last()}) {
            auto* scroll = new QScrollArea(m_pages);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // The grids stand on the panel's own background.
            scroll->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
            scroll->viewport()->setStyleSheet(QStringLiteral("background:white;"));
            auto* grid = new EmojiGridPage(*category, state.onEmojiSelected, scroll);
            grid->setAutoFillBackground(false);
            scroll->setWidget(grid);
            scroll->viewport()->installEventFilter(this);
            m_pages->addWidget(scroll);
        }
    }
    column->addWidget(m_pages, 1);

    auto* dotsRow = new QHBoxLayout;
    dotsRow->setContentsMargins(0, 4, 0, 4);
    dotsRow->setSpacing(4);
    dotsRow->addStretch(1);
    m_dots.clear();
    for (int page = 0; page < kPageCount; ++page) {
        auto* dot = new PageDot(this, page, view);
        m_dots.append(dot);
        dotsRow->addWidget(dot);
    }
    dotsRow->addStretch(1);
    column->addLayout(dotsRow);

    auto* divider = new QWidget(view);
    divider->setObjectName(QStringLiteral("emojiDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#EDEDF2;"));
    column->addWidget(divider);

    // The one category's icon on its background.
    auto* categoryRow = new QHBoxLayout;
    categoryRow->setContentsMargins(13, 6, 13, 6);
    auto* category = new QLabel(view);
    category->setObjectName(QStringLiteral("emojiCategoryIcon"));
    category->setFixedSize(40, 32);
    QPixmap composed(category->size() * 2);
    composed.setDevicePixelRatio(2);
    composed.fill(Qt::transparent);
    {
        QPainter painter(&composed);
        const QPixmap background = uiAssetPixmap(QStringLiteral("br_pc_emg_bg"), QSize(40, 32));
        if (!background.isNull()) {
            painter.drawPixmap(0, 0, background);
        }
        const QPixmap icon = uiAssetPixmap(QStringLiteral("br_pc_emg"), QSize(22, 22));
        if (!icon.isNull()) {
            painter.drawPixmap(9, 5, icon);
        }
    }
    category->setPixmap(composed);
    categoryRow->addWidget(category);
    categoryRow->addStretch(1);
    column->addLayout(categoryRow);

    showStoredPage();
    return view;
}

int EmojiWidget::currentPage() const { return m_pages ? m_pages->currentIndex() : 0; }

bool EmojiWidget::isDotSolid(int page) const {
    return (m_input ? m_input->emojiPageIndex.value() : currentPage()) == page;
}

QList<QString> EmojiWidget::pageEmojis(int page) const {
    if (!m_pages || page < 0 || page >= m_pages->count()) {
        return {};
    }
    auto* scroll = qobject_cast<QScrollArea*>(m_pages->widget(page));
    auto* grid = scroll ? dynamic_cast<EmojiGridPage*>(scroll->widget()) : nullptr;
    return grid ? grid->emojis() : QList<QString>();
}

void EmojiWidget::showStoredPage() {
    if (!m_pages || m_pages->count() == 0) {
        return;
    }
    const int stored = m_input ? m_input->emojiPageIndex.value() : m_pages->currentIndex();
    m_pages->setCurrentIndex(std::clamp(stored, 0, m_pages->count() - 1));
}

void EmojiWidget::refreshDots() {
    for (QWidget* dot : m_dots) {
        dot->update();
    }
}

void EmojiWidget::goToPage(int page) {
    if (!m_pages || page < 0 || page >= m_pages->count()) {
        return;
    }
    m_pages->setCurrentIndex(page);
    if (m_input) {
        m_input->emojiPageIndex.setValue(page);
    }
    refreshDots();
}

bool EmojiWidget::tapDot(int page) {
    return throttle(kThrottleInterval, m_dots.value(page, this), [this, page] { goToPage(page); });
}

void EmojiWidget::choose(const Emoji& chosen) {
    framework::Registry& registry = framework::Registry::instance();
    if (m_isTransmit) {
        if (auto* forward = registry.tryFind<TranspondController>()) {
            forward->emojiSelected(chosen.emoji);
        }
    } else if (auto* input = registry.tryFind<ChatInputController>()) {
        input->emojiSelected(chosen.emoji);
    }
    // The dialog on top, if one is open, closes with the choice.
    if (OverlayHost* host = OverlayHost::current()) {
        host->backFromDialog();
    }
    if (afterSelection) {
        afterSelection();
    }
}

// A horizontal drag or wheel over a page turns it.
bool EmojiWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragStartX = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        break;
    case QEvent::MouseButtonRelease: {
        const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        if (m_dragStartX >= 0 && std::abs(x - m_dragStartX) >= kSwipeDistance) {
            goToPage(currentPage() + (x < m_dragStartX ? 1 : -1));
        }
        m_dragStartX = -1;
        break;
    }
    case QEvent::Wheel: {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        if (std::abs(delta.x()) > std::abs(delta.y()) && delta.x() != 0) {
            goToPage(currentPage() + (delta.x() < 0 ? 1 : -1));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
