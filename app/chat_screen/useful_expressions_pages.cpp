// The newer layout's two phrase pages: the list with its sort mode and the page that adds a phrase or
// changes one's text.
#include "app/chat_screen/useful_expressions_views.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/reorderable_list.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Builds the two routed phrase pages on top of controllers kept in the registry: a list that
// switches between reading and sorting, and an editor for a single phrase. The pages keep no
// phrase data of their own; a tap goes to the controller, and its observable values bring the
// change back. The list page then recreates its title action and whole body, while the add page
// only rewrites its title and counter. The registrations at the end tie each route to a binding
// that puts the controller into the registry and a builder that merely looks it up, so the binding
// has to run first.
ThrottleButton* purpleText(const QString& text, std::function<void()> onTap, const char* name) {
    QLabel* shown = phraseLabel(text, 14, true, "#6715FF", nullptr);
    shown->setAlignment(Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), shown);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// Sets up the parts that stay for the page's lifetime and leaves whatever depends on the
// controller's state to rebuild(), which is called once at the end so that the page is filled
// before a change arrives.
UsefulExpressionsListPage::UsefulExpressionsListPage(UsefulExpressionsListController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("usefulExpressionsListPage"));
    // A QWidget subclass paints a style sheet background only with this attribute. The sheet
    // selects by object name so that the colour does not pass on to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#usefulExpressionsListPage { background: #F7F7F9; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty holder of fixed size sits in the title bar, so rebuild() can swap "sort" for the ok
    // button inside it without touching the bar.
    m_titleAction = new QWidget;
    m_titleAction->setFixedSize(64, 32);
    m_actions = new QVBoxLayout(m_titleAction);
    m_actions->setContentsMargins(0, 0, 0, 0);
    ImAppBarOptions bar;
    bar.list = {m_titleAction};
    column->addWidget(imAppBar(text("useful_expressions"), this, bar));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    m_body = new QWidget(this);
    // rebuild() fetches this layout through m_body->layout() and casts it to QVBoxLayout, so its
    // type must not change without changing the cast.
    new QVBoxLayout(m_body);
    column->addWidget(m_body, 1);
    // The phrases are read straight from the controller and not listened to. A change in them
    // reaches the page only through this signal or one of the three flags below.
    connect(&controller, &UsefulExpressionsListController::updated, this, &UsefulExpressionsListPage::rebuild);
    controller.isSortMode.listen(this, [this](bool) { rebuild(); });
    controller.isOrderChanged.listen(this, [this](bool) { rebuild(); });
    controller.isEmpty.listen(this, [this](bool) { rebuild(); });
    rebuild();
}

