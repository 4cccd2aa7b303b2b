#include "app/history/newer/zavezozor_media_history_views.h"

#include "app/history/desktop/pc_search_history_view.h"
#include "app/messaging/message_fields.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/app_refresh.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr QRgb kMediaDarkPage = 0xFF312B3E;
constexpr QRgb kMediaLightText = 0xFFF7F7F7;

QString mediaPageText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

// "no_search_result" under the banner, centred and lifted by lift from the middle.
QWidget* mediaNoResult(QColor color, int lift, QWidget* parent) {
    auto* empty = new QWidget(parent);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* label =
        makePlainLabel(mediaPageText("no_search_result"), uiFont(14), color, Qt::AlignCenter, empty);
    label->setObjectName(QStringLiteral("mediaNoResult"));
    column->addWidget(label);
    column->addSpacing(2 * lift);
    column->addStretch(1);
    return empty;
}

template <typename T> T* mediaController() {
    return framework::Registry::instance().tryFind<T>();
}

// The layer of a tile's marks over its picture; clicks go through it to the tile.
class HistoryTileMarks final : public QWidget {
public:
    explicit HistoryTileMarks(HistoryMediaTile* tile)
        : QWidget(tile)
        , m_tile(tile) {
        setObjectName(QStringLiteral("historyTileMarks"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_tile->paintMarks(painter);
    }

private:
    HistoryMediaTile* m_tile;
};

int mediaWindowWidth(const QWidget* widget) {
    const QWidget* page = widget->window();
    return std::max(1, page ? page->width() : widget->width());
}

// The box of one group's tiles, columns to a row across the window's width; each tile, made by makeTile, is
// square and a pixel narrower than its cell.
QWidget* historyTileBox(const HistoryGroup& group, int columns, int width,
                        const std::function<QWidget*(const ChatMessagePtr& message, int side, QWidget* box)>& makeTile,
                        QWidget* parent) {
    const qreal cell = qreal(width) / columns;
    const int side = std::max(1, int(std::floor(cell)) - 1);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mediaGridBox"));
    box->setFixedHeight(qRound(historyGridBoxHeight(int(group.messages.size()), columns, width)));
    for (int i = 0; i < group.messages.size(); ++i) {
        makeTile(group.messages[i], side, box)->move(int(cell * (i % columns)), int(cell * (i / columns)));
    }
    return box;
}

// The tiles ask the page's controller, while the page lives, whether the selection mode is on and which are
// selected.
template <typename Page> void askSelection(HistoryTileActions& actions, const QPointer<Page>& self) {
    actions.isMultiSelect = [self] {
        auto* owner = self ? self->controller() : nullptr;
        return owner && owner->isMultiSelect.value();
    };
    actions.isSelected = [self](qint64 token) {
        auto* owner = self ? self->controller() : nullptr;
        return owner && owner->selectedMap.get(token, false);
    };
}

} // namespace

qreal historyGridBoxHeight(int count, int columns, qreal windowWidth) {
    if (count <= 0 || columns <= 0) {
        return 0;
    }
    const int rows = (count + columns - 1) / columns;
    return rows * (windowWidth / columns);
}

// ---- The pinned-header list ----

PinnedGroupList::PinnedGroupList(Look look, GroupBuilder builder, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_builder(std::move(builder)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrollable even when short.
    m_scroll->setVerticalScrollBarPolicy(m_look.scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }").arg(m_look.background.name()));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pin(); });
    column->addWidget(m_scroll);
    m_pinned = makeHeader(QString(), m_scroll->viewport());
    m_pinned->setObjectName(QStringLiteral("pinnedGroupHeader"));
    m_pinned->hide();
}

QLabel* PinnedGroupList::makeHeader(const QString& label, QWidget* parent) const {
    auto* header = makePlainLabel(label, uiFont(14, m_look.boldHeader ? 700 : 400), m_look.headerColor,
                                  Qt::AlignLeft | Qt::AlignVCenter, parent);
    header->setFixedHeight(qRound(m_look.headerHeight));
    header->setContentsMargins(16, 0, 16, 0);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    // A translucent header is drawn over the page's colour, so the items do not show through it.
    QColor fill = m_look.headerBackground;
    if (fill.alpha() < 255) {
        const qreal a = fill.alphaF();
        fill = QColor::fromRgbF(fill.redF() * a + m_look.background.redF() * (1 - a),
                                fill.greenF() * a + m_look.background.greenF() * (1 - a),
                                fill.blueF() * a + m_look.background.blueF() * (1 - a));
    }
    palette.setColor(QPalette::Window, fill);
    header->setPalette(palette);
    return header;
}

void PinnedGroupList::setGroups(const HistoryGroups& groups) {
    m_headers.clear();
    m_blocks.clear();
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    fillBackground(content, m_look.background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const HistoryGroup& group : groups) {
        QLabel* header = makeHeader(group.label, content);
        header->setObjectName(QStringLiteral("groupHeader"));
        m_headers.append(header);
        column->addWidget(header);
        QWidget* block = m_builder ? m_builder(group, content) : new QWidget(content);
        m_blocks.append(block);
        column->addWidget(block);
    }
    column->addStretch(1);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    content->adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrolled);
    pin();
}

void PinnedGroupList::pin() {
    const int top = m_scroll->verticalScrollBar()->value();
    int current = -1;
    for (int i = 0; i < m_headers.size(); ++i) {
        if (m_headers[i]->y() < top) {
            current = i;
        }
    }
    if (current < 0) {
        m_pinned->hide();
        return;
    }
    const int height = qRound(m_look.headerHeight);
    int y = 0;
    // The next header pushes the pinned one away.
    if (current + 1 < m_headers.size()) {
        y = std::min(0, m_headers[current + 1]->y() - top - height);
    }
    m_pinned->setText(static_cast<QLabel*>(m_headers[current])->text());
    m_pinned->setGeometry(0, y, m_scroll->viewport()->width(), height);
    m_pinned->show();
    m_pinned->raise();
}

QString PinnedGroupList::pinnedLabel() const {
    return m_pinned->isVisible() ? m_pinned->text() : QString();
}

// ---- Rows and tiles ----

FileHistoryCellWidget::FileHistoryCellWidget(ChatMessagePtr message, FileListHistoryController* controller,
                                             QWidget* parent)
    : SwipeRevealRow(3 * (qCeil(kActionWidth) + 2 * kActionMargin), parent)
    , m_message(std::move(message))
    , m_controller(controller) {
    setObjectName(QStringLiteral("fileHistoryRow"));
    setFixedHeight(qRound(kHeight));
    slide()->setBounces(false);
    setContent(makeContent());
    setActionPane(makeActions());
}

QWidget* FileHistoryCellWidget::action(const QString& key) const {
    for (const auto& [name, button] : m_actions) {
        if (name == key) {
            return button;
        }
    }
    return nullptr;
}

QWidget* FileHistoryCellWidget::makeContent() {
    QPointer<FileListHistoryController> files = m_controller;
    const ChatMessagePtr message = m_message;
    auto* face = new QWidget;
    fillBackground(face, Qt::white);
    auto* column = new QVBoxLayout(face);
    // The row is shorter than the paddings of its two lines add up to; the lines keep their order and
    // sizes, closer together.
    column->setContentsMargins(20, 7, 16, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(15);
    ImageLoadOptions round;
    round.width = round.height = 16;
    round.radius = 30;
    top->addWidget(new ImageLoad(message ? message->avatar : QString(), round, face));
    top->addWidget(makePlainLabel(message ? message->nickName : QString(), uiFont(12, 700), Qt::black,
                                  Qt::AlignLeft | Qt::AlignVCenter, face),
                   1);
    top->addWidget(makePlainLabel(message ? getMessageTimeStamp(message->timetoken) : QString(), uiFont(12),
                                  QColor(0xFFCCCCCC), Qt::AlignRight | Qt::AlignVCenter, face));
    column->addLayout(top);
    auto* fileLine = new QHBoxLayout;
    fileLine->setContentsMargins(0, 0, 0, 0);
    fileLine->setSpacing(10);
    QString name = message ? messageTextAt(*message, "fileName") : QString();
    if (name.isEmpty()) {
        name = mediaPageText("unknown");
    }
    // One picture for every kind of file.
    fileLine->addWidget(historyFileIcon(QStringLiteral("ic_ppt"), name, {32, 37}, face));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* title =
        makePlainLabel(QString(), uiFont(13, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, face);
    title->setObjectName(QStringLiteral("fileHistoryName"));
    const int nameWidth = std::max(40, mediaWindowWidth(this) - 125);
    title->setMaximumWidth(nameWidth);
    title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, nameWidth));
    lines->addWidget(title);
    lines->addWidget(makePlainLabel(message ? historySizeText(*message) : QString(), uiFont(11),
                                    QColor(0, 0, 0, 102), Qt::AlignLeft | Qt::AlignVCenter, face));
    fileLine->addLayout(lines, 1);
    column->addLayout(fileLine);
    column->addStretch(1);
    auto* divider = new QWidget(face);
    divider->setFixedHeight(1);
    fillBackground(divider, QColor(0, 0, 0, 15));
    column->addWidget(divider);
    return new ThrottleButton(
        [files, message] {
            if (files) {
                files->openFile(message);
            }
        },
        face);
}

QWidget* FileHistoryCellWidget::makeActions() {
    auto* pane = new QWidget;
    fillBackground(pane, Qt::white);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(0);
    QPointer<FileHistoryCellWidget> self = this;
    struct Action {
        const char* key;
        const char* icon;
        QRgb colour;
        std::function<void()> run;
    };
    const std::vector<Action> actions{
        {"location", "ic_location", 0xFF6E6E6E,
         [self] {
             // The row stays swiped while the chat page opens.
             if (self && self->m_controller) {
                 locateInChatPage(self->m_controller->chatController, self->m_controller->body,
                                  self->m_message);
             }
         }},
        {"pin", "ic_top_up", 0xFF03AA64,
         [self] {
             if (!self) {
                 return;
             }
             self->close();
             if (self->m_controller) {
                 framework::startTask(self->m_controller->reSendFileMessage(self->m_message),
                                      QStringLiteral("fileHistoryForward"));
             }
         }},
        {"delete", "ic_delete", 0xFFF9003C,
         [self] {
             if (!self) {
                 return;
             }
             self->close();
             if (self->m_controller) {
                 self->m_controller->deleteFileMessage(self->m_message);
             }
         }},
    };
    for (const Action& action : actions) {
        auto* face = new QWidget;
        face->setObjectName(QStringLiteral("fileHistoryAction"));
        face->setAttribute(Qt::WA_StyledBackground);
        face->setStyleSheet(QStringLiteral("#fileHistoryAction { background: %1; border-radius: 10px; }")
                                .arg(QColor::fromRgba(action.colour).name()));
        auto* column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addStretch(1);
        auto* icon = new QLabel(face);
        icon->setFixedSize(24, 24);
        icon->setPixmap(uiAssetPixmap(QString::fromLatin1(action.icon), {24, 24}, QColor(Qt::white)));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        // A long translation takes a smaller type rather than leaving the narrow button.
        const QString label = mediaPageText(action.key);
        qreal size = 11;
        while (size > 7 && QFontMetricsF(uiFont(size, 700)).horizontalAdvance(label) > kActionWidth - 4) {
            size -= 0.5;
        }
        column->addWidget(makePlainLabel(label, uiFont(size, 700), Qt::white, Qt::AlignCenter, face));
        column->addStretch(1);
        auto* button = new ThrottleButton(action.run, face, pane);
        button->setObjectName(QStringLiteral("fileHistoryAction_") + QString::fromLatin1(action.key));
        button->setFixedWidth(qCeil(kActionWidth));
        row->addSpacing(kActionMargin);
        row->addWidget(button);
        row->addSpacing(kActionMargin);
        m_actions.append({QString::fromLatin1(action.key), button});
    }
    return pane;
}

HistoryMediaTile::HistoryMediaTile(ChatMessagePtr message, bool video, int side, HistoryTileActions actions,
                                   QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_video(video)
    , m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("historyMediaTile"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    ImageLoadOptions look;
    look.width = side;
    look.height = side;
    look.fit = ImageFit::cover;
    const QString address = m_video ? messageTextAt(*m_message, "url") : historyPictureThumbnail(*m_message);
    auto* picture = new ImageLoad(address, look, this);
    picture->setGeometry(0, 0, side, side);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_video) {
        auto* badge = makePlainLabel(historyVideoBadge(*m_message), uiFont(9), Qt::white,
                                     Qt::AlignRight | Qt::AlignVCenter, this);
        badge->setGeometry(4, side - 16, side - 8, 12);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_marks = new HistoryTileMarks(this);
    m_marks->setGeometry(0, 0, side, side);
    m_marks->raise();
}

bool HistoryMediaTile::showsCheck() const {
    return m_actions.isMultiSelect && m_actions.isMultiSelect();
}

bool HistoryMediaTile::isChecked() const {
    return m_actions.isSelected && m_actions.isSelected(m_message->timetoken);
}

void HistoryMediaTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    if (showsCheck()) {
        if (m_actions.toggle) {
            m_actions.toggle(m_message->timetoken);
        }
        m_marks->update();
        return;
    }
    if (m_actions.open) {
        m_actions.open(m_message);
    }
}

void HistoryMediaTile::paintMarks(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_video) {
        const QRectF play(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 110));
        painter.drawEllipse(play);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF({play.center() + QPointF(-4, -7), play.center() + QPointF(-4, 7),
                                       play.center() + QPointF(7, 0)}));
    }
    if (!showsCheck()) {
        return;
    }
    const QRectF box(width() - 24, 5, 19, 19);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF6715FF));
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({box.topLeft() + QPointF(5, 10), box.topLeft() + QPointF(8.5, 13.5),
                                        box.topLeft() + QPointF(14, 6)}));
    } else {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawEllipse(box);
    }
}

