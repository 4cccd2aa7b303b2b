#include "app/ui_kit/line_dialog.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/settings_rows.h"
#include "framework/translations.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

PubnubLineHooks& hooks()
{
    static PubnubLineHooks installed;
    return installed;
}

} // namespace

void setPubnubLineHooks(PubnubLineHooks lineHooks) { hooks() = std::move(lineHooks); }
const PubnubLineHooks& pubnubLineHooks() { return hooks(); }

QString currentPubnubLineLabel()
{
    PreferencesStore& prefs = PreferencesStore::instance();
    const QString key = QString::fromLatin1(prefs::kPubnubOriginLabel);
    if (!prefs.contains(key)) {
        return framework::translate(QStringLiteral("default"));
    }
    return prefs.getString(key);
}

PubnubNetLinePanel::PubnubNetLinePanel(const QList<NetLine>& lines, const QString& current,
                                       std::function<void(const NetLine&)> onChosen, QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(321);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const NetLine& line : lines) {
        const bool chosen = line.name == current;
        auto* row = new CommonSingleChooseItem(
            chosen, line.name, [onChosen, line] { onChosen(line); },
            chosen ? QColor(0xFFF8F8F8) : QColor(Qt::white), 60, this);
        column->addWidget(row);
        m_rows << row;
    }
    setFixedHeight(qMax(0, static_cast<int>(lines.size()) * 60));
}

void PubnubNetLinePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, Qt::white);
}

void showPubnubNetLineDialog()
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return;
    }
    const QList<NetLine> lines = hooks().lines ? hooks().lines() : QList<NetLine>();
    auto id = std::make_shared<OverlayHost::Id>(0);
    auto* panel = new PubnubNetLinePanel(lines, currentPubnubLineLabel(), [id](const NetLine& line) {
        if (OverlayHost* current = OverlayHost::current()) {
            current->dismissId(*id);
        }
        if (hooks().showChosenLine) {
            hooks().showChosenLine(line);
        }
        if (hooks().changePubnubServerLine) {
            hooks().changePubnubServerLine(line.customOrigin, line.name);
        }
    });
    OverlayOptions options;
    options.clickMaskDismiss = true;
    *id = host->showOverlay(panel, options);
}

} // namespace app
