#include "app/ui_kit/language_choosers.h"

#include "app/core/translation_service.h"
#include "app/service/language_preferences.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr qreal kChooserHeaderHeight = 53.33;

// The chooser's header: the title centred on its fill, the top corners rounded by radius.
class ChooserHeader final : public QWidget {
public:
    ChooserHeader(QColor fill, QColor textColour, qreal radius)
        : m_fill(fill)
        , m_radius(radius)
    {
        setObjectName(QStringLiteral("languageChooserHeader"));
        setFixedHeight(qRound(kChooserHeaderHeight));
        auto* row = new QVBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        auto* title = makePlainLabel(text("setting_local"), uiFont(17, 700), textColour, Qt::AlignCenter, this);
        title->setObjectName(QStringLiteral("languageChooserTitle"));
        row->addWidget(title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const QRectF area(rect());
        shape.addRoundedRect(area, m_radius, m_radius);
        // Only the top corners are rounded.
        shape.addRect(area.adjusted(0, area.height() / 2, 0, 0));
        painter.fillPath(shape.simplified(), m_fill);
    }

private:
    QColor m_fill;
    qreal m_radius;
};

QWidget* chooser(QWidget* header, qreal rowHeight, bool backFromDialog)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("languageChooser"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(24, 8, 24, 8);
    rows->setSpacing(0);
    for (int option = 0; option <= 3; ++option) {
        const LanguageOption entry = languageOption(option);
        auto* row = new ZavezozorCommonSingleChooseItem(
            [entry, backFromDialog] {
                // The dialog closes first, then the language switches.
                if (OverlayHost* host = OverlayHost::current()) {
                    if (backFromDialog) {
                        host->backFromDialog();
                    } else {
                        host->dismiss();
                    }
                }
                saveLanguageSwitch(entry.language, entry.country);
            },
            currentText(option), isCheck(option), rowHeight, std::nullopt, std::nullopt, panel);
        row->setObjectName(QStringLiteral("languageRow"));
        rows->addWidget(row);
    }
    column->addLayout(rows);
    column->addStretch(1);
    return panel;
}

} // namespace

QWidget* languageWidget()
{
    return chooser(new ChooserHeader(QColor(0xFFEDEDF0), QColor(0xFF312B3E), 16), 44, false);
}

QWidget* pcLanguageWidget()
{
    return chooser(new ChooserHeader(QColor(Qt::transparent), QColor(0xFF312B3E), 24), 64, true);
}

} // namespace app
