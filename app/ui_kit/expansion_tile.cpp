/*
 * Shows a header that opens and closes a block of rows below it, with the rows existing only while
 * the tile is open or still closing. The header button runs toggle(), which flips the state,
 * builds the rows if needed and starts the animation; its values pass through follow() to the clip
 * box, whose height reveals the rows. The open state can be kept in a PageStorage, so that a tile
 * rebuilt with the same key comes back as it was left.
 */
#include "app/ui_kit/expansion_tile.h"

#include "app/ui_kit/throttle_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

PageStorage* PageStorage::of(QWidget* page) {
    if (!page) {
        return nullptr;
    }
    // Searching direct children only keeps a storage hanging from a nested widget from being taken
    // for this page's own.
    if (auto* found = page->findChild<PageStorage*>(QString(), Qt::FindDirectChildrenOnly)) {
        return found;
    }
    return new PageStorage(page);
}

// An empty optional means the key was never written, which differs from a stored false; the tile's
// constructor relies on this to fall back to startExpanded.
std::optional<QVariant> PageStorage::read(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void PageStorage::write(const QString& key, const QVariant& value) {
    m_values.insert(key, value);
}

namespace {

// The header row: rounded corners, 13.33 free, the title, then the trailing view at the far end.
class TileHeader final : public QWidget {
public:
    TileHeader(QWidget* title, QWidget* trailing) {
        setFixedHeight(qRound(MExpansionTile::kHeaderHeight));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addSpacing(qRound(13.33));
        if (title) {
            row->addWidget(title, 0, Qt::AlignVCenter);
        }
        row->addStretch();
        if (trailing) {
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        }
    }
};

// Shows the top part of its one child, as high as the animation says; the child keeps its full height.
class ClipBox final : public QWidget {
public:
    using QWidget::QWidget;

    // Reparenting hides a widget in Qt, hence the explicit show(). A previous child is only let
    // go, not deleted; that is left to dropItems().
    void setChild(QWidget* child) {
        m_child = child;
        if (m_child) {
            m_child->setParent(this);
            m_child->show();
        }
        fit();
    }
    void setFactor(qreal factor) {
        m_factor = factor;
        fit();
    }
    [[nodiscard]] int fullHeight() const { return m_child ? m_child->sizeHint().height() : 0; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (m_child) {
            m_child->setGeometry(0, 0, width(), fullHeight());
        }
    }

private:
    void fit() {
        // Rows 200 high at factor 0.25 give a box of 50; the child stays 200 high at the top and
        // Qt clips the rest.
        setFixedHeight(qRound(fullHeight() * m_factor));
        if (m_child) {
            // Setting an unchanged height sends no resize event, so the child is placed here as
            // well.
            m_child->setGeometry(0, 0, width(), fullHeight());
        }
    }

    QPointer<QWidget> m_child;
    qreal m_factor = 0;
};

} // namespace

MExpansionTile::MExpansionTile(MExpansionTileOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_animation(new UiAnimationController(kAnimationMs, this)) {
    m_expanded = m_options.startExpanded;
    if (m_options.storage) {
        // A stored state wins over startExpanded.
        if (const auto stored = m_options.storage->read(m_options.storageKey)) {
            m_expanded = stored->toBool();
        }
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header =
        new ThrottleButton([this] { toggle(); }, new TileHeader(m_options.title, m_options.trailing), this);
    m_header->setFixedHeight(qRound(kHeaderHeight));
    column->addWidget(m_header);
    m_clip = new ClipBox(this);
    column->addWidget(m_clip);
    column->addStretch();

    connect(m_animation, &UiAnimationController::valueChanged, this, &MExpansionTile::follow);
    // The rows remain while the tile closes so they can be seen shrinking. Checking m_expanded too
    // protects the rows of a tile that has been opened again.
    connect(m_animation, &UiAnimationController::completed, this, [this](qreal value) {
        // A closed tile that has come to rest drops its rows.
        if (value <= 0 && !m_expanded) {
            dropItems();
        }
    });
    // A tile that starts open jumps to its full height without animating, and neither writes to
    // the storage nor calls onToggle. The rows must exist before follow(1), which otherwise sets
    // the height to 0.
    if (m_expanded) {
        buildItems();
        m_animation->setValue(1);
        follow(1);
    }
}

int MExpansionTile::shownItemsHeight() const {
    return m_clip->height();
}

// The state flips first and is stored before onToggle runs, so the callback finds both up to date.
void MExpansionTile::toggle() {
    m_expanded = !m_expanded;
    if (m_expanded) {
        buildItems();
        m_animation->forward();
    } else {
        m_animation->reverse();
    }
    if (m_options.storage) {
        m_options.storage->write(m_options.storageKey, m_expanded);
    }
    if (m_options.onToggle) {
        m_options.onToggle(m_expanded);
    }
}

void MExpansionTile::buildItems() {
    // Reopening while the tile is still closing reuses the rows that are there.
    if (m_itemsBox) {
        return;
    }
    m_itemsBox = new QWidget;
    auto* column = new QVBoxLayout(m_itemsBox);
    column->setContentsMargins(m_options.itemsPadding);
    column->setSpacing(0);
    if (m_options.items) {
        // The factory is called again after each drop, and dropItems() deletes the earlier
        // widgets, so it has to return new ones every time.
        for (QWidget* item : m_options.items()) {
            column->addWidget(item);
        }
    }
    static_cast<ClipBox*>(m_clip)->setChild(m_itemsBox);
    follow(m_animation->value());
}

void MExpansionTile::dropItems() {
    if (!m_itemsBox) {
        return;
    }
    // Detaching first lets the clip box shrink to 0 before the box and the rows it owns are
    // deleted.
    static_cast<ClipBox*>(m_clip)->setChild(nullptr);
    delete m_itemsBox;
    m_itemsBox = nullptr;
    follow(0);
}

void MExpansionTile::follow(qreal value) {
    static_cast<ClipBox*>(m_clip)->setFactor(m_itemsBox ? value : 0);
}

} // namespace app
