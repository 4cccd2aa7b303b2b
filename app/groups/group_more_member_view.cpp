#include "app/groups/group_more_member_view.h"

#include "app/core/translation_service.h"
#include "app/groups/group_more_member_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace app {

namespace {

constexpr int kMoreMemberPadding = 16;
constexpr int kMoreMemberResultHeight = 60;

// The grid shows the remark as it is, blanks included; the result rows fall back on the nickname for a
// blank remark.
QString moreMemberGridName(const Members& member) {
    if (member.friendRemark && !member.friendRemark->isEmpty()) {
        return *member.friendRemark;
    }
    return member.nickName.value_or(QString());
}

QString moreMemberResultName(const Members& member) {
    if (member.friendRemark && !member.friendRemark->trimmed().isEmpty()) {
        return *member.friendRemark;
    }
    return member.nickName.value_or(QString());
}

} // namespace

int GroupMoreMemberGrid::columnsFor(int width) {
    if (width <= 0) {
        return 1;
    }
    return std::max(1, int(std::ceil(double(width) / kMaxCellWidth)));
}

ZavezozorGroupMoreMemberView::ZavezozorGroupMoreMemberView(GroupMoreMemberController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("groupMoreMemberView"));
    fillBackground(this, Qt::white);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(text("view_more_members"), this));

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kMoreMemberPadding, 8, kMoreMemberPadding, 8);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("moreMemberSearchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#moreMemberSearchBox{background:#F3F3F6;border-radius:18px;}"));
    box->setFixedHeight(36);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 12, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new CommonSearch(box));
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("moreMemberSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(text("search"));
    m_search->setFont(uiFont(14));
    m_search->setStyleSheet(QStringLiteral("background:transparent;"));
    boxRow->addWidget(m_search, 1);
    searchRow->addWidget(box);
    page->addLayout(searchRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("moreMemberScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    fillBackground(holder, Qt::white);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    m_content = new QWidget(holder);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    holderColumn->addWidget(m_content);
    m_indicator = new RefreshLoadControl(holder);
    holderColumn->addWidget(m_indicator);
    holderColumn->addStretch(1);
    m_scroll->setWidget(holder);
    m_scroll->viewport()->installEventFilter(this);
    page->addWidget(m_scroll, 1);

    GroupMoreMemberController* owner = &controller;
    // Input methods report only committed text through textChanged; the span controller tells the search.
    connect(m_search, &QLineEdit::textChanged, this,
            [owner](const QString& typed) { (void)owner->searchController.buildTextSpan(typed); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { maybeLoadMore(); });
    connect(&controller.refresher(), &RefreshLoadControl::stateChanged, this, [this] { mirrorRefresher(); });
    controller.pagingData.items.listen(this, [this](const QList<Members>&) { rebuild(); });
    controller.searchKey.listen(this, [this](const QString&) { rebuild(); });
    mirrorRefresher();
    rebuild();
}

void ZavezozorGroupMoreMemberView::mirrorRefresher() {
    if (!m_controller) {
        return;
    }
    const RefreshLoadControl& source = m_controller->refresher();
    if (source.refreshState() == RefreshLoadControl::Refresh::refreshing) {
        m_indicator->beginRefresh();
    } else if (source.refreshState() == RefreshLoadControl::Refresh::completed &&
               m_indicator->refreshState() != RefreshLoadControl::Refresh::completed) {
        m_indicator->refreshCompleted();
    }
    switch (source.loadState()) {
    case RefreshLoadControl::Load::loading:
        m_indicator->beginLoad();
        break;
    case RefreshLoadControl::Load::completed:
        m_indicator->loadComplete();
        break;
    case RefreshLoadControl::Load::noMore:
        m_indicator->loadNoData();
        break;
    case RefreshLoadControl::Load::idle:
        break;
    }
}

void ZavezozorGroupMoreMemberView::maybeLoadMore() {
    if (!m_controller || !m_controller->pagingData.hasMore.value() || m_controller->refresher().isSpinning()) {
        return;
    }
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        framework::startTask(m_controller->loadMoreData(), QStringLiteral("group more members: more"));
    }
}

bool ZavezozorGroupMoreMemberView::eventFilter(QObject* watched, QEvent* event) {
    // The grid's columns follow the width the list really has.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_controller &&
        m_controller->searchKey.value().isEmpty() &&
        GroupMoreMemberGrid::columnsFor(m_scroll->viewport()->width() - 2 * kMoreMemberPadding) != m_columns) {
        QPointer<ZavezozorGroupMoreMemberView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->rebuild();
            }
        });
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && m_controller) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        const bool spinning = m_controller->refresher().isSpinning();
        // Pulling on at the top reloads; pushing on at the end (or on a list shorter than the page) loads on.
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum() && !spinning) {
            framework::startTask(m_controller->refreshData(), QStringLiteral("group more members: refresh"));
        } else if (wheel->angleDelta().y() < 0 && bar->value() == bar->maximum() && !spinning &&
                   m_controller->pagingData.hasMore.value()) {
            framework::startTask(m_controller->loadMoreData(), QStringLiteral("group more members: more"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZavezozorGroupMoreMemberView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_controller && m_controller->searchKey.value().isEmpty() &&
        GroupMoreMemberGrid::columnsFor(m_scroll->viewport()->width() - 2 * kMoreMemberPadding) != m_columns) {
        rebuild();
    }
}

void ZavezozorGroupMoreMemberView::rebuild() {
    clearLayout(m_column);
    m_cells.clear();
    m_rows.clear();
    if (!m_controller) {
        return;
    }
    if (m_controller->searchKey.value().isEmpty()) {
        buildGrid();
    } else {
        buildResults();
    }
}

QWidget* ZavezozorGroupMoreMemberView::cell(QWidget* content, int index, const QString& name, const QString& avatar,
                                            bool asset, int width) {
    auto* face = new QWidget;
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    const int side = std::min(GroupMoreMemberGrid::kMaxCellWidth, width) - 8;
    if (asset) {
        auto* picture = new QLabel(face);
        picture->setFixedSize(side, side);
        picture->setPixmap(uiAssetPixmap(avatar, QSize(side, side)));
        column->addWidget(picture, 0, Qt::AlignHCenter);
    } else {
        ImageLoadOptions round;
        round.width = side;
        round.height = side;
        round.radius = side * 2;
        column->addWidget(new ImageLoad(avatar, round, face), 0, Qt::AlignHCenter);
    }
    auto* label = new QLabel(face);
    label->setObjectName(QStringLiteral("moreMemberName"));
    label->setFont(uiFont(11));
    label->setStyleSheet(QStringLiteral("color:#8E8E93;"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, width - 2));
    label->setToolTip(name);
    column->addWidget(label);
    column->addStretch(1);
    QPointer<GroupMoreMemberController> owner(m_controller);
    QPointer<QWidget> page(this);
    auto* button = new ThrottleButton(
        [owner, page, index] {
            if (!owner) {
                return;
            }
            reportUsage(QStringLiteral("abp***002"));
            owner->membersOperation(index, [](const QString& limitText) {
                CommonDialogOptions options;
                options.isShowCancelBtn = false;
                ZavezozorCommonDialog::show(limitText, std::move(options));
            });
        },
        face, content);
    button->setFixedSize(width, int(std::lround(width / GroupMoreMemberGrid::kAspect)));
    return button;
}

void ZavezozorGroupMoreMemberView::buildGrid() {
    const QList<Members> members = m_controller->pagingData.items.value();
    const int n = int(members.size());
    const int available = std::max(1, m_scroll->viewport()->width() - 2 * kMoreMemberPadding);
    m_columns = GroupMoreMemberGrid::columnsFor(available);
    const int width = available / m_columns;
    auto* gridHolder = new QWidget(m_content);
    auto* grid = new QGridLayout(gridHolder);
    grid->setContentsMargins(kMoreMemberPadding, 8, kMoreMemberPadding, 8);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (m_controller->managesMembers()) {
        m_cells << cell(gridHolder, n, QString(), QStringLiteral("zavezozor_image_+"), true, width);
        m_cells.last()->setObjectName(QStringLiteral("moreMemberAdd"));
        m_cells << cell(gridHolder, n + 1, QString(), QStringLiteral("zavezozor_image_-"), true, width);
        m_cells.last()->setObjectName(QStringLiteral("moreMemberRemove"));
    }
    for (int index = 0; index < n; ++index) {
        const Members& member = members.at(index);
        m_cells << cell(gridHolder, index, moreMemberGridName(member), member.avatar.value_or(QString()), false,
                        width);
        m_cells.last()->setObjectName(QStringLiteral("moreMemberCell"));
    }
    for (int position = 0; position < m_cells.size(); ++position) {
        grid->addWidget(m_cells.at(position), position / m_columns, position % m_columns);
    }
    m_column->addWidget(gridHolder);
}

void ZavezozorGroupMoreMemberView::buildResults() {
    const QList<Members> members = m_controller->pagingData.items.value();
    const QString key = m_controller->searchKey.value();
    const TextStyle plain{uiFont(15), QColor(0xFF1C1C1E)};
    const TextStyle light{uiFont(15), QColor(0xFF6715FF)};
    for (const Members& member : members) {
        auto* face = new QWidget;
        auto* column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(kMoreMemberPadding, 0, kMoreMemberPadding, 0);
        row->setSpacing(12);
        ImageLoadOptions corners;
        corners.width = 38;
        corners.height = 38;
        corners.radius = 5;
        row->addWidget(new ImageLoad(member.avatar.value_or(QString()), corners, face));
        auto* name = new LightText(moreMemberResultName(member), key, plain, light, 1, TextOverflow::ellipsis, face);
        name->setObjectName(QStringLiteral("moreMemberResultName"));
        row->addWidget(name, 1);
        column->addLayout(row, 1);
        auto* divider = new QWidget(face);
        divider->setFixedHeight(1);
        auto* dividerRow = new QHBoxLayout;
        dividerRow->setContentsMargins(100, 0, 0, 0);
        dividerRow->addWidget(divider);
        fillBackground(divider, QColor(0xFFF0F0F5));
        column->addLayout(dividerRow);
        QPointer<GroupMoreMemberController> owner(m_controller);
        const Members tapped = member;
        auto* button = new ThrottleButton(
            [owner, tapped] {
                if (owner) {
                    reportUsage(QStringLiteral("abp***001"));
                    owner->memberClick(tapped);
                }
            },
            face, m_content);
        button->setObjectName(QStringLiteral("moreMemberResult"));
        button->setFixedHeight(kMoreMemberResultHeight);
        m_rows << button;
        m_column->addWidget(button);
    }
}

namespace {

const bool kGroupMoreMemberPageRegistered = PageSources::registerPage(
    QStringLiteral("/group-more-member"),
    {[]() -> QWidget* {
         auto* controller = framework::Registry::instance().tryFind<GroupMoreMemberController>();
         return controller ? static_cast<QWidget*>(new ZavezozorGroupMoreMemberView(*controller)) : new QWidget;
     },
     std::make_shared<GroupMoreMemberBinding>()});

} // namespace

} // namespace app
