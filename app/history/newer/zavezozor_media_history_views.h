#pragma once

#include "app/history/logic/history_common.h"
#include "app/history/logic/history_lists.h"
#include "app/ui_kit/swipe_reveal_row.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPainter;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace app {

// The height of a group's tile box: its rows (count over columns, rounded up) times the window width over
// the columns, so the tiles stay square whatever the count.
[[nodiscard]] qreal historyGridBoxHeight(int count, int columns, qreal windowWidth);

// One always-scrollable list of groups, each a header and its items, the header of the group at the top
// pinned there until the next header pushes it away. Rebuilt as a whole from the groups it is given.
class PinnedGroupList final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal headerHeight = 40;
        QColor headerColor = Qt::black;
        QColor headerBackground = Qt::white;
        bool boldHeader = true;
        QColor background = Qt::white;
        // Grids as wide as the window draw no scroll bar over their last column; the wheel still scrolls.
        bool scrollBar = true;
    };
    // The items of one group, in a widget of their own.
    using GroupBuilder = std::function<QWidget*(const HistoryGroup& group, QWidget* parent)>;

    PinnedGroupList(Look look, GroupBuilder builder, QWidget* parent = nullptr);
    void setGroups(const HistoryGroups& groups);
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    [[nodiscard]] const QList<QWidget*>& headers() const { return m_headers; }
    [[nodiscard]] const QList<QWidget*>& blocks() const { return m_blocks; }
    // The label pinned at the top; empty while no header has scrolled past it.
    [[nodiscard]] QString pinnedLabel() const;

private:
    void pin();
    QLabel* makeHeader(const QString& label, QWidget* parent) const;

    Look m_look;
    GroupBuilder m_builder;
    QScrollArea* m_scroll = nullptr;
    QList<QWidget*> m_headers;
    QList<QWidget*> m_blocks;
    QLabel* m_pinned = nullptr;
};

// A file row of the newer file page, 66.67 high: the sender, the time, the file's picture, name and size.
// Swiped sideways (stopping at its ends) it shows "location", "pin" (forward) and "delete"; a tap on the
// content opens the file.
class FileHistoryCellWidget final : public SwipeRevealRow {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 66.67;
    static constexpr qreal kActionWidth = 45.33;
    // Each action's margin at its sides.
    static constexpr int kActionMargin = 3;

    FileHistoryCellWidget(ChatMessagePtr message, FileListHistoryController* controller,
                          QWidget* parent = nullptr);
    [[nodiscard]] const ChatMessagePtr& message() const { return m_message; }
    // The actions by label key: "location", "pin", "delete".
    [[nodiscard]] QWidget* action(const QString& key) const;

private:
    QWidget* makeContent();
    QWidget* makeActions();

    ChatMessagePtr m_message;
    QPointer<FileListHistoryController> m_controller;
    QList<QPair<QString, QWidget*>> m_actions;
};

// What the tiles of a grid page do: open the item or, in selection mode, select it.
struct HistoryTileActions {
    std::function<bool()> isMultiSelect;
    std::function<bool(qint64 token)> isSelected;
    std::function<void(qint64 token)> toggle;
    std::function<void(const ChatMessagePtr& message)> open;
};

// A square tile of a picture or video: the thumbnail, a video's play mark and badge, and in selection
// mode its check mark. It follows the selection it was built with until the page rebuilds it.
class HistoryMediaTile : public QWidget {
    Q_OBJECT
public:
    HistoryMediaTile(ChatMessagePtr message, bool video, int side, HistoryTileActions actions,
                     QWidget* parent = nullptr);
    [[nodiscard]] const ChatMessagePtr& message() const { return m_message; }
    [[nodiscard]] bool showsCheck() const;
    [[nodiscard]] bool isChecked() const;

    // The play mark and the check mark, drawn above the picture.
    void paintMarks(QPainter& painter) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ChatMessagePtr m_message;
    bool m_video;
    HistoryTileActions m_actions;
    QWidget* m_marks = nullptr;
};

