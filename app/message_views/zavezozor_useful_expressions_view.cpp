#include "app/message_views/zavezozor_useful_expressions_view.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/useful_expressions.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kPhraseTextColor(0xFF312B3E);
const QColor kLineColor(0xFFEDEDF2);
constexpr int kPhraseSideMargin = 15;

QWidget* thinLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, kLineColor);
    return line;
}

} // namespace

ZavezozorUsefulExpressionsView::ZavezozorUsefulExpressionsView(ChatNewController& controller, QWidget* parent)
    : QWidget(parent)
    , m_phrases(controller.usefulExpressionsController) {
    setObjectName(QStringLiteral("zavezozorUsefulExpressionsView"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel meets the white input bar: a line keeps them apart.
    column->addWidget(thinLine(this));
    column->addWidget(makeHeader());
    column->addWidget(thinLine(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("phrasesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    fillBackground(body, Qt::white);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    column->addWidget(thinLine(this));
    column->addWidget(makeFooter());

    rebuildBody();
    if (m_phrases) {
        framework::ever(m_phrases->phrases, this,
                        [this](const QList<UsefulExpressionsModel>&) { rebuildBody(); });
    }
}

QWidget* ZavezozorUsefulExpressionsView::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("phrasesHeader"));
    header->setFixedHeight(44);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kPhraseSideMargin, 0, kPhraseSideMargin, 0);
    row->setSpacing(8);
    row->addWidget(new AssetPicture(QStringLiteral("ic_used_text"), QSizeF(20, 20), std::nullopt, header));
    auto* title = makePlainLabel(keyText("useful_expressions"), uiFont(15, 600), kPhraseTextColor,
                                 Qt::AlignVCenter | Qt::AlignLeft, header);
    title->setObjectName(QStringLiteral("phrasesTitle"));
    row->addWidget(title, 1);
    return header;
}

ThrottleButton*
ZavezozorUsefulExpressionsView::footerButton(const char* icon, const char* captionKey,
                                             void (*action)(ChatUsefulExpressionsController&)) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new AssetPicture(QString::fromLatin1(icon), QSizeF(20, 20), std::nullopt, content));
    row->addWidget(
        makePlainLabel(keyText(captionKey), uiFont(14, 500), kPhraseTextColor, Qt::AlignVCenter, content));
    row->addStretch(1);
    QPointer<ChatUsefulExpressionsController> phrases = m_phrases;
    auto* button = new ThrottleButton(
        [phrases, action] {
            if (phrases) {
                action(*phrases);
            }
        },
        content, this);
    button->setObjectName(QString::fromLatin1(icon));
    button->setFixedHeight(46);
    return button;
}

QWidget* ZavezozorUsefulExpressionsView::makeFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("phrasesFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_add = footerButton("useful_expressions_add", "add",
                         [](ChatUsefulExpressionsController& phrases) { phrases.onAddUsefulExpressions(); });
    m_edit = footerButton("useful_expressions_edit", "amend", [](ChatUsefulExpressionsController& phrases) {
        phrases.onEditListUsefulExpressions();
    });
    row->addWidget(m_add, 1);
    auto* between = new QWidget(footer);
    between->setFixedSize(1, 24);
    fillBackground(between, kLineColor);
    row->addWidget(between, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    return footer;
}

void ZavezozorUsefulExpressionsView::rebuildBody() {
    clearLayout(m_body);
    m_sendButtons.clear();
    m_phraseLabels.clear();
    m_emptyTip = nullptr;
    const QList<UsefulExpressionsModel> phrases =
        m_phrases ? m_phrases->phrases.value() : QList<UsefulExpressionsModel>();
    if (phrases.isEmpty()) {
        addEmptyState();
        return;
    }
    for (int index = 0; index < phrases.size(); ++index) {
        if (index > 0) {
            m_body->addWidget(thinLine(m_body->parentWidget()));
        }
        addPhraseRow(index, phrases.at(index).oftenMesssage.value_or(QString()));
    }
    m_body->addStretch(1);
}

void ZavezozorUsefulExpressionsView::addEmptyState() {
    QWidget* body = m_body->parentWidget();
    auto* empty = new QWidget(body);
    empty->setObjectName(QStringLiteral("phrasesEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new AssetPicture(QStringLiteral("ic_ph_comm"), QSizeF(90, 90), std::nullopt, empty), 0,
                      Qt::AlignHCenter);
    m_emptyTip = makePlainLabel(keyText("useful_expressions_empty_tip"), uiFont(13), QColor(0xFF8E8E93),
                                Qt::AlignCenter, empty);
    m_emptyTip->setObjectName(QStringLiteral("phrasesEmptyTip"));
    m_emptyTip->setWordWrap(true);
    column->addWidget(m_emptyTip);
    column->addStretch(1);
    m_body->addWidget(empty, 1);
}

void ZavezozorUsefulExpressionsView::addPhraseRow(int index, const QString& text) {
    QWidget* body = m_body->parentWidget();
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("phraseRow"));
    row->setMinimumHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kPhraseSideMargin, 6, kPhraseSideMargin, 6);
    line->setSpacing(12);
    auto* label = makePlainLabel(text, uiFont(14), kPhraseTextColor, Qt::AlignVCenter | Qt::AlignLeft, row);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    QPointer<ChatUsefulExpressionsController> phrases = m_phrases;
    MyButtonOptions options;
    options.width = 64;
    options.height = 30;
    options.textStyle = uiFont(13, 600);
    auto* send = new MyButton({}, keyText("send"), options, row);
    // One send per 300 ms, as every tap of the panel.
    send->setOnTap([phrases, index, send] {
        throttle(kThrottleInterval, send, [phrases, index] {
            if (phrases) {
                phrases->onSendUsefulExpressionsMessageByIndex(index);
            }
        });
    });
    const void* key = send;
    connect(send, &QObject::destroyed, [key] { clearThrottle(key); });
    line->addWidget(send, 0, Qt::AlignVCenter);
    m_body->addWidget(row);
    m_sendButtons.append(send);
    m_phraseLabels.append(label);
}

} // namespace app