// ---- The file page ----

ZavezozorFileListHistoryView::ZavezozorFileListHistoryView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("fileHistoryPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(mediaPageText("search_file_record"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    PinnedGroupList::Look look;
    look.headerHeight = 40;
    look.headerColor = QColor(0xFF918F99);
    m_list = new PinnedGroupList(
        look,
        [this](const HistoryGroup& group, QWidget* into) {
            auto* block = new QWidget(into);
            auto* rows = new QVBoxLayout(block);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            for (const ChatMessagePtr& message : group.messages) {
                rows->addWidget(new FileHistoryCellWidget(message, controller(), block));
            }
            return block;
        },
        holder);
    m_stack->addWidget(m_list);
    m_stack->addWidget(mediaNoResult(QColor(kMediaDarkPage), 0, holder));
    column->addWidget(holder, 1);
    if (FileListHistoryController* files = controller()) {
        files->searchTimeList.listen(this, [this](const HistoryGroups&) { rebuild(); });
    }
    connect(&framework::AppRefresh::instance(), &framework::AppRefresh::refreshRequested, this,
            [this] { rebuild(); });
    rebuild();
}

FileListHistoryController* ZavezozorFileListHistoryView::controller() const {
    return mediaController<FileListHistoryController>();
}

bool ZavezozorFileListHistoryView::showsNoResult() const {
    return m_stack->currentIndex() == 1;
}

