#include "app/account/question_menu.h"

#include "app/ui_kit/custom_popup_menu.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {
constexpr int kRowHeight = 40;
constexpr int kRowWidth = 213;
constexpr int kMaxHeight = 300;
} // namespace

QuestionMenuPanel::QuestionMenuPanel(QList<ListElementQuestion> questions,
                                     std::function<void(const ListElementQuestion&)> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("questionMenu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 10);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);
    setQuestions(std::move(questions));
}

void QuestionMenuPanel::setQuestions(QList<ListElementQuestion> questions)
{
    for (QWidget* row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    int widest = kRowWidth;
    const QFont marked = uiFont(13, 600);
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const ListElementQuestion question = questions.at(i);
        const bool chosen = question.selectedSlot != 0;
        auto* body = new QWidget;
        body->setFixedHeight(kRowHeight);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(15, 0, 15, 0);
        row->setSpacing(10);
        auto* label = makePlainLabel(question.question.value_or(QString()), uiFont(13, chosen ? 600 : 400),
                                     chosen ? QColor(Qt::black) : QColor(0, 0, 0, 153), Qt::AlignLeft | Qt::AlignVCenter,
                                     body);
        row->addWidget(label, 1);
        auto* box = new desktop::CustomCheckBox(chosen, body);
        box->setObjectName(chosen ? QStringLiteral("ticked") : QStringLiteral("unticked"));
        row->addWidget(box);
        widest = std::max(widest, QFontMetrics(marked).horizontalAdvance(label->text()) + 30 + 10 + box->width());
        auto* button = new ThrottleButton([this, question] {
            if (m_onTap) {
                m_onTap(question);
            }
        }, body);
        button->setObjectName(QStringLiteral("questionRow%1").arg(i));
        if (i + 1 < questions.size()) {
            button->setStyleSheet(QStringLiteral("#questionRow%1 { border-bottom: 0.5px solid rgba(255,255,255,26); }").arg(i));
        }
        m_column->addWidget(button);
        m_rows.append(button);
    }
    for (QWidget* row : m_rows) {
        row->setFixedWidth(widest);
    }
    setFixedWidth(widest);
    setFixedHeight(std::min(kMaxHeight, static_cast<int>(questions.size()) * kRowHeight + 20));
}

QWidget* QuestionMenuPanel::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void QuestionMenuPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 15, 15);
    painter.fillPath(path, QColor(255, 255, 255, 230));
}

QuestionSlotView::QuestionSlotView(QuestionSlotSource source, QWidget* parent)
    : QWidget(parent)
    , m_source(std::move(source))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_controller = new CustomPopupMenuController(this);
    m_anchor = new QWidget;
    auto* anchorLayout = new QVBoxLayout(m_anchor);
    anchorLayout->setContentsMargins(0, 0, 0, 0);
    CustomPopupMenuOptions options;
    options.showArrow = false;
    options.barrierColor = QColor(0, 0, 0, 128);
    m_menu = new CustomPopupMenu(m_anchor, [this]() -> QWidget* {
        auto* panel = new QuestionMenuPanel(m_source.questions ? m_source.questions() : QList<ListElementQuestion>(),
                                            [this](const ListElementQuestion& question) {
                                                if (m_source.onSelect) {
                                                    m_source.onSelect(question, m_controller);
                                                }
                                            });
        m_panel = panel;
        return panel;
    }, m_controller, options, this);
    layout->addWidget(m_menu);
    connect(m_controller, &CustomPopupMenuController::changed, this, [this] {
        if (!m_controller->menuShowing()) {
            return;
        }
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        if (m_source.onOpening) {
            m_source.onOpening();
        }
    });
    refresh();
}

void QuestionSlotView::openMenu() { m_controller->showMenu(); }

void QuestionSlotView::refresh()
{
    const ListElementQuestion chosen = m_source.chosen ? m_source.chosen() : ListElementQuestion();
    const QString shown = chosen.question.value_or(QString()).isEmpty()
                              ? framework::translate(QStringLiteral("select"))
                              : *chosen.question;
    if (!m_box || m_box->question() != shown) {
        if (m_box) {
            m_box->hide();
            m_box->deleteLater();
        }
        m_box = new QuestionBoxWidget(shown, m_anchor);
        m_box->setObjectName(QStringLiteral("questionBox"));
        m_anchor->layout()->addWidget(m_box);
    }
    if (m_panel && m_source.questions) {
        m_panel->setQuestions(m_source.questions());
    }
}

} // namespace app
