#pragma once

#include "app/ui_kit/small_views.h"

#include <QHash>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// Values a page keeps for its views across rebuilds (an open section, for example), by a key of the
// view's choice. It lives as long as its page.
class PageStorage final : public QObject {
    Q_OBJECT
public:
    // The storage of page, made on first use and owned by it.
    static PageStorage* of(QWidget* page);

    [[nodiscard]] std::optional<QVariant> read(const QString& key) const;
    void write(const QString& key, const QVariant& value);

private:
    using QObject::QObject;
    QHash<QString, QVariant> m_values;
};

// Builds the rows of a section; called each time the section opens from rest.
using ExpansionItemsBuilder = std::function<QList<QWidget*>()>;

// The settings of an MExpansionTile.
struct MExpansionTileOptions {
    // Content of the header row; taken over by the tile.
    QWidget* title = nullptr;
    // Called after each toggle with the new open state.
    std::function<void(bool)> onToggle;
    ExpansionItemsBuilder items;
    // Right end of the header row; taken over by the tile.
    QWidget* trailing = nullptr;
    // The open state when the page remembers none.
    bool startExpanded = false;
    QMargins itemsPadding;
    // Where the open state is remembered, under storageKey; without them nothing is remembered.
    QPointer<PageStorage> storage;
    QString storageKey;
};

// The collapsible section of the desktop contact list: a 53.33-high header that opens and closes the rows
// under it over 200 ms. Its rows exist only while it is open or still closing; a tile rebuilt on the same
// page comes back in the state the user left it in.
class MExpansionTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;
    static constexpr qreal kHeaderHeight = 53.33;
    static constexpr qreal kHeaderRadius = 10.67;

    explicit MExpansionTile(MExpansionTileOptions options, QWidget* parent = nullptr);

    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] qreal controllerValue() const { return m_animation->value(); }
    [[nodiscard]] QWidget* header() const { return m_header; }
    // The box of the rows, or null while they are not built.
    [[nodiscard]] QWidget* itemsBox() const { return m_itemsBox; }
    // The height of the rows shown now (grows and shrinks with the animation).
    [[nodiscard]] int shownItemsHeight() const;

    void toggle();

private:
    void buildItems();
    void dropItems();
    void follow(qreal value);

    MExpansionTileOptions m_options;
    bool m_expanded = false;
    UiAnimationController* m_animation;
    QWidget* m_header = nullptr;
    QWidget* m_clip = nullptr;
    QWidget* m_itemsBox = nullptr;
};

} // namespace app