void ZavezozorFileListHistoryView::rebuild() {
    FileListHistoryController* files = controller();
    const HistoryGroups groups = files ? files->searchTimeList.value() : HistoryGroups();
    m_list->setGroups(groups);
    m_stack->setCurrentIndex(groups.isEmpty() ? 1 : 0);
}

// ---- The dark picture and video pages ----

ZavezozorMediaListHistoryView::ZavezozorMediaListHistoryView(bool videos, QWidget* parent)
    : QWidget(parent)
    , m_videos(videos) {
    setObjectName(videos ? QStringLiteral("videoHistoryPage") : QStringLiteral("pictureHistoryPage"));
    fillBackground(this, QColor(kMediaDarkPage));
    const char* backCode = videos ? "abh***001" : "abg***001";
    const char* selectCode = videos ? "abh***002" : "abg***002";
    const char* deleteCode = videos ? "abh***003" : "abg***003";

    IMAppBarOptions bar;
    bar.beginColor = QColor(kMediaDarkPage);
    auto* title = makePlainLabel(mediaPageText(videos ? "search_video_record" : "search_picture_record"),
                                 uiFont(videos ? 11.3 : 17, 500), Qt::white, Qt::AlignCenter);
    bar.title = title;
    const qreal arrow = videos ? 28 : 18.7;
    const int left = videos ? 24 : 16;
    auto* leading = new QWidget;
    leading->setFixedSize(left + qCeil(arrow) + 4, IMAppBar::kToolbarHeight);
    m_back = new ThrottleButton(
        [backCode] {
            reportUsage(QString::fromLatin1(backCode));
            navigateBack();
        },
        new AssetPicture(QStringLiteral("zavezozor_back"), {arrow, arrow}, QColor(0xFF918F99)), leading,
        std::chrono::milliseconds(300));
    m_back->setObjectName(QStringLiteral("mediaBackButton"));
    m_back->setGeometry(left, (IMAppBar::kToolbarHeight - qCeil(arrow)) / 2, qCeil(arrow), qCeil(arrow));
    bar.leading = leading;
    MediaListHistoryController* media = controller();
    // No selection without a conversation, nor in a group.
    if (media && media->body && !media->body->isGroupConversation()) {
        m_selectLabel = makePlainLabel(mediaPageText("select"), uiFont(15, 500), QColor(kMediaLightText),
                                       Qt::AlignCenter);
        m_selectLabel->setContentsMargins(10, 0, 10, 0);
        auto* select = new ThrottleButton(
            [this, selectCode] {
                reportUsage(QString::fromLatin1(selectCode));
                if (MediaListHistoryController* owner = controller()) {
                    owner->isMultiSelect.setValue(!owner->isMultiSelect.value());
                }
            },
            m_selectLabel, nullptr, std::chrono::milliseconds(300));
        select->setObjectName(QStringLiteral("mediaSelectButton"));
        select->setFixedSize(m_selectLabel->sizeHint().width() + 30, 36);
        m_select = select;
        bar.actions = {select};
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IMAppBar(bar, this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    PinnedGroupList::Look look;
    look.headerHeight = videos ? 40 : 26.7;
    look.headerColor = Qt::white;
    look.headerBackground = QColor(255, 255, 255, 26);
    look.boldHeader = false;
    look.background = QColor(kMediaDarkPage);
    look.scrollBar = false;
    m_list = new PinnedGroupList(
        look, [this](const HistoryGroup& group, QWidget* into) { return makeGrid(group, into); }, holder);
    m_stack->addWidget(m_list);
    m_stack->addWidget(mediaNoResult(QColor(kMediaLightText), 250, holder));
    column->addWidget(holder, 1);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("mediaDeleteBar"));
    m_bottom->setAttribute(Qt::WA_StyledBackground);
    m_bottom->setStyleSheet(QStringLiteral("#mediaDeleteBar { background: black; }"));
    m_bottom->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(m_bottom);
    barRow->setContentsMargins(16, 0, 20, 0);
    barRow->addStretch(1);
    m_delete = new ThrottleButton(
        [this, deleteCode] {
            reportUsage(QString::fromLatin1(deleteCode));
            QPointer<ZavezozorMediaListHistoryView> self = this;
            const HistoryAlert alert = [self](const ShowCupertinoDialogTwoActionsHMEvent& request) {
                if (self) {
                    self->_showAlert(request);
                }
            };
            if (auto* pictures = mediaController<PictureListHistoryController>(); pictures && !m_videos) {
                pictures->deleteImages(alert);
            } else if (auto* clips = mediaController<VideoListHistoryController>(); clips && m_videos) {
                clips->deleteVideos(alert);
            }
        },
        new AssetPicture(QStringLiteral("file_delete"), {24, 24}), m_bottom, std::chrono::milliseconds(300));
    m_delete->setObjectName(QStringLiteral("mediaDeleteButton"));
    m_delete->setFixedSize(24, 24);
    barRow->addWidget(m_delete);
    column->addWidget(m_bottom);
    column->addSpacing(10);
    m_bottom->hide();

    if (media) {
        media->searchTimeList.listen(this, [this](const HistoryGroups&) { rebuild(); });
        media->isMultiSelect.listen(this, [this](bool) { rebuild(); });
        media->selectedMap.listen(this, [this](const auto&) { updateBar(); });
    }
    connect(&framework::AppRefresh::instance(), &framework::AppRefresh::refreshRequested, this,
            [this] { rebuild(); });
    rebuild();
}

MediaListHistoryController* ZavezozorMediaListHistoryView::controller() const {
    if (m_videos) {
        return mediaController<VideoListHistoryController>();
    }
    return mediaController<PictureListHistoryController>();
}

bool ZavezozorMediaListHistoryView::showsNoResult() const {
    return m_stack->currentIndex() == 1;
}

QWidget* ZavezozorMediaListHistoryView::makeGrid(const HistoryGroup& group, QWidget* parent) {
    QPointer<ZavezozorMediaListHistoryView> self = this;
    HistoryTileActions actions;
    askSelection(actions, self);
    actions.toggle = [self](qint64 token) {
        if (MediaListHistoryController* owner = self ? self->controller() : nullptr) {
            owner->selectedMap.insert(token, !owner->selectedMap.get(token, false));
        }
    };
    const bool videos = m_videos;
    actions.open = [self, videos](const ChatMessagePtr& message) {
        if (videos) {
            openHistoryVideo(*message);
        } else if (auto* pictures = mediaController<PictureListHistoryController>()) {
            pictures->cellClick(message);
        }
    };
    return historyTileBox(
        group, kColumns, mediaWindowWidth(this),
        [this, &actions](const ChatMessagePtr& message, int side, QWidget* box) -> QWidget* {
            if (m_videos) {
                return new VideoHistoryCell(message, side, actions, box);
            }
            return new PictoryHistoryCell(message, side, actions, box);
        },
        parent);
}

void ZavezozorMediaListHistoryView::rebuild() {
    MediaListHistoryController* media = controller();
    const HistoryGroups groups = media ? media->searchTimeList.value() : HistoryGroups();
    m_builtWidth = mediaWindowWidth(this);
    m_list->setGroups(groups);
    m_stack->setCurrentIndex(groups.isEmpty() ? 1 : 0);
    if (m_selectLabel && media) {
        m_selectLabel->setText(mediaPageText(media->isMultiSelect.value() ? "cancel" : "select"));
    }
    updateBar();
}

void ZavezozorMediaListHistoryView::updateBar() {
    MediaListHistoryController* media = controller();
    // Whether or not the selection mode is on: a selection can be deleted.
    m_bottom->setVisible(media && media->hasSelected());
    for (QWidget* block : m_list->blocks()) {
        for (QWidget* marks : block->findChildren<QWidget*>(QStringLiteral("historyTileMarks"))) {
            marks->update();
        }
    }
}

void ZavezozorMediaListHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (mediaWindowWidth(this) != m_builtWidth) {
        rebuild();
    }
}

