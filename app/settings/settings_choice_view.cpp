/*
 * Builds a scrolling single-choice list in two looks, a grey desktop pane with a rounded white box
 * or a plain white page with an app bar. The constructor lays out the frame once and leaves the
 * list empty; showRows then replaces its whole content on each call. No selection is stored here:
 * the tick and the tap action come with each row, so the caller passes a new list to change them.
 */
#include "app/settings/settings_choice_view.h"

#include "app/settings/pc_settings_view.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/settings_rows.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr QRgb kChoicePaneGrey = 0xFFF5F5F7;
constexpr QRgb kChoiceSeparator = 0xFFECECF2;
} // namespace

SettingsChoiceView::SettingsChoiceView(const QString& title, const QString& icon, SettingsChoiceLayout layout,
                                       int gapAboveList, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_layout(layout)
{
    const bool pane = layout == SettingsChoiceLayout::desktopPane;
    fillBackground(this, pane ? QColor(kChoicePaneGrey) : QColor(Qt::white));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (pane) {
        column->addWidget(settingsPaneTitleBar(title));
    } else {
        column->addWidget(imAppBar(title, this));
        column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    }
    column->addSpacing(gapAboveList);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("choiceListBody"));
    fillBackground(body, pane ? QColor(kChoicePaneGrey) : QColor(Qt::white));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(pane ? 20 : 16, pane ? 13 : 0, pane ? 20 : 16, 16);
    bodyColumn->setSpacing(0);
    QWidget* holder = body;
    if (pane) {
        // The rounded white list of the desktop panes.
        m_box = new QWidget(body);
        m_box->setObjectName(QStringLiteral("choiceListBox"));
        m_box->setAttribute(Qt::WA_StyledBackground);
        m_box->setStyleSheet(QStringLiteral("#choiceListBox { background: white; border-radius: 10px; }"));
        // Hidden until showRows has something to list.
        m_box->hide();
        holder = m_box;
        bodyColumn->addWidget(holder);
    }
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(pane ? 8 : 0, pane ? 8 : 0, pane ? 8 : 0, pane ? 8 : 0);
    m_list->setSpacing(0);
    // The list is either the box's own layout or nested in the body's. This decides what
    // parentWidget() returns in showRows, and so which widget owns the rows.
    if (pane) {
        holder->setLayout(m_list);
    } else {
        bodyColumn->addLayout(m_list);
    }
    // Takes up the spare height, so a short list stays at the top.
    bodyColumn->addStretch(1);
    // Set once the body has its layout, as QScrollArea expects; the scroll area then owns the
    // body.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

QList<CommonSingleChooseItem*> SettingsChoiceView::rows() const
{
    QList<CommonSingleChooseItem*> found;
    for (int i = 0; i < m_list->count(); ++i) {
        // The cast skips separators: three rows in a pane make five layout items, of which three
        // are returned.
        if (auto* row = qobject_cast<CommonSingleChooseItem*>(m_list->itemAt(i)->widget())) {
            found.append(row);
        }
    }
    return found;
}

void SettingsChoiceView::showRows(const QList<SettingsChoiceRow>& rows)
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deletion is deferred because this may run from a tap on one of these very rows;
            // hiding keeps the old row from showing until then. The layout item does not own its
            // widget, so it is deleted separately.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const bool pane = m_layout == SettingsChoiceLayout::desktopPane;
    if (m_box) {
        // No empty white box while nothing is listed.
        m_box->setVisible(!rows.isEmpty());
    }
    QWidget* parent = m_list->parentWidget();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A separator goes before every row but the first, so three rows get two and a single row
        // none.
        if (pane && i > 0) {
            auto* separator = new QWidget(parent);
            separator->setObjectName(QStringLiteral("choiceSeparator"));
            separator->setFixedHeight(1);
            fillBackground(separator, QColor(kChoiceSeparator));
            m_list->addWidget(separator);
        }
        CommonSingleChooseItemOptions options;
        options.icon = m_icon;
        // Only the pane sets a row colour, matching its white box; otherwise the option keeps its
        // default.
        if (pane) {
            options.decorationColor = QColor(Qt::white);
        }
        const SettingsChoiceRow& row = rows.at(i);
        auto* item = new CommonSingleChooseItem(row.checked, row.title, row.onTap, options, parent);
        item->setObjectName(QStringLiteral("choiceRow"));
        m_list->addWidget(item);
    }
}

} // namespace app
