#include "app/chat_screen/pc_at_list_widget.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/member_list_select.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {


// One member: avatar, remark or nickname, and "/ nickname" after a remark. Hovering writes the
// controller's hovered index; leaving clears it only while it still names this row, so the order of the
// leave and enter events of two neighbours does not matter.
class AtRow final : public ThrottleButton {
public:
    AtRow(MemberListSelectController& members, int index, const FriendList& member, QWidget* parent)
        : ThrottleButton({}, content(member), parent,
                         std::chrono::milliseconds(PcAtListWidget::kClickThrottleMs))
        , m_members(&members)
        , m_index(index) {
        setObjectName(QStringLiteral("atListRow"));
        setFixedHeight(static_cast<int>(std::lround(PcAtListWidget::kRowPitch)));
        m_name = findChild<QLabel*>(QStringLiteral("atListName"));
        m_nick = findChild<QLabel*>(QStringLiteral("atListNick"));
        const FriendList picked = member;
        QPointer<MemberListSelectController> owner(m_members);
        setOnTap([owner, picked] {
            if (owner) {
                owner->pcSelectedFinish(picked);
            }
        });
        showHover(m_members->hoverIndex.value() == m_index);
    }

    // The row's avatar and names; the button fills itself with them.
    static QWidget* content(const FriendList& member) {
        auto* shown = new QWidget;
        auto* row = new QHBoxLayout(shown);
        row->setContentsMargins(16, 0, 16, 1);
        row->setSpacing(10);
        const int side = static_cast<int>(std::lround(PcAtListWidget::kAvatar));
        ImageLoadOptions avatar;
        avatar.width = side;
        avatar.height = side;
        avatar.radius = side;
        auto* picture = new ImageLoad(member.avatar.value_or(QString()), avatar, shown);
        picture->setFixedSize(side, side);
        row->addWidget(picture);
        const bool remarked = member.friendRemark && !member.friendRemark->trimmed().isEmpty();
        auto* name = new QLabel(remarked ? *member.friendRemark : member.nickName.value_or(QString()), shown);
        name->setObjectName(QStringLiteral("atListName"));
        name->setTextFormat(Qt::PlainText);
        QFont font = name->font();
        font.setPixelSize(16);
        name->setFont(font);
        row->addWidget(name);
        if (remarked) {
            auto* nick = new QLabel(QStringLiteral("/ ") + member.nickName.value_or(QString()), shown);
            nick->setObjectName(QStringLiteral("atListNick"));
            nick->setTextFormat(Qt::PlainText);
            nick->setFont(font);
            row->addWidget(nick);
        }
        row->addStretch(1);
        return shown;
    }

    void showHover(bool hovered) {
        m_hovered = hovered;
        m_name->setStyleSheet(hovered ? QStringLiteral("color: white;") : QStringLiteral("color: #222222;"));
        if (m_nick) {
            m_nick->setStyleSheet(hovered ? QStringLiteral("color: white;") : QStringLiteral("color: #999999;"));
        }
        update();
    }
    [[nodiscard]] int index() const { return m_index; }

protected:
    void enterEvent(QEnterEvent* event) override {
        ThrottleButton::enterEvent(event);
        if (m_members) {
            m_members->hoverIndex.setValue(m_index);
        }
    }
    void leaveEvent(QEvent* event) override {
        ThrottleButton::leaveEvent(event);
        if (m_members && m_members->hoverIndex.value() == m_index) {
            m_members->hoverIndex.setValue(-1);
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int body = static_cast<int>(std::lround(PcAtListWidget::kRowHeight));
        if (m_hovered) {
            painter.fillRect(QRect(0, 0, width(), body), QColor(kMessagingViolet));
        }
        painter.fillRect(QRect(0, body, width(), height() - body), QColor(0xFFF0F0F0));
    }

private:
    QPointer<MemberListSelectController> m_members;
    int m_index;
    QLabel* m_name = nullptr;
    QLabel* m_nick = nullptr;
    bool m_hovered = false;
};

} // namespace

PcAtListWidget::PcAtListWidget(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("pcAtList"));
    setFocusPolicy(Qt::StrongFocus);
    fillBackground(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("atListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_rows = new QWidget(m_scroll);
    m_rows->setFocusPolicy(Qt::NoFocus);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(m_rows);
    layout->addWidget(m_scroll);
    hide();
}

int PcAtListWidget::heightFor(int members) {
    return static_cast<int>(std::lround(kRowPitch * std::min(members, kVisibleRows)));
}

MemberListSelectController* PcAtListWidget::members() const {
    return framework::Registry::instance().tryFind<MemberListSelectController>();
}

void PcAtListWidget::bind() {
    for (const QMetaObject::Connection& connection : m_watches) {
        disconnect(connection);
    }
    m_watches.clear();
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
    if (chat) {
        m_watches << chat->isAtListVisible.listen(this, [this](bool) { refresh(); });
    }
    refresh();
}

void PcAtListWidget::refresh() {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
    const bool shown = chat && chat->isAtListVisible.value() && chat->messageBody && chat->messageBody->isGroup;
    MemberListSelectController* picker = shown ? members() : nullptr;
    // The picker is made anew for each group; its lists are watched while the list shows.
    if (picker != m_watched) {
        if (m_watched) {
            disconnect(m_watched, nullptr, this, nullptr);
        }
        m_watched = picker;
        if (picker) {
            picker->memberList.listen(this, [this](const auto&) { rebuildRows(); });
            picker->hoverIndex.listen(this, [this](int hovered) {
                for (AtRow* row : m_rows->findChildren<AtRow*>()) {
                    row->showHover(row->index() == hovered);
                }
            });
        }
    }
    if (!picker) {
        m_focusPending = false;
        hide();
        return;
    }
    rebuildRows();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void PcAtListWidget::rebuildRows() {
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    MemberListSelectController* picker = m_watched;
    const QList<FriendList> list = picker ? picker->memberList.value() : QList<FriendList>();
    int shown = 0;
    for (int i = 0; i < list.size(); ++i) {
        // The newer page's picker keeps its all-members entry (no user id) in the same list.
        if (!list.at(i).userId) {
            continue;
        }
        m_rowsLayout->addWidget(new AtRow(*picker, i, list.at(i), m_rows));
        ++shown;
    }
    m_rowsLayout->addStretch(1);
    setFixedHeight(heightFor(shown));
    placeIn(m_area);
}

void PcAtListWidget::placeIn(const QSize& area) {
    m_area = area;
    if (area.isValid()) {
        setGeometry(0, area.height() - kBottomGap - height(), area.width(), height());
    }
}

void PcAtListWidget::keyArrived() {
    if (m_focusPending || !isVisible()) {
        return;
    }
    m_focusPending = true;
    QPointer<PcAtListWidget> self(this);
    uiTimers().start(
        kRefocusMs,
        [self] {
            if (self) {
                self->m_focusPending = false;
                if (self->isVisible()) {
                    self->setFocus(Qt::OtherFocusReason);
                }
            }
        },
        this);
}

void PcAtListWidget::keyPressEvent(QKeyEvent* event) {
    event->accept();
    keyArrived();
}

void PcAtListWidget::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    keyArrived();
}

} // namespace app