void ZavezozorMediaListHistoryView::_showAlert(const ShowCupertinoDialogTwoActionsHMEvent& request) {
    // The confirmation of a deletion: "确定删除吗?" with "cancel" and "add_group_sure"; each button closes
    // it.
    ZavezozorCommonDialog::show(request.onCancel, request.onSure);
}

// ---- The image-and-video page ----

ZavezozorImageVideoHistoryView::ZavezozorImageVideoHistoryView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("imageVideoHistoryPage"));
    fillBackground(this, Qt::white);
    auto* selectHolder = new QWidget;
    auto* selectRow = new QHBoxLayout(selectHolder);
    selectRow->setContentsMargins(0, 0, 0, 0);
    m_select = selectHolder;
    m_select->setObjectName(QStringLiteral("mediaSelectButton"));
    ImAppBarOptions bar;
    bar.list = {selectHolder};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(titleText(), this, bar));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    auto* holder = new QWidget(this);
    m_stack = new QStackedLayout(holder);
    PinnedGroupList::Look look;
    look.headerHeight = 40;
    look.headerBackground = QColor(255, 255, 255, 26);
    look.scrollBar = false;
    m_list = new PinnedGroupList(
        look,
        [this](const HistoryGroup& group, QWidget* into) {
            QPointer<ZavezozorImageVideoHistoryView> self = this;
            HistoryTileActions actions;
            askSelection(actions, self);
            actions.toggle = [self](qint64 token) {
                if (ImageVideoHistoryController* owner = self ? self->controller() : nullptr) {
                    owner->selectedVideo(token);
                }
            };
            actions.open = [self](const ChatMessagePtr& message) {
                if (ImageVideoHistoryController* owner = self ? self->controller() : nullptr) {
                    owner->cellClick(message);
                }
            };
            return historyTileBox(
                group, kColumns, mediaWindowWidth(this),
                [&actions](const ChatMessagePtr& message, int side, QWidget* box) -> QWidget* {
                    return new ImageVideoHistoryCell(message, messageKind(*message) == QLatin1String("video"), side,
                                                     actions, box);
                },
                into);
        },
        holder);
    m_stack->addWidget(m_list);
    m_stack->addWidget(mediaNoResult(QColor(0xFF918F99), 250, holder));
    column->addWidget(holder, 1);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("mediaToolbar"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setStyleSheet(QStringLiteral("#mediaToolbar { background: #F7F7FC; }"));
    m_toolbar->setFixedHeight(100);
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(16, 12, 20, 0);
    tools->setSpacing(16);
    tools->addStretch(1);
    const auto tool = [&](const char* icon, const char* name, std::function<void()> onTap) {
        auto* button =
            new ThrottleButton(std::move(onTap), new AssetPicture(QString::fromLatin1(icon), {36, 36}),
                               m_toolbar, std::chrono::milliseconds(300));
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(36, 36);
        tools->addWidget(button, 0, Qt::AlignTop);
    };
    tool("forward_button", "mediaForwardButton", [this] {
        if (ImageVideoHistoryController* owner = controller()) {
            framework::startTask(owner->forwardSelectedImageVideos(),
                                 QStringLiteral("forwardSelectedImageVideos"));
        }
    });
    tool("save_button", "mediaSaveButton", [this] {
        if (ImageVideoHistoryController* owner = controller()) {
            framework::startTask(owner->downloadSelectedImageVideos(),
                                 QStringLiteral("downloadSelectedImageVideos"));
        }
    });
    column->addWidget(m_toolbar);
    m_toolbar->hide();

    if (ImageVideoHistoryController* media = controller()) {
        media->searchTimeList.listen(this, [this](const HistoryGroups&) { rebuild(); });
        media->isMultiSelect.listen(this, [this](bool) { rebuild(); });
        media->selectedMap.listen(this, [this](const auto&) { updateBar(); });
    }
    connect(&framework::AppRefresh::instance(), &framework::AppRefresh::refreshRequested, this,
            [this] { rebuild(); });
    rebuild();
}

