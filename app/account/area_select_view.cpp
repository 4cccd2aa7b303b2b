#include "app/account/area_select_view.h"
#include "app/core/translation_service.h"

#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kTextColor = 0xFF312B3E;
// How long the list must stay still before a new scroll takes the focus away again.
constexpr int kScrollRestMs = 200;

QPixmap flagPixmap(const QString& path)
{
    static QHash<QString, QPixmap> cache;
    if (path.isEmpty()) {
        return {};
    }
    auto found = cache.find(path);
    if (found == cache.end()) {
        QPixmap picture(path);
        if (!picture.isNull()) {
            picture = picture.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        found = cache.insert(path, picture);
    }
    return *found;
}

// The rounded search box: 0xFFF7F4FD, radius 8.
class SearchBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 8, 8);
        painter.fillPath(path, QColor::fromRgba(0xFFF7F4FD));
    }
};

} // namespace

AreaRow::AreaRow(CountryCode entry, bool current, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_current(current)
{
    setObjectName(QStringLiteral("areaRow"));
    setFixedHeight(51);
}

QString AreaRow::label() const { return AreaController::rowLabel(m_entry); }

QSize AreaRow::sizeHint() const { return {300, 51}; }

void AreaRow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgba(m_current ? 0xFFF1EDFD : 0xFFF7F7F7));
    const QRectF flag(36, (height() - 24) / 2.0, 32, 24);
    QPainterPath clip;
    clip.addRoundedRect(flag, 2.67, 2.67);
    const QPixmap picture = flagPixmap(m_entry.flagPath);
    if (picture.isNull()) {
        painter.fillPath(clip, QColor::fromRgba(0xFFE5E2EB));
    } else {
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(flag, picture, QRectF(picture.rect()));
        painter.restore();
    }
    painter.setPen(QColor::fromRgba(kTextColor));
    painter.setFont(uiFont(16, 700));
    const QRect textRect(36 + 32 + 10, 0, width() - 36 * 2 - 32 - 10, height());
    const QFontMetrics metrics(painter.font());
    const int dialWidth = metrics.horizontalAdvance(m_entry.dialCode);
    painter.drawText(textRect.adjusted(0, 0, -dialWidth - 10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label(), Qt::ElideRight, textRect.width() - dialWidth - 10));
    painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, m_entry.dialCode);
}

AreaSelectView::AreaSelectView(AreaController& controller, std::function<void(const CountryCode&)> onChoose,
                               QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("areaSelectView"));
    fillBackground(this, QColor::fromRgba(0xFFF7F7F7));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = makePlainLabel(text("area_select"), uiFont(21, 500), QColor::fromRgba(kTextColor), Qt::AlignCenter,
                                 this);
    title->setObjectName(QStringLiteral("areaTitle"));
    title->setFixedHeight(60);
    column->addWidget(title);
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* box = new SearchBox(this);
    box->setFixedHeight(43);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 12, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new AssetPicture(QStringLiteral("br_pc_msg_search"), QSizeF(20.67, 20.67),
                                       std::nullopt, box));
    IMTextFieldOptions fieldOptions;
    fieldOptions.style = uiFont(16);
    auto* field = new IMTextField(fieldOptions, box);
    field->setObjectName(QStringLiteral("areaSearch"));
    field->setFrame(false);
    field->setPlaceholderText(text("search"));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #312B3E; }"));
    bindTextInput(field, controller.searchInput);
    m_search = field;
    boxRow->addWidget(field, 1);
    QPointer<AreaController> target(&controller);
    auto* clear = new newer::CommonDeleteWidget([target] {
        if (target) {
            target->searchInput.setValue(QString());
        }
    }, box);
    clear->setObjectName(QStringLiteral("areaSearchClear"));
    clear->setVisible(controller.searchNonEmpty.value());
    controller.searchNonEmpty.listen(clear, [clear](const bool& shown) { clear->setVisible(shown); });
    m_clear = clear;
    boxRow->addWidget(clear);
    auto* boxMargin = new QHBoxLayout;
    boxMargin->setContentsMargins(24, 0, 24, 0);
    boxMargin->addWidget(box);
    column->addLayout(boxMargin);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("areaList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_rowsBox = new QWidget;
    m_rowsBox->setObjectName(QStringLiteral("areaRows"));
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 12, 0, 10);
    m_rows->setSpacing(8);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsBox);
    column->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_rebuilding) {
            userScrolled();
        }
    });

    m_noData = makePlainLabel(text("no_data"), uiFont(15), QColor::fromRgba(0xFF918F99), Qt::AlignCenter, this);
    m_noData->setObjectName(QStringLiteral("noData"));
    column->addWidget(m_noData, 1);

    controller.shownList.listen(this, [this](const QList<CountryCode>&) { rebuildRows(); });
    controller.loaded.listen(this, [this](const bool&) { rebuildRows(); });
    rebuildRows();
}

QList<QWidget*> AreaSelectView::rows() const
{
    QList<QWidget*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* widget = m_rows->itemAt(i)->widget()) {
            found.append(widget);
        }
    }
    return found;
}

void AreaSelectView::rebuildRows()
{
    if (!m_controller) {
        return;
    }
    m_rebuilding = true;
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<CountryCode> shown = m_controller->shownList.value();
    const bool empty = m_controller->loaded.value() && shown.isEmpty();
    m_scroll->setVisible(!empty);
    m_noData->setVisible(empty);
    int index = 0;
    for (const CountryCode& entry : shown) {
        auto* row = new AreaRow(entry, m_controller->isCurrent(entry));
        auto* button = new ThrottleButton([this, entry] {
            if (m_onChoose) {
                m_onChoose(entry);
            }
        }, row, m_rowsBox);
        button->setObjectName(QStringLiteral("areaRowButton"));
        button->setFixedHeight(row->height());
        m_rows->insertWidget(index++, button);
    }
    m_scroll->verticalScrollBar()->setValue(0);
    m_rebuilding = false;
}

void AreaSelectView::userScrolled()
{
    // The focus leaves once per scroll; the next scroll counts once the list has rested.
    if (!m_scrolling) {
        m_scrolling = true;
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
            focused->clearFocus();
        }
    }
    if (m_restTimer) {
        uiTimers().cancel(m_restTimer);
    }
    m_restTimer = uiTimers().start(kScrollRestMs, [this] {
        m_scrolling = false;
        m_restTimer = 0;
    }, this);
}

namespace {

// The route's page: the registered controller (made here when none is), a row's tap closing the page
// with its entry.
class AreaSelectPage final : public QWidget {
public:
    AreaSelectPage()
    {
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<AreaController>()) {
            registry.put<AreaController>(std::make_unique<AreaController>());
        }
        AreaController& controller = registry.find<AreaController>();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AreaSelectView(controller, [this](const CountryCode& entry) {
            if (m_chosen) {
                return;
            }
            m_chosen = entry;
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->back();
            }
        }, this));
    }
    ~AreaSelectPage() override { AreaSelectOutcome::instance().finish(m_chosen); }

private:
    std::optional<CountryCode> m_chosen;
};

const bool kAreaSelectViewRegistered = PageSources::registerPage(
    QStringLiteral("/area_select"),
    {[]() -> QWidget* { return new AreaSelectPage; }, std::make_shared<AreaSelectBinding>()});

} // namespace

} // namespace app
