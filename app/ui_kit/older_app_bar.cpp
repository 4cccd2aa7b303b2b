/*
 * Builds and lays out the older pages' title bar. The constructor creates the arrow and title and
 * adopts the caller's controls, then place() positions them by hand, as it does again on each
 * resize. No layout object is involved, so a new child has to be positioned in place() too.
 */
#include "app/ui_kit/older_app_bar.h"

#include "app/core/app_theme.h"
#include "app/service/user_data.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {

// Looked up for the stored theme preference at the time of the call. The constructor bakes the
// result into the arrow and the title.
QColor dividerColor() {
    return themeForPreference(UserData::instance().theme()).dividerColor;
}

} // namespace

ImAppBar::ImAppBar(const QString& title, ImAppBarOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QColor tint = dividerColor();
    // Scales the colour's own alpha instead of replacing it, so an already translucent divider
    // colour becomes fainter still.
    tint.setAlphaF(tint.alphaF() * 0.5f);
    auto* icon = new BackArrowIcon(QSizeF(32, 25), tint);
    icon->setFixedSize(32, 25);
    // A plain icon button: every click acts, as the older pages had it.
    m_back = new ThrottleButton(
        [this] {
            if (m_options.onBack) {
                m_options.onBack();
            } else {
                navigateBack();
            }
        },
        icon, this, std::chrono::milliseconds(0), HitBehavior::Opaque);
    // It shows an arrow only: named on the accessibility bus by what it does.
    m_back->setAccessibleName(framework::translate(QStringLiteral("back_arrow")));
    m_title = makePlainLabel(title, uiFont(19, 700), dividerColor(), Qt::AlignCenter, this);
    // From here on the bar is the parent of the controls and destroys them with itself. The list
    // must not hold null pointers.
    for (QWidget* action : m_options.list) {
        action->setParent(this);
    }
    place();
}

bool ImAppBar::darkStatusBar() const {
    if (!m_options.color) {
        return true;
    }
    // Full transparency is tested by alpha alone, so it counts whatever the red, green and blue
    // values are.
    const QRgb rgba = m_options.color->rgba();
    return rgba == 0xFFFFFFFF || m_options.color->alpha() == 0 || rgba == 0xFFF5F5F5;
}

void ImAppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), barColor());
}

void ImAppBar::resizeEvent(QResizeEvent*) {
    place();
}

void ImAppBar::place() {
    const int h = height();
    m_back->setGeometry(12, (h - 25) / 2, 32, 25);
    const int actionsWidth = placeBarActions(m_options.list, width(), h);
    // Centred in the bar, clear of the arrow and the controls on both sides.
    const int side = std::max(12 + 32, actionsWidth);
    // The wider side is reserved on both sides to keep the title centred. With a 400-wide bar and
    // 60 of controls, 280 remains, and a 300-wide title is cut to 280 at x = 60. A bar too narrow
    // for both sides gives the title no width.
    const int room = std::max(0, width() - 2 * side);
    const QSize hint = m_title->sizeHint();
    const int w = std::min(hint.width(), room);
    m_title->setGeometry((width() - w) / 2, (h - hint.height()) / 2, w, hint.height());
}

ImAppBar* imAppBar(const QString& title, QWidget* context, ImAppBarOptions options) {
    return new ImAppBar(title, std::move(options), context);
}

} // namespace app
