// The desktop phrase panel: the phrase list, the edit list and the add panel, three layers of one width
// at the right edge of the conversation page.
#include "app/chat_screen/useful_expressions_views.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/reorderable_list.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// Builds the desktop phrase panel at the right edge of the conversation page, with the edit list
// and the add panel as child layers over the phrase list. The phrase list finds its chat's
// controller by tag in bind(), which hooks up the listeners; from then on rebuildRows() fills the
// rows, refreshLayers() creates a layer when it is first wanted and placeIn() turns the slide
// offset into geometry. Each layer works on its own controller from the registry, opens it once
// the event loop runs again and slides by animation whenever isShown changes. The text box and
// this label helper are not tied to the panel and also serve the routed pages.
QLabel* phraseLabel(const QString& text, int pixelSize, bool bold, const char* color, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    // Phrases are user text: without this a phrase such as "<b>hi</b>" would be taken for rich
    // text and lose its tags.
    shown->setTextFormat(Qt::PlainText);
    QFont font = shown->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    shown->setFont(font);
    shown->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(color)));
    return shown;
}

namespace {

constexpr int kSlideMs = 300;

// A text button: purple with white text, pale with black text, or plain purple text.
enum class Look { filled, pale, text };

// The look decides colour, weight and background together: filled and pale are bold on a rounded
// background, text is plain weight without one.
ThrottleButton* textButton(const QString& text, Look look, std::function<void()> onTap, const char* name,
                           QWidget* parent) {
    auto* shown = phraseLabel(text, 14, look != Look::text, look == Look::filled ? "white" : look == Look::pale ? "#222222" : "#6715FF",
                        nullptr);
    shown->setAlignment(Qt::AlignCenter);
    if (look != Look::text) {
        // Appended to the present sheet, as setting only the new rules would drop the colour
        // phraseLabel() chose.
        shown->setStyleSheet(shown->styleSheet() +
                             QStringLiteral("background: %1; border-radius: 8px; padding: 8px;")
                                 .arg(look == Look::filled ? QStringLiteral("#6715FF") : QStringLiteral("#EBE7F1")));
    }
    auto* button = new ThrottleButton(std::move(onTap), shown, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The phrase takes the width that is left and wraps, while the trailing widget keeps a fixed width
// so that it lines up from row to row. The row becomes the parent of trailing, which may be null
// for a row of text only.
QWidget* phraseRow(const QString& text, QWidget* trailing, int trailingWidth, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("phraseRow"));
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(16, 10, 12, 10);
    QLabel* shown = phraseLabel(text, 14, true, "#222222", row);
    shown->setObjectName(QStringLiteral("phraseText"));
    shown->setWordWrap(true);
    box->addWidget(shown, 1);
    if (trailing) {
        trailing->setParent(row);
        trailing->setFixedWidth(trailingWidth);
        box->addWidget(trailing);
    }
    return row;
}

// Slides a layer in from the right edge of its parent while shown, out while not.
void slideLayer(QWidget* layer, bool shown) {
    // The position is relative to the parent. A layer 300 pixels wide rests at x = 0 when shown
    // and at x = 300 when not, which is just outside a parent of the same width.
    const QPoint target(shown ? 0 : layer->width(), 0);
    // Has to come before the animation, since a hidden layer would not be seen moving in. Raising
    // puts it over a layer that is already open.
    if (shown) {
        layer->show();
        layer->raise();
    }
    // No start value is set, so the movement begins wherever the layer is now. Callers must
    // therefore have placed it before its first slide.
    auto* move = new QPropertyAnimation(layer, "pos", layer);
    move->setDuration(kSlideMs);
    move->setEasingCurve(QEasingCurve::InOutCubic);
    move->setEndValue(target);
    QPointer<QWidget> guarded(layer);
    // Hiding waits for the end of the movement, otherwise the layer would vanish at once instead
    // of sliding out.
    QObject::connect(move, &QPropertyAnimation::finished, layer, [guarded, shown] {
        if (guarded && !shown) {
            guarded->hide();
        }
    });
    // Every slide makes a new animation; this frees it at the end instead of letting them pile up
    // as children of the layer.
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// Prefers the registered controller, so that all users share one. The repository is used only when
// a new one has to be made; a controller that was found keeps what it has.
template <typename T> T& lookUpOrMake(RepositoryImpl& repository) {
    framework::Registry& registry = framework::Registry::instance();
    if (T* found = registry.tryFind<T>()) {
        return *found;
    }
    return registry.put(std::make_unique<T>(repository));
}

} // namespace

// ---- Shared pieces ----

PhraseTextBox::PhraseTextBox(UsefulExpressionsAddController& controller, int visibleLines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_controller(&controller)
    , m_accepted(controller.textController.value()) {
    setObjectName(QStringLiteral("phraseTextBox"));
    setPlaceholderText(text("add_useful_expressions_tip"));
    setFrameShape(QFrame::NoFrame);
    // A cap rather than a fixed height: 20 lines at a line spacing of 16 give 20 * 16 + 8 = 328
    // pixels.
    setMaximumHeight(fontMetrics().lineSpacing() * visibleLines + 8);
    // Filled before the signal is connected, so the starting text does not run through the handler
    // below.
    setPlainText(m_accepted);
    // Each change ends in one of two ways: too long, and the last accepted text comes back, or
    // within the limit, and it becomes the accepted text and goes to the controller.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = toPlainText();
        // The limit is measured by the controller's own count, while the caret sums below use
        // QString units, as cursor positions do.
        if (UsefulExpressionsAddController::textLengthOf(typed) > UsefulExpressionsAddController::kMaxLength) {
            // Input beyond the limit is taken back where it was typed.
            const int caret = textCursor().position() - static_cast<int>(typed.size() - m_accepted.size());
            // Putting the old text back would otherwise emit textChanged and enter this handler
            // again.
            const QSignalBlocker quiet(this);
            setPlainText(m_accepted);
            // setPlainText() moves the caret to the start, so it is set again to where it stood
            // before the rejected input. With 200 accepted units and 3 pasted at position 50, the
            // caret is at 53 and 53 - (203 - 200) gives 50.
            QTextCursor cursor = textCursor();
            // Keeps the position inside the restored text, since the subtraction alone does not
            // guarantee that.
            cursor.setPosition(std::clamp(caret, 0, static_cast<int>(m_accepted.size())));
            setTextCursor(cursor);
            return;
        }
        m_accepted = typed;
        // The comparison here and the one in the listener below stop the echo: a value that came
        // from the box equals its text and is not written back.
        if (m_controller && m_controller->textController.value() != typed) {
            m_controller->textController.setValue(typed);
        }
    });
    // The other direction: a text set by the controller replaces the box's content. It counts as
    // accepted without being measured, and the blocker keeps it from being reported back.
    controller.textController.listen(this, [this](const QString& text) {
        if (text != toPlainText()) {
            m_accepted = text;
            const QSignalBlocker quiet(this);
            setPlainText(text);
        }
    });
}

// Stands in for the rows while there are no phrases; equal stretches above and below keep the
// picture and text in the middle.
EmptyPhrasesWidget::EmptyPhrasesWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyPhrases"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("empty_ph"));
    picture->setFixedSize(54, 54);
    picture->setStyleSheet(QStringLiteral("background: #EDE6FF; border-radius: 27px;"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    QLabel* text = phraseLabel(app::text("You havent added common phrases yet After setting, you can start a chat or quick "
                              "reply with one click"),
                         13, false, "#888888", this);
    text->setObjectName(QStringLiteral("emptyPhrasesText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

// ---- The phrase list ----

PcUsefulExpressionsListWidget::PcUsefulExpressionsListWidget(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("phrasePanel"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#phrasePanel { background: white; border-left: 1px solid #EEEEEE; }"));
    // The panel has no layout of its own. The body and the two layers overlap, so placeIn() and
    // the slides set their geometry by hand.
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 12, 0, 12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 8);
    auto* mark = new QLabel(m_body);
    mark->setObjectName(QStringLiteral("commun_ph"));
    mark->setFixedSize(24, 24);
    mark->setStyleSheet(QStringLiteral("background: #9D6FFF; border-radius: 6px;"));
    header->addWidget(mark);
    header->addWidget(phraseLabel(text("useful_expressions"), 16, true, "#222222", m_body), 1);
    column->addLayout(header);
    auto* scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 0);
    QPointer<PcUsefulExpressionsListWidget> self(this);
    bar->addWidget(textButton(text("add"), Look::pale, [self] {
        // The controller is looked up at the time of the tap, and the tap does nothing if the
        // panel or the chat is gone.
        if (ChatUsefulExpressionsController* phrases = self ? self->phrases() : nullptr) {
            phrases->onAddUsefulExpressions();
        }
    }, "phraseAdd", m_body));
    bar->addWidget(textButton(text("amend"), Look::pale, [self] {
        if (ChatUsefulExpressionsController* phrases = self ? self->phrases() : nullptr) {
            phrases->onEditListUsefulExpressions();
        }
    }, "phraseAmend", m_body));
    column->addLayout(bar);
    // Starts hidden; placeIn() makes the panel visible once a bound controller asks for it.
    hide();
}

// Asks the registry on every call and keeps nothing, so a chat registered after this widget was
// made is found too. Gives null when there is no chat for the tag.
ChatUsefulExpressionsController* PcUsefulExpressionsListWidget::phrases() const {
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
    return chat ? chat->usefulExpressionsController : nullptr;
}

// Connects the panel to the chat's phrase controller. It may be called repeatedly, and has to be
// called again when another chat controller takes over the tag.
void PcUsefulExpressionsListWidget::bind() {
    ChatUsefulExpressionsController* phrases = this->phrases();
    // With an unchanged controller there is nothing to do; going on would add a second set of
    // listeners. This also covers the case where there was none and still is none.
    if (phrases == m_watched) {
        return;
    }
    if (m_watched) {
        disconnect(m_watched, nullptr, this, nullptr);
    }
    // Set before the listeners and the three calls below, because rebuildRows(), refreshLayers()
    // and placeIn() all work on m_watched.
    m_watched = phrases;
    if (!phrases) {
        hide();
        return;
    }
    phrases->phrases.listen(this, [this](const auto&) { rebuildRows(); });
    phrases->slideOffset.listen(this, [this](double) { placeIn(m_area); });
    phrases->isListShown.listen(this, [this](bool) { placeIn(m_area); });
    phrases->isEditListShown.listen(this, [this](bool) { refreshLayers(); });
    phrases->isAddShown.listen(this, [this](bool) { refreshLayers(); });
    rebuildRows();
    refreshLayers();
    // Comes last so that layers just created by refreshLayers() get their height in the same pass.
    placeIn(m_area);
}

void PcUsefulExpressionsListWidget::rebuildRows() {
    clearLayout(m_rowsLayout);
    ChatUsefulExpressionsController* phrases = m_watched;
    // Without a controller the list counts as empty, which leads to the same hint as a chat
    // without phrases.
    const QList<UsefulExpressionsModel> list = phrases ? phrases->phrases.value() : QList<UsefulExpressionsModel>();
    if (list.isEmpty()) {
        m_rowsLayout->addWidget(new EmptyPhrasesWidget(m_rows), 1);
        return;
    }
    QPointer<ChatUsefulExpressionsController> owner(phrases);
    for (int i = 0; i < list.size(); ++i) {
        // The button sends by position. That stays correct because a change of the phrases
        // rebuilds all rows and with them the captured indexes.
        ThrottleButton* send = textButton(text("send"), Look::text, [owner, i] {
            if (owner) {
                owner->onSendUsefulExpressionsMessageByIndex(i);
            }
        }, "phraseSend", nullptr);
        m_rowsLayout->addWidget(phraseRow(list.at(i).oftenMesssage.value_or(QString()), send, 56, m_rows));
    }
    m_rowsLayout->addStretch(1);
}

// Creates a layer the first time its flag is set and keeps it afterwards. It never closes one:
// later showing and hiding follow the isShown value of the layer's own controller.
void PcUsefulExpressionsListWidget::refreshLayers() {
    ChatUsefulExpressionsController* phrases = m_watched;
    if (!phrases) {
        return;
    }
    if (phrases->isEditListShown.value() && !m_editList) {
        m_editList = new PcUsefulExpressionsEditListWidget(*phrases, this);
        // Placed one panel width to the right, out of view, so that its first slide comes in from
        // the edge.
        m_editList->setGeometry(kWidth, 0, kWidth, height());
    }
    if (phrases->isAddShown.value() && !m_addPanel) {
        m_addPanel = new PcUsefulExpressionsAddWidget(this);
        m_addPanel->setGeometry(kWidth, 0, kWidth, height());
    }
}

// Remembers the area, so the offset and visibility listeners can place the panel again without
// knowing the page's size.
void PcUsefulExpressionsListWidget::placeIn(const QSize& area) {
    m_area = area;
    ChatUsefulExpressionsController* phrases = m_watched;
    // The offset runs from 0.0, fully in, to 1.0, fully out; without a controller the panel counts
    // as fully out.
    const double offset = phrases ? phrases->slideOffset.value() : 1.0;
    // The offset test keeps the panel visible while it is still sliding out after isListShown has
    // turned false.
    const bool shown = phrases && (phrases->isListShown.value() || offset < 1.0);
    setVisible(shown);
    // Until a first real size has been given only the visibility is set; there is nothing to
    // compute a position from.
    if (!area.isValid()) {
        return;
    }
    // With a kWidth of 300 and an area 1000 wide, offset 0 gives x = 700, offset 0.5 gives 700 +
    // 150 = 850 and offset 1 gives 1000, just past the right edge.
    setGeometry(area.width() - kWidth + static_cast<int>(offset * kWidth), 0, kWidth, area.height());
    m_body->setGeometry(0, 0, kWidth, area.height());
    for (QWidget* layer : {static_cast<QWidget*>(m_editList), static_cast<QWidget*>(m_addPanel)}) {
        if (layer) {
            // Only the size follows the area. The x position belongs to slideLayer(), and setting
            // it here would disturb a layer that is open or moving.
            layer->resize(kWidth, area.height());
        }
    }
    if (shown) {
        raise();
    }
}

// ---- The edit list ----

PcUsefulExpressionsEditListWidget::PcUsefulExpressionsEditListWidget(ChatUsefulExpressionsController& chat,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_chat(&chat)
    , m_controller(&lookUpOrMake<UsefulExpressionsListController>(chat.repository())) {
    setObjectName(QStringLiteral("phraseEditList"));
    // Key events arrive only with the focus, so a click on the list has to be able to give it,
    // beside the controller's own request below.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#phraseEditList { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    column->addWidget(m_content);
    new QVBoxLayout(m_content);
    QPointer<PcUsefulExpressionsEditListWidget> self(this);
    // Lets the controller move the keyboard focus without knowing the widget. The controller lives
    // in the registry and may outlast this list, hence the guarded pointer.
    m_controller->takeKeyFocus = [self] {
        if (self) {
            self->setFocus(Qt::OtherFocusReason);
        }
    };
    m_controller->dropKeyFocus = [self] {
        if (self) {
            self->clearFocus();
        }
    };
    connect(m_controller, &UsefulExpressionsListController::updated, this, &PcUsefulExpressionsEditListWidget::rebuild);
    m_controller->isShown.listen(this, [this](bool) { slide(); });
    // After the first frame, as the list opens.
    QMetaObject::invokeMethod(this, [self] {
        // Runs after the constructor has returned and the creator has placed the layer out of
        // view, which the slide needs as its starting point. The list may be gone by then.
        if (self && self->m_controller) {
            self->m_controller->openPage();
            // Called directly, so the layer moves to its place even if openPage() leaves isShown
            // as it was and the listener has nothing to report.
            self->slide();
        }
    }, Qt::QueuedConnection);
    rebuild();
}

// A missing controller counts as not shown, so the layer slides out.
void PcUsefulExpressionsEditListWidget::slide() {
    slideLayer(this, m_controller && m_controller->isShown.value());
}

// Recreates the content for one of three modes. The plain mode has the close cross, the mode
// buttons and the add row; sorting and shortcut mode drop these and end with a single button at
// the bottom.
void PcUsefulExpressionsEditListWidget::rebuild() {
    UsefulExpressionsListController* list = m_controller;
    if (!list) {
        return;
    }
    QLayout* column = m_content->layout();
    clearLayout(column);
    auto* box = static_cast<QVBoxLayout*>(column);
    box->setContentsMargins(0, 12, 0, 12);
    const bool sorting = list->isSortMode.value();
    const bool shortcuts = list->isShortcutMode.value();
    QPointer<UsefulExpressionsListController> owner(list);
    // Two controllers share the work: the list's own one handles order, shortcuts and closing,
    // while adding and amending a phrase go to the chat's, whose isAddShown brings up the add
    // panel.
    QPointer<ChatUsefulExpressionsController> chat(m_chat);

    auto* title = new QWidget(m_content);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(16, 0, 16, 0);
    QLabel* titleText = phraseLabel(text(shortcuts ? "Common Phrases Shortcut keys"
                                   : sorting ? "Common Phrases sort"
                                             : "Edit Common Phrases"),
                              16, true, "#222222", title);
    titleText->setObjectName(QStringLiteral("phraseEditTitle"));
    titleRow->addWidget(titleText, 1);
    if (!sorting && !shortcuts) {
        titleRow->addWidget(textButton(QStringLiteral("✕"), Look::text, [owner] {
            if (owner) {
                owner->closePage();
            }
        }, "br_cancel", title));
    }
    box->addWidget(title);
    if (!sorting && !shortcuts) {
        auto* modes = new QWidget(m_content);
        auto* modeRow = new QHBoxLayout(modes);
        modeRow->setContentsMargins(16, 4, 16, 4);
        modeRow->addWidget(textButton(text("sort"), Look::text, [owner] {
            if (owner) {
                owner->onSort();
            }
        }, "ic_sort", modes));
        modeRow->addWidget(textButton(text("keyboard_shortcuts"), Look::text, [owner] {
            if (owner) {
                owner->onPcEditKey();
            }
        }, "ic_short_cut", modes));
        modeRow->addStretch(1);
        box->addWidget(modes);
    }

    const int count = static_cast<int>(list->phrases.size());
    // Everything is captured by value, as the sort list calls this after rebuild() has returned.
    // The mode is thus the one the list was built for.
    const auto rowAt = [owner, chat, sorting, shortcuts](int index) -> QWidget* {
        const UsefulExpressionsModel& phrase = owner->phrases[static_cast<std::size_t>(index)];
        QWidget* trailing = nullptr;
        int width = 64;
        if (sorting) {
            QLabel* handle = phraseLabel(QStringLiteral("☰"), 18, false, "#AAAAAA", nullptr);
            handle->setObjectName(QStringLiteral("useful_expressions_sortp"));
            handle->setAlignment(Qt::AlignCenter);
            trailing = handle;
            width = 96;
        } else if (shortcuts) {
            const bool capturing = owner->editIndex == index;
            // The row being recorded shows the keys as the controller currently has them, the
            // other rows their stored shortcut.
            const QString text = capturing ? owner->currentEditShortcutText() : owner->shortcutTextByIndex(index);
            // An empty text means no shortcut yet: a small hint of 10 pixels in normal weight
            // takes its place, against 13 pixels bold for a real one, and the chip gets more width
            // below.
            QLabel* chipText = phraseLabel(text.isEmpty() ? app::text("Set shortcut keys \ntosend common \nphrases\n(e.g., Ctrl+T)")
                                                    : text,
                                     text.isEmpty() ? 10 : 13, !text.isEmpty(), "#6715FF", nullptr);
            chipText->setAlignment(Qt::AlignCenter);
            // The border is one pixel wide in both states and merely transparent when idle, so a
            // chip does not change size when recording starts.
            chipText->setStyleSheet(chipText->styleSheet() +
                                    QStringLiteral("background: #F3EEFF; border-radius: 8px; padding: 4px; border: %1;")
                                        .arg(capturing ? QStringLiteral("1px solid #B79CFF")
                                                       : QStringLiteral("1px solid transparent")));
            auto* chip = new ThrottleButton([owner, index] {
                if (owner) {
                    owner->onTapEditKeyIndex(index);
                }
            }, chipText);
            chip->setObjectName(QStringLiteral("shortcutChip"));
            trailing = chip;
            width = text.isEmpty() ? 132 : 96;
        } else {
            // The button needs its own copy: a tap comes long after this call, when a reference
            // into the controller's phrases may no longer be valid.
            const UsefulExpressionsModel copy = phrase;
            trailing = textButton(text("amend"), Look::text, [chat, copy] {
                if (chat) {
                    chat->onEditUsefulExpressions(copy);
                }
            }, "phraseRowAmend", nullptr);
        }
        return phraseRow(phrase.oftenMesssage.value_or(QString()), trailing, width, nullptr);
    };
    if (sorting) {
        CustomReorderableListOptions options;
        options.itemCount = count;
        options.itemBuilder = [owner, rowAt](int index) {
            const UsefulExpressionsModel& phrase = owner->phrases[static_cast<std::size_t>(index)];
            const QString key = phrase.id ? QString::number(*phrase.id) : QString::number(index);
            return ReorderableRow{key, rowAt(index)};
        };
        options.onReorder = [owner](int from, int to) {
            if (owner) {
                owner->onReorder(from, to);
            }
        };
        auto* reorderable = new CustomReorderableListView(std::move(options), m_content);
        reorderable->setObjectName(QStringLiteral("phraseReorderList"));
        box->addWidget(reorderable, 1);
    } else {
        auto* scroll = new QScrollArea(m_content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rows = new QWidget(scroll);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (int i = 0; i < count; ++i) {
            QWidget* row = rowAt(i);
            row->setParent(rows);
            rowsLayout->addWidget(row);
        }
        // The add row scrolls along under the last phrase and appears in plain mode only.
        if (!shortcuts) {
            rowsLayout->addWidget(textButton(QStringLiteral("+ ") + text("add"), Look::pale, [chat] {
                if (chat) {
                    chat->onAddUsefulExpressions();
                }
            }, "ic_add", rows));
        }
        rowsLayout->addStretch(1);
        scroll->setWidget(rows);
        box->addWidget(scroll, 1);
    }
    if (sorting || shortcuts) {
        auto* bottom = new QWidget(m_content);
        auto* bottomRow = new QHBoxLayout(bottom);
        bottomRow->setContentsMargins(16, 8, 16, 0);
        // Both modes finish through the same call; only the caption differs, "sure" after sorting
        // and "close" after setting shortcuts.
        bottomRow->addWidget(textButton(text(sorting ? "sure" : "close"), Look::filled, [owner] {
            if (owner) {
                owner->onPcEditComplete();
            }
        }, "phraseEditComplete", bottom));
        box->addWidget(bottom);
    }
}

// Feeds the shortcut recording. A key is consumed only if it maps to a shortcut key, is a fresh
// press and the controller takes it; otherwise the base class gets the event and lets it travel on
// to the parent.
void PcUsefulExpressionsEditListWidget::keyPressEvent(QKeyEvent* event) {
    const std::optional<ShortcutKey> key = shortcutKeyOf(*event);
    // The order matters: addLogicalKey() comes last, so it is not called for the repeats a held
    // key produces.
    if (m_controller && key && !event->isAutoRepeat() && m_controller->addLogicalKey(*key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PcUsefulExpressionsEditListWidget::keyReleaseEvent(QKeyEvent* event) {
    const std::optional<ShortcutKey> key = shortcutKeyOf(*event);
    // Repeats are skipped here too, since a held key can send repeated releases while it is still
    // down.
    if (m_controller && key && !event->isAutoRepeat()) {
        m_controller->removeLogicalKey(*key);
    }
    // Unlike a press, a release ends here whether or not the key was of use.
    event->accept();
}

// Once the focus is elsewhere the releases of held keys no longer arrive here, so the controller
// is told of the loss instead.
void PcUsefulExpressionsEditListWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (m_controller) {
        m_controller->onKeyFocusLost();
    }
}

// ---- The add panel ----

PcUsefulExpressionsAddWidget::PcUsefulExpressionsAddWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("phraseAddPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#phraseAddPanel { background: white; }"));
    framework::Registry& registry = framework::Registry::instance();
    // A registered controller is reused. Failing that a new one is made, with the chat's
    // repository if a chat is registered without a tag, else with the default constructor.
    UsefulExpressionsAddController* found = registry.tryFind<UsefulExpressionsAddController>();
    if (!found) {
        auto* chat = registry.tryFind<ChatNewController>();
        found = chat ? &registry.put(std::make_unique<UsefulExpressionsAddController>(chat->repository()))
                     : &registry.put(std::make_unique<UsefulExpressionsAddController>());
    }
    m_controller = found;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    m_title = phraseLabel(QString(), 16, true, "#222222", this);
    m_title->setObjectName(QStringLiteral("phraseAddTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("phraseBoxFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#phraseBoxFrame { background: #F7F7F9; border-radius: 8px; }"));
    frame->setFixedHeight(160);
    auto* frameBox = new QVBoxLayout(frame);
    // The frame's 160 pixels are the tighter bound at common font sizes, so the 20 lines matter
    // little and longer text scrolls.
    m_box = new PhraseTextBox(*found, 20, frame);
    frameBox->addWidget(m_box);
    column->addWidget(frame);
    m_counter = phraseLabel(QString(), 12, false, "#999999", this);
    m_counter->setObjectName(QStringLiteral("phraseCounter"));
    column->addWidget(m_counter, 0, Qt::AlignRight);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    QPointer<UsefulExpressionsAddController> owner(found);
    buttons->addWidget(textButton(text("cancel"), Look::pale, [owner] {
        if (owner) {
            // The callback is empty because nothing has to follow a cancel.
            owner->closePage([] {});
        }
    }, "phraseCancel", this));
    // A lasting holder for the "sure" button: refresh() replaces the button inside, and its place
    // beside "cancel" stays.
    m_sure = new QWidget(this);
    auto* sureBox = new QVBoxLayout(m_sure);
    sureBox->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_sure);
    column->addLayout(buttons);
    found->textLength.listen(this, [this](int) { refresh(); });
    found->modeCounter.listen(this, [this](int) { refresh(); });
    found->isShown.listen(this, [this](bool) { slide(); });
    QPointer<PcUsefulExpressionsAddWidget> self(this);
    // Postponed so that the creator can first set the geometry out of view; opened within the
    // constructor, the slide would start from the wrong position.
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->m_controller) {
            self->m_controller->openPage();
            self->slide();
        }
    }, Qt::QueuedConnection);
    refresh();
}

// Brings title, counter and button in line with the controller. As isEdit is a plain field,
// switching between adding and editing shows only when modeCounter or textLength fires.
void PcUsefulExpressionsAddWidget::refresh() {
    UsefulExpressionsAddController* add = m_controller;
    if (!add) {
        return;
    }
    m_title->setText(text(add->isEdit ? "edit_useful_expressions" : "add_useful_expressions"));
    m_counter->setText(QString::number(add->textLength.value()) + QStringLiteral("/200"));
    // "sure" has two looks and takes clicks in both; an empty text is ignored by the controller.
    clearLayout(m_sure->layout());
    QPointer<UsefulExpressionsAddController> owner(add);
    // The look follows the length: 0 gives the pale button, from 1 on it is filled. The button is
    // made anew each time because its look is fixed when it is built.
    m_sure->layout()->addWidget(textButton(text("sure"), add->textLength.value() != 0 ? Look::filled : Look::pale,
                                           [owner] {
                                               if (owner) {
                                                   owner->onOk();
                                               }
                                           },
                                           "phraseSure", m_sure));
}

void PcUsefulExpressionsAddWidget::slide() {
    const bool shown = m_controller && m_controller->isShown.value();
    slideLayer(this, shown);
    if (shown) {
        // Comes after slideLayer(), which has made the panel visible by then, so that typing can
        // start at once. A panel sliding out leaves the focus alone.
        m_box->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace app