// The tiles of the picture page, the video page and the image-and-video page.
class PictoryHistoryCell final : public HistoryMediaTile {
    Q_OBJECT
public:
    PictoryHistoryCell(ChatMessagePtr message, int side, HistoryTileActions actions,
                       QWidget* parent = nullptr)
        : HistoryMediaTile(std::move(message), false, side, std::move(actions), parent) {}
};
class VideoHistoryCell final : public HistoryMediaTile {
    Q_OBJECT
public:
    VideoHistoryCell(ChatMessagePtr message, int side, HistoryTileActions actions, QWidget* parent = nullptr)
        : HistoryMediaTile(std::move(message), true, side, std::move(actions), parent) {}
};
class ImageVideoHistoryCell final : public HistoryMediaTile {
    Q_OBJECT
public:
    ImageVideoHistoryCell(ChatMessagePtr message, bool video, int side, HistoryTileActions actions,
                          QWidget* parent = nullptr)
        : HistoryMediaTile(std::move(message), video, side, std::move(actions), parent) {}
};

// The file page: files by month under pinned headers.
class ZavezozorFileListHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorFileListHistoryView(QWidget* parent = nullptr);
    [[nodiscard]] FileListHistoryController* controller() const;
    [[nodiscard]] PinnedGroupList* list() const { return m_list; }
    [[nodiscard]] bool showsNoResult() const;

private:
    void rebuild();

    QStackedLayout* m_stack = nullptr;
    PinnedGroupList* m_list = nullptr;
};

// The dark picture and video pages: a back arrow and, in a one-to-one conversation, select/cancel; grids of
// four tiles a row; the delete bar whenever something is selected.
class ZavezozorMediaListHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;

    [[nodiscard]] MediaListHistoryController* controller() const;
    [[nodiscard]] PinnedGroupList* list() const { return m_list; }
    [[nodiscard]] QWidget* selectButton() const { return m_select; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* bottomBar() const { return m_bottom; }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }
    [[nodiscard]] bool showsNoResult() const;
    // The deletion's question through the newer layout's confirm dialog.
    void _showAlert(const ShowCupertinoDialogTwoActionsHMEvent& request);

protected:
    ZavezozorMediaListHistoryView(bool videos, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updateBar();
    QWidget* makeGrid(const HistoryGroup& group, QWidget* parent);

    bool m_videos;
    QStackedLayout* m_stack = nullptr;
    PinnedGroupList* m_list = nullptr;
    QWidget* m_select = nullptr;
    QLabel* m_selectLabel = nullptr;
    QWidget* m_back = nullptr;
    QWidget* m_bottom = nullptr;
    QWidget* m_delete = nullptr;
    int m_builtWidth = 0;
};

class ZavezozorPictureListHistoryView final : public ZavezozorMediaListHistoryView {
    Q_OBJECT
public:
    explicit ZavezozorPictureListHistoryView(QWidget* parent = nullptr)
        : ZavezozorMediaListHistoryView(false, parent) {}
};

class ZavezozorVideoListHistoryView final : public ZavezozorMediaListHistoryView {
    Q_OBJECT
public:
    explicit ZavezozorVideoListHistoryView(QWidget* parent = nullptr)
        : ZavezozorMediaListHistoryView(true, parent) {}
};

// Pictures and videos together (or one kind), by day, seven tiles a row; forward and save of the selection.
class ZavezozorImageVideoHistoryView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 7;

    explicit ZavezozorImageVideoHistoryView(QWidget* parent = nullptr);
    [[nodiscard]] ImageVideoHistoryController* controller() const;
    [[nodiscard]] PinnedGroupList* list() const { return m_list; }
    [[nodiscard]] QWidget* selectButton() const { return m_select; }
    [[nodiscard]] QWidget* toolbar() const { return m_toolbar; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] bool showsNoResult() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void updateBar();

    const QStringList m_typeLabels{QStringLiteral("picture_and_video"), QStringLiteral("picture"),
                                   QStringLiteral("video")};
    QStackedLayout* m_stack = nullptr;
    PinnedGroupList* m_list = nullptr;
    QWidget* m_select = nullptr;
    QWidget* m_toolbar = nullptr;
    int m_builtWidth = 0;
};

} // namespace app
