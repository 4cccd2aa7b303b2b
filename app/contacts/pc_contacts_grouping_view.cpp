/*
 * Stacks titled sections in one content widget whose column ends in a stretch, so short lists stay
 * packed at the top. Sections are appended and not removed here, which keeps the key list in the
 * order of the titles. The fits-content flag changes the scroll bar, the size policy and the size
 * hints together, because an outer list needs all of them to give the view its full height.
 */
#include "app/contacts/pc_contacts_grouping_view.h"

#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

PCContactsGroupingBase::PCContactsGroupingBase(std::optional<QColor> background, QWidget* parent)
    : QScrollArea(parent)
    , m_background(background) {
    setObjectName(QStringLiteral("pcContactsGroupingView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(this);
    fillBackground(m_content, background.value_or(QColor::fromRgba(kDefaultBackground)));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    setWidget(m_content);
    fillBackground(viewport(), background.value_or(QColor::fromRgba(kDefaultBackground)));
}

void PCContactsGroupingBase::addSection(const QString& key, const QList<QWidget*>& rows) {
    // With two sections of one row each, the column counts 5 items: the new title goes in at 4,
    // its first row at 5, and the stretch stays last.
    const int at = m_column->count() - 1; // before the closing stretch
    auto* title = makePlainLabel(key, uiFont(13, 700), QColor(0x1A, 0x1A, 0x1A), Qt::AlignLeft | Qt::AlignVCenter,
                                 m_content);
    title->setObjectName(QStringLiteral("groupingKey"));
    title->setContentsMargins(20, 8, 0, 4);
    title->setAutoFillBackground(true);
    fillBackground(title, m_background.value_or(Qt::white));
    m_column->insertWidget(at, title);
    int next = at + 1;
    for (QWidget* row : rows) {
        row->setParent(m_content);
        m_column->insertWidget(next++, row);
    }
    m_keys << key;
    updateGeometry();
}

void PCContactsGroupingBase::setFitsContent(bool fits) {
    m_fits = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

QSize PCContactsGroupingBase::sizeHint() const {
    if (m_fits) {
        // QScrollArea limits its own hint to a multiple of the font height, which would cut a long
        // list short; the content's hint has no such limit.
        return {QScrollArea::sizeHint().width(), m_content->sizeHint().height()};
    }
    return QScrollArea::sizeHint();
}

QSize PCContactsGroupingBase::minimumSizeHint() const {
    // The full height is also the minimum, so an outer layout cannot squeeze the view and hide
    // rows while its scroll bar is off.
    return m_fits ? sizeHint() : QScrollArea::minimumSizeHint();
}

} // namespace app