ImageVideoHistoryController* ZavezozorImageVideoHistoryView::controller() const {
    return mediaController<ImageVideoHistoryController>();
}

QString ZavezozorImageVideoHistoryView::titleText() const {
    const ImageVideoHistoryController* media = controller();
    const int type = media ? media->mediaType.value() : 0;
    return framework::translate(m_typeLabels.value(type, m_typeLabels.first()));
}

bool ZavezozorImageVideoHistoryView::showsNoResult() const {
    return m_stack->currentIndex() == 1;
}

void ZavezozorImageVideoHistoryView::rebuild() {
    ImageVideoHistoryController* media = controller();
    const HistoryGroups groups = media ? media->searchTimeList.value() : HistoryGroups();
    m_builtWidth = mediaWindowWidth(this);
    m_list->setGroups(groups);
    m_stack->setCurrentIndex(groups.isEmpty() ? 1 : 0);
    // The select button's text follows the mode: a new button for each.
    QLayout* selectRow = m_select->layout();
    while (QLayoutItem* item = selectRow->takeAt(0)) {
        // The old button may be the one whose tap is running now.
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const bool selecting = media && media->isMultiSelect.value();
    auto* button = new newer::ActionButton(
        selecting ? QStringLiteral("cancel") : QStringLiteral("select"),
        [this] {
            reportUsage(QStringLiteral("abh***002"));
            if (ImageVideoHistoryController* owner = controller()) {
                owner->isMultiSelect.setValue(!owner->isMultiSelect.value());
            }
        },
        m_select);
    button->setObjectName(QStringLiteral("mediaSelectAction"));
    selectRow->addWidget(button);
    m_select->setFixedSize(button->sizeHint());
    updateBar();
}

void ZavezozorImageVideoHistoryView::updateBar() {
    ImageVideoHistoryController* media = controller();
    m_toolbar->setVisible(media && media->isMultiSelect.value() && media->hasSelected());
    for (QWidget* block : m_list->blocks()) {
        for (QWidget* marks : block->findChildren<QWidget*>(QStringLiteral("historyTileMarks"))) {
            marks->update();
        }
    }
}

void ZavezozorImageVideoHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (mediaWindowWidth(this) != m_builtWidth) {
        rebuild();
    }
}

} // namespace app