// Throws away the old action and body and makes them anew from the controller's present state, so
// no widget has to be patched when the mode or the list changes.
void UsefulExpressionsListPage::rebuild() {
    UsefulExpressionsListController* list = m_controller;
    if (!list) {
        return;
    }
    QPointer<UsefulExpressionsListController> owner(list);
    // Read once, so that the title action, the rows and the add button agree on the mode within
    // one pass.
    const bool sorting = list->isSortMode.value();
    clearLayout(m_actions);
    if (sorting) {
        // The second argument is the negated flag: true while no row has moved, false after a
        // change of order. The isOrderChanged listener runs this again when the flag turns.
        auto* ok = new OkButton([owner] {
            if (owner) {
                owner->onSortOk();
            }
        }, !list->isOrderChanged.value(), m_titleAction);
        ok->setObjectName(QStringLiteral("phraseSortOk"));
        m_actions->addWidget(ok);
    } else {
        m_actions->addWidget(purpleText(text("sort"), [owner] {
            if (owner) {
                owner->onSort();
            }
        }, "phraseSort"));
    }

    auto* box = static_cast<QVBoxLayout*>(m_body->layout());
    clearLayout(box);
    box->setContentsMargins(12, 12, 12, 12);
    if (list->isEmpty.value()) {
        // Stretches of 2 above and 3 below put the picture a little over the middle: of 500 spare
        // pixels, 200 go above and 300 below.
        box->addStretch(2);
        auto* picture = new QLabel(m_body);
        picture->setObjectName(QStringLiteral("useful_expressions_empty"));
        picture->setFixedSize(120, 120);
        // The radius is half of the 120 pixel side, which turns the square into a disc.
        picture->setStyleSheet(QStringLiteral("background: #EDE6FF; border-radius: 60px;"));
        box->addWidget(picture, 0, Qt::AlignHCenter);
        QLabel* tip = phraseLabel(text("useful_expressions_empty_tip"), 13, false, "#999999", m_body);
        tip->setAlignment(Qt::AlignCenter);
        box->addWidget(tip);
        box->addStretch(3);
    } else {
        // Captures by value because the sort list keeps a copy for later calls, when this
        // function's locals are gone. The index must be a valid position in the controller's
        // phrases.
        const auto rowAt = [owner, sorting](int index) -> QWidget* {
            const UsefulExpressionsModel& phrase = owner->phrases[static_cast<std::size_t>(index)];
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("phrasePageRow"));
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(QStringLiteral("#phrasePageRow { background: white; border-radius: 10px; }"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(16, 14, 12, 14);
            QLabel* text = phraseLabel(phrase.oftenMesssage.value_or(QString()), 14, true, "#222222", row);
            text->setWordWrap(true);
            line->addWidget(text, 1);
            if (sorting) {
                QLabel* handle = phraseLabel(QStringLiteral("☰"), 18, false, "#AAAAAA", row);
                handle->setObjectName(QStringLiteral("useful_expressions_sort"));
                handle->setFixedWidth(48);
                handle->setAlignment(Qt::AlignCenter);
                line->addWidget(handle);
            } else {
                // The label named text hides the translation function of the same name here, hence
                // the qualified call.
                ThrottleButton* amend = purpleText(app::text("amend"), [owner, index] {
                    if (owner) {
                        owner->onTapEditByIndex(index);
                    }
                }, "phraseRowAmend");
                amend->setParent(row);
                line->addWidget(amend);
            }
            // The 8 pixel gap belongs to a wrapper around the row. It thus travels with the row in
            // the sort list, and the white rounded background ends above it.
            auto* spaced = new QWidget;
            auto* gap = new QVBoxLayout(spaced);
            gap->setContentsMargins(0, 0, 0, 8);
            row->setParent(spaced);
            gap->addWidget(row);
            return spaced;
        };
        const int count = static_cast<int>(list->phrases.size());
        if (sorting) {
            CustomReorderableListOptions options;
            options.itemCount = count;
            options.itemBuilder = [owner, rowAt](int index) {
                const UsefulExpressionsModel& phrase = owner->phrases[static_cast<std::size_t>(index)];
                // The key is the phrase's id where it has one, else its position: id 42 gives
                // "42", a phrase without an id at index 3 gives "3".
                return ReorderableRow{phrase.id ? QString::number(*phrase.id) : QString::number(index), rowAt(index)};
            };
            options.onReorder = [owner](int from, int to) {
                if (owner) {
                    owner->onReorder(from, to);
                }
            };
            auto* reorderable = new CustomReorderableListView(std::move(options), m_body);
            reorderable->setObjectName(QStringLiteral("phraseReorderList"));
            box->addWidget(reorderable, 1);
        } else {
            auto* scroll = new QScrollArea(m_body);
            scroll->setFrameShape(QFrame::NoFrame);
            // The rows take the viewport's width, which the wrapped phrase texts need to break at
            // the right place.
            scroll->setWidgetResizable(true);
            scroll->setStyleSheet(QStringLiteral("background: transparent;"));
            auto* rows = new QWidget(scroll);
            auto* rowsLayout = new QVBoxLayout(rows);
            rowsLayout->setContentsMargins(0, 0, 0, 64);
            rowsLayout->setSpacing(0);
            for (int i = 0; i < count; ++i) {
                QWidget* row = rowAt(i);
                row->setParent(rows);
                rowsLayout->addWidget(row);
            }
            // Takes up spare height, so a few rows stay at the top instead of spreading over the
            // page.
            rowsLayout->addStretch(1);
            scroll->setWidget(rows);
            box->addWidget(scroll, 1);
        }
    }
    // Adding is offered under both the filled and the empty list, but not while the order is being
    // changed.
    if (!sorting) {
        QLabel* addText = phraseLabel(text("add_useful_expressions"), 15, true, "white", nullptr);
        addText->setAlignment(Qt::AlignCenter);
        // setStyleSheet replaces the whole sheet, so the existing one, which holds the text
        // colour, is put in front of the new rules.
        addText->setStyleSheet(addText->styleSheet() +
                               QStringLiteral("background: #6715FF; border-radius: 10px; padding: 12px;"));
        auto* add = new ThrottleButton([owner] {
            if (owner) {
                owner->onAddUsefulExpression();
            }
        }, addText, m_body);
        add->setObjectName(QStringLiteral("phrasePageAdd"));
        box->addWidget(add);
    }
}

// Builds the page once; the title and counter start empty and get their text from refresh, which
// runs at the end and after each later change.
UsefulExpressionsAddPage::UsefulExpressionsAddPage(UsefulExpressionsAddController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller) {
    setObjectName(QStringLiteral("usefulExpressionsAddPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#usefulExpressionsAddPage { background: #F7F7F9; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<UsefulExpressionsAddController> owner(&controller);
    ImAppBarOptions bar;
    bar.list = {purpleText(text("ok"), [owner] {
        if (owner) {
            owner->onOk();
        }
    }, "phrasePageOk")};
    ImAppBar* title = imAppBar(QString(), this, bar);
    column->addWidget(title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("phrasePageFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#phrasePageFrame { background: white; border-radius: 12px; }"));
    frame->setFixedHeight(200);
    auto* frameBox = new QVBoxLayout(frame);
    // The 15 lines only cap the box's height. At a line spacing of 16 that is 15 * 16 + 8 = 248
    // pixels, more than the frame's 200, so the frame decides and longer text scrolls.
    frameBox->addWidget(new PhraseTextBox(controller, 15, frame));
    body->addWidget(frame);
    QLabel* counter = phraseLabel(QString(), 12, false, "#999999", this);
    counter->setObjectName(QStringLiteral("phraseCounter"));
    body->addWidget(counter, 0, Qt::AlignRight);
    body->addStretch(1);
    column->addLayout(body, 1);
    // Copied into both listeners below. The title and counter it points to are children of this
    // page, and the listeners are registered with the page as their context.
    const auto refresh = [owner, title, counter] {
        if (!owner) {
            return;
        }
        // isEdit is a plain field and announces nothing, so a change of it shows only once
        // textLength or modeCounter fires.
        title->titleLabel()->setText(text(owner->isEdit ? "edit_useful_expressions" : "add_useful_expressions"));
        // The 200 is fixed text; the limit that PhraseTextBox enforces is kMaxLength, so the two
        // have to be changed together.
        counter->setText(QString::number(owner->textLength.value()) + QStringLiteral("/200"));
    };
    controller.textLength.listen(this, [refresh](int) { refresh(); });
    controller.modeCounter.listen(this, [refresh](int) { refresh(); });
    refresh();
}

namespace {

// Only looks up: it gives null when no such controller is registered and never creates one.
template <typename T> T* registered() {
    return framework::Registry::instance().tryFind<T>();
}

// The constant's initialiser performs the registration during static initialisation, so no other
// code has to call it.
const bool kListRegistered = PageSources::registerPage(
    QStringLiteral("/usefulExpressionsList"),
    {[]() -> QWidget* {
         auto* controller = registered<UsefulExpressionsListController>();
         // Without a registered controller the builder returns null instead of a page.
         return controller ? new UsefulExpressionsListPage(*controller) : nullptr;
     },
     std::make_shared<framework::BindingFn>(
         [] { framework::Registry::instance().put(std::make_unique<UsefulExpressionsListController>()); })});

const bool kAddRegistered = PageSources::registerPage(
    QStringLiteral("/usefulExpressionsAdd"),
    {[]() -> QWidget* {
         auto* controller = registered<UsefulExpressionsAddController>();
         return controller ? new UsefulExpressionsAddPage(*controller) : nullptr;
     },
     std::make_shared<framework::BindingFn>([] {
         UsefulExpressionsAddController& add =
             framework::Registry::instance().put(std::make_unique<UsefulExpressionsAddController>());
         // A controller kept from the desktop panel takes the route's phrase as a new one would.
         framework::Navigator* navigator = framework::Navigator::instance();
         // A missing navigator, arguments that are no map or a map without this key all lead to an
         // invalid variant. The conversion test below then fails and no phrase is loaded.
         const QVariant phrase =
             navigator ? navigator->arguments().toMap().value(QStringLiteral("usefulExpressionsModel")) : QVariant();
         if (phrase.canConvert<UsefulExpressionsModel>()) {
             add.pcEditUsefulExpressions(phrase.value<UsefulExpressionsModel>());
         }
     })});

} // namespace

} // namespace app
