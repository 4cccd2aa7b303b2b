/*
 * Builds the profile pages from widgets and registers them under their routes. The pages hold
 * little state of their own: inputs are bound to a controller's text, and listeners on its
 * observables redraw or rebuild the affected part. Taps start controller coroutines as detached
 * tasks, and those do the checking, saving and navigating. Avatars and submit buttons are deleted
 * and created anew when their value changes, so their callbacks hold the controller through a
 * QPointer or look it up at the tap. Registration happens during static initialisation, at the end
 * of the code.
 */
#include "app/settings/profile_pages.h"

#include "app/core/translation_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/usage_tracking.h"
#include "app/settings/profile_controllers.h"
#include "app/settings/profile_panes.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kPageViolet = 0xFF6715FF;

// Normally the route's binding has registered the controller already. Registering here as well
// lets a page be built without its route, and the test keeps an existing controller with its
// state. The registry owns the object, so the pages hold it without owning it.
template <typename T> T& sharedController()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<T>()) {
        registry.lazyPut<T>([] { return std::make_unique<T>(); });
    }
    return registry.find<T>();
}

QLabel* pageLabel(const QString& shown, qreal size, int weight, QColor colour, QWidget* parent,
                  Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* label = makePlainLabel(shown, uiFont(size, weight), colour, alignment, parent);
    label->setWordWrap(true);
    return label;
}

// A full-width button that acts at most once per 300 ms; the button underneath only draws.
QWidget* throttledButton(const QString& label, bool enabled, std::function<void()> onTap, QWidget* parent,
                         qreal width = kFillWidth, qreal height = 48)
{
    newer::MyButtonOptions options;
    options.width = width;
    options.height = height;
    options.enabled = enabled;
    auto* face = new newer::MyButton({}, label, options);
    // The face lets the mouse through so that the ThrottleButton around it receives the press. It
    // also means the enabled option reaches the drawing alone: a button drawn as disabled still
    // calls onTap, so callbacks that depend on the state have to test it themselves.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* button = new ThrottleButton(std::move(onTap), face, parent, kThrottleInterval, HitBehavior::Opaque);
    // The fill value is a marker and not a size in pixels, so no fixed width is set for it and the
    // layout decides.
    if (width != kFillWidth) {
        button->setFixedWidth(static_cast<int>(width));
    }
    button->setFixedHeight(static_cast<int>(height));
    return button;
}

// The body of the security pages: the heading "safe_verity", the tip, the box and the slot of the button.
QVBoxLayout* placeHeadedBox(QVBoxLayout* column, QWidget* page, const QString& tip, QWidget* box)
{
    // Adds the block and a stretch to the page's column and returns the empty slot under the box.
    // The caller keeps that slot, because its button is replaced later and must land in the same
    // place.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 24, 0, 0);
    body->setSpacing(12);
    for (auto* label : {pageLabel(text("safe_verity"), 18, 700, Qt::black, page),
                        pageLabel(tip, 12, 400, QColor(0xFF666666), page)}) {
        label->setContentsMargins(16, 0, 16, 0);
        body->addWidget(label);
    }
    body->addWidget(box);
    auto* buttonSlot = new QVBoxLayout;
    buttonSlot->setContentsMargins(16, 16, 16, 0);
    body->addLayout(buttonSlot);
    column->addLayout(body);
    column->addStretch(1);
    return buttonSlot;
}

// Opening is put off to the next turn of the event loop, so the tap's handler has returned before
// the navigator changes pages. With the page as the timer's context, the call is dropped if the
// page is deleted first. The route is captured by value for the same delay.
void openOnNextTurn(QObject* context, const QString& route)
{
    QTimer::singleShot(0, context, [route] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(route);
        }
    });
}

// The clear button of an input: shown while it holds text, empties it.
QWidget* clearButtonFor(TextInput& input, QWidget* parent)
{
    // The callback keeps a reference to the input, so the input must outlive the button; here it
    // belongs to a controller. The starting visibility is set by hand, because the listener reacts
    // to later changes.
    auto* clear = new CommonDeleteWidget([&input] { input.setValue(QString()); }, parent);
    clear->setObjectName(QStringLiteral("profileInputClear"));
    clear->setVisible(!input.value().isEmpty());
    input.listen(clear, [clear](const QString& value) { clear->setVisible(!value.isEmpty()); });
    return clear;
}

// A plain one-line input on a rounded box with a 1-pixel border (red while invalid is set).
class BorderedInput final : public QWidget {
public:
    BorderedInput(TextInput& input, const QString& hint, int limit, bool alphanumeric, QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(44);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 8, 0);
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("profileInputField"));
        m_field->setFrame(false);
        m_field->setPlaceholderText(hint);
        m_field->setFont(uiFont(13, 500));
        m_field->setStyleSheet(QStringLiteral("background: transparent;"));
        if (alphanumeric) {
            // The validator matches the whole text, so a character outside ASCII letters and
            // digits is refused as it is typed. The star lets the field be empty, which is needed
            // to clear it.
            m_field->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[a-zA-Z0-9]*")), m_field));
        }
        // The field and the controller's input are tied together here, so the controller reads
        // what is typed without asking the page. The limit on the next line counts user-perceived
        // characters, not code units.
        bindTextInput(m_field, input);
        limitGraphemes(m_field, limit);
        row->addWidget(m_field, 1);
        row->addWidget(clearButtonFor(input, this));
    }
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] bool showsInvalid() const { return m_invalid; }
    // Stores the state and asks for a repaint; the colour itself is chosen in paintEvent.
    void setInvalid(bool invalid)
    {
        m_invalid = invalid;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset puts the centre line of the 1-pixel pen in the middle of the
        // outermost pixels. On the bare rectangle half of the line would fall outside the widget
        // and be cut off.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(box, QColor(0xFFF7F7FC));
        // A valid field is outlined in its own fill colour, so the border seems absent while the
        // geometry stays the same in both states.
        painter.setPen(QPen(m_invalid ? QColor(0xFFF9003C) : QColor(0xFFF7F7FC), 1));
        painter.drawPath(box);
    }

private:
    QLineEdit* m_field = nullptr;
    bool m_invalid = false;
};

} // namespace

// ---- The common frame ----

ProfilePage::ProfilePage(const QString& title, bool banner, ImAppBarOptions bar, QWidget* parent)
    : QWidget(parent)
{
    // The column starts with the bar and, if asked for, the connection banner. Derived pages add
    // their content below through column() in their own constructors.
    fillBackground(this, Qt::white);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(imAppBar(title, this, std::move(bar)));
    if (banner) {
        m_column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    }
}

void ProfilePage::mousePressEvent(QMouseEvent* event)
{
    // A tap outside an input puts the keyboard away.
    if (m_hidesKeyboard) {
        if (QWidget* focused = focusWidget()) {
            focused->clearFocus();
        }
    }
    // The event still goes to the base class, so clearing the focus does not swallow the press.
    QWidget::mousePressEvent(event);
}

// ---- "/personal-infor" ----

ZavezozorPersonalInfoPage::ZavezozorPersonalInfoPage(QWidget* parent)
    : ProfilePage(text("info"), true, {}, parent)
    , m_controller(&sharedController<PersonalInforController>())
{
    // The avatar has a layout of its own, so that rebuildAvatar can replace the card without
    // losing its place above the two boxes.
    setObjectName(QStringLiteral("zavezozorPersonalInfoPage"));
    column()->addSpacing(24);
    m_avatarSlot = new QVBoxLayout;
    column()->addLayout(m_avatarSlot);
    rebuildAvatar();
    m_controller->avatar.listen(this, [this](const QString&) { rebuildAvatar(); });

    // Makes one read-only row that follows the controller's observable and opens another route
    // when tapped. The names passed as char pointers are copied into strings, because the tap's
    // callback runs long after this constructor has returned.
    const auto box = [this](const char* label, framework::Rx<QString>& shown, const char* code, const char* route,
                            const char* name) {
        InputBoxOptions options;
        options.label = text(label);
        options.hintText = text("type_here");
        options.readOnly = true;
        auto* inner = new InputBoxWidget(shown, options);
        const QString opened = QString::fromLatin1(route);
        const QString usage = QString::fromLatin1(code);
        // The tap area is wrapped round the input box, so a press anywhere on the row counts as
        // one action. Usage is reported at once, while the route opens on the next turn.
        auto* tap = new ThrottleButton(
            [this, opened, usage] {
                reportUsage(usage);
                openOnNextTurn(this, opened);
            },
            inner, this, kThrottleInterval, HitBehavior::Opaque);
        tap->setObjectName(QString::fromLatin1(name));
        column()->addSpacing(16);
        column()->addWidget(tap);
        return inner;
    };
    m_nameBox = box("info_name", m_controller->nickname, "aeb***002", "/change-nick-name", "personalInfoName");
    m_imBox = box("user_im", m_controller->imNumber, "aeb***003", "/my-im", "personalInfoIm");
    column()->addStretch(1);
}

void ZavezozorPersonalInfoPage::rebuildAvatar()
{
    // Deleting the old card also takes it out of the slot's layout. The constructor makes the
    // first call, so the pointer must be null by then.
    delete m_avatarCard;
    auto* card = new QWidget;
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(card);
    stack->setSpacing(6);
    ImageLoadOptions look;
    look.width = 48;
    look.height = 48;
    look.radius = 48;
    look.ownFile = true;
    // The value may be the path of a file just picked as well as an uploaded address, since the
    // controller shows a choice before its upload ends.
    stack->addWidget(new ImageLoad(m_controller ? m_controller->avatar.value() : QString(), look, card), 0,
                     Qt::AlignHCenter);
    auto* under = new QHBoxLayout;
    under->addStretch(1);
    under->addWidget(new AssetPicture(QStringLiteral("ic_edit"), QSizeF(14, 14), std::nullopt, card));
    under->addWidget(pageLabel(text("avatar"), 12, 500, QColor(0xFF666666), card));
    under->addStretch(1);
    stack->addLayout(under);
    m_avatarCard = new ThrottleButton(
        [] {
            reportUsage(QStringLiteral("aeb***001"));
            openAvatarPaneInPersonalInfo();
        },
        card, this, kThrottleInterval, HitBehavior::Opaque);
    m_avatarCard->setObjectName(QStringLiteral("personalInfoAvatar"));
    m_avatarSlot->addWidget(m_avatarCard);
}

// ---- "/change-nick-name" ----

namespace {
// Builds bar options with a single action. The button is created without a parent and handed on in
// the options, which the page's constructor moves into the bar.
ImAppBarOptions withAction(const char* key, std::function<void()> onTap)
{
    ImAppBarOptions options;
    auto* action = new newer::ActionButton(QString::fromLatin1(key), std::move(onTap));
    action->setObjectName(QStringLiteral("profileBarAction"));
    options.list = {action};
    return options;
}
} // namespace

ZavezozorChangeNamePage::ZavezozorChangeNamePage(QWidget* parent)
    : ProfilePage(text("update_nickname"), true, withAction("done", [] {
                      reportUsage(QStringLiteral("aei***001"));
                      // The controller is looked up at the tap, because this callback is built for
                      // the base class, before the body below has had a chance to register one. If
                      // it is gone by then, the tap does nothing further.
                      if (auto* controller = framework::Registry::instance().tryFind<ChangeNickNameController>()) {
                          framework::startTask(controller->changeNickName(), QStringLiteral("change nickname"));
                      }
                  }),
                  parent)
{
    setObjectName(QStringLiteral("zavezozorChangeNamePage"));
    auto& controller = sharedController<ChangeNickNameController>();
    InputBoxOptions options;
    options.hintText = text("type_here");
    column()->addSpacing(16);
    // The box is bound to the same input that changeNickName reads, so the bar's action needs no
    // text passed to it.
    m_box = new InputBoxWidget(controller.nicknameInput, options, this);
    column()->addWidget(m_box);
    column()->addStretch(1);
}

// ---- "/my-im" ----

MyImPage::MyImPage(Myimcontroller& controller, QWidget* parent)
    : ProfilePage(text("update_im"), true, {}, parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("myImPage"));
    auto* block = new QWidget(this);
    block->setFixedHeight(350);
    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(24, 0, 24, 16);
    inner->setSpacing(12);
    inner->addStretch(1);
    inner->addWidget(new AssetPicture(QStringLiteral("ic_logo_murvel"), QSizeF(73.3, 73.3), std::nullopt, block), 0,
                     Qt::AlignHCenter);
    m_number = pageLabel(QString(), 20, 700, Qt::black, block, Qt::AlignHCenter);
    // Wrapping is switched off because showNumber keeps the number on one line by shrinking the
    // font.
    m_number->setWordWrap(false);
    m_number->setObjectName(QStringLiteral("myImNumber"));
    inner->addWidget(m_number);
    auto* tip = pageLabel(text("im_number_change_tip"), 12, 400, QColor(0xFF666666), block, Qt::AlignHCenter);
    inner->addWidget(tip);
    column()->addWidget(block);
    column()->addStretch(1);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 24);
    // The button's callback outlasts this constructor, so it holds the controller through a
    // QPointer and does nothing once that is deleted.
    QPointer<Myimcontroller> target(m_controller);
    bottom->addWidget(throttledButton(text("update_im"), true, [target] {
        if (target) {
            target->toChangeImPage();
        }
    }, this));
    column()->addLayout(bottom);
    // The first call fills the label, which was created empty. The listener covers later changes,
    // such as the reload after the number change route has closed.
    showNumber();
    controller.imNumber.listen(this, [this](const QString&) { showNumber(); });
}

// Reads back the property that showNumber keeps beside the label, which holds the whole text
// including the "IM: " prefix.
QString MyImPage::numberText() const { return m_number->property("fullText").toString(); }

void MyImPage::showNumber()
{
    const QString full = QStringLiteral("IM: ") + (m_controller ? m_controller->imNumber.value() : QString());
    m_number->setProperty("fullText", full);
    // One line: the font shrinks until the whole number fits the width.
    QFont font = uiFont(20, 700);
    // The 48 pixels are the block's left and right margins of 24 each, so a page 360 wide leaves
    // 312. The floor of 100 keeps a very narrow page, or one not laid out yet, from forcing the
    // smallest font.
    const int room = qMax(100, width() - 48);
    // The size drops a pixel at a time and stops at 8 even if the text is still too wide. Each
    // call starts again from 20, so the number grows back when the page widens.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(full) > room) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    m_number->setFont(font);
    m_number->setText(full);
}

// The fitting font depends on the width, which is not final in the constructor, so it is worked
// out again on each resize.
void MyImPage::resizeEvent(QResizeEvent* event)
{
    ProfilePage::resizeEvent(event);
    showNumber();
}

// ---- "/verify_change-im" ----

VerifyChangeImPage::VerifyChangeImPage(VerifyChangeimcontroller& controller, QWidget* parent)
    : ProfilePage(text("update_im"), true, {}, parent)
    , m_controller(&controller)
{
    setObjectName(QStringLiteral("verifyChangeImPage"));
    InputBoxOptions options;
    options.label = text("password");
    options.hintText = text("enter_password");
    options.obscureText = true;
    m_password = new InputBoxWidget(controller.passwordInput, options, this);
    m_password->setObjectName(QStringLiteral("verifyPasswordBox"));
    // The returned slot is kept, so rebuildButton can put the new button where the old one was.
    m_buttonSlot = placeHeadedBox(column(), this, text("safe_verity_tip"), m_password);
    rebuildButton();
    // Follows the controller's length test: the sixth character turns the button on, and deleting
    // it turns the button off again.
    controller.enabled.listen(this, [this](const bool&) { rebuildButton(); });
}

// The look of a throttled button is fixed when it is made, so a change of state needs a new one.
// The old button is deleted first, or both would stand in the slot.
void VerifyChangeImPage::rebuildButton()
{
    delete m_button;
    QPointer<VerifyChangeimcontroller> target(m_controller);
    m_button = throttledButton(text("verfity"), m_controller && m_controller->enabled.value(), [target] {
        // This test is what stops a press while the button is drawn as disabled, since the drawn
        // state does not block the tap. It also covers a controller that has been deleted.
        if (target && target->enabled.value()) {
            framework::startTask(target->onSubmitVerification(), QStringLiteral("password check"));
        }
    }, this);
    m_button->setObjectName(QStringLiteral("verifyButton"));
    m_buttonSlot->addWidget(m_button);
}

// ---- "/change-im" and "/CHANGE_IM_NEW" ----

namespace {
// Shared by both IM number pages. The state is tested before usage is reported, so a press on a
// button drawn as disabled is neither counted nor sent.
void sendImChange(const QPointer<Changeimcontroller>& target)
{
    if (target && target->enabled.value()) {
        reportUsage(QStringLiteral("aeg***001"));
        framework::startTask(target->changeIM(), QStringLiteral("change IM number"));
    }
}
} // namespace

ZavezozorChangeImPage::ZavezozorChangeImPage(QWidget* parent)
    : ProfilePage(text("update_im"), true, {}, parent)
    , m_controller(&sharedController<Changeimcontroller>())
{
    setObjectName(QStringLiteral("zavezozorChangeImPage"));
    auto* block = new QWidget(this);
    block->setFixedHeight(350);
    auto* inner = new QVBoxLayout(block);
    inner->setContentsMargins(16, 24, 16, 0);
    inner->setSpacing(12);
    inner->addWidget(pageLabel(text("setting_im_title"), 18, 700, Qt::black, block));
    inner->addWidget(pageLabel(text("setting_im_tip"), 12, 400, QColor(0xFF666666), block));
    CommonInputBoxOptions options;
    options.icon = QStringLiteral("br_login_modify_psw");
    options.hintText = text("im_hint");
    options.showClear = true;
    options.margin = QMargins(0, 0, 0, 0);
    m_box = new ZavezozorCommonInputBox(m_controller->imInput, options, block);
    // The upper limit of 12 characters is set on this field. The controller's refusalOf tests the
    // minimum of six and the allowed characters, and has no maximum.
    limitGraphemes(m_box->formField()->field(), 12);
    // The box may come without a clear button. Where there is one, its visibility is set from the
    // present state first, because the shared controller may already hold text when the page is
    // built.
    if (QWidget* clear = m_box->clearButton()) {
        clear->setVisible(m_controller->entered.value());
        m_controller->entered.listen(clear, [clear](const bool& shown) { clear->setVisible(shown); });
    }
    inner->addWidget(m_box);
    inner->addStretch(1);
    column()->addWidget(block);
    m_buttonSlot = new QVBoxLayout;
    m_buttonSlot->setContentsMargins(16, 0, 16, 0);
    column()->addLayout(m_buttonSlot);
    column()->addStretch(1);
    rebuildButton();
    m_controller->enabled.listen(this, [this](const bool&) { rebuildButton(); });
}

// Called once from the constructor and then whenever enabled changes. The pointer must be null
// before that first call, since the old button is deleted unconditionally.
void ZavezozorChangeImPage::rebuildButton()
{
    delete m_button;
    QPointer<Changeimcontroller> target(m_controller);
    m_button = throttledButton(text("sure_change"), m_controller && m_controller->enabled.value(),
                               [target] { sendImChange(target); }, this);
    m_button->setObjectName(QStringLiteral("sureChangeButton"));
    m_buttonSlot->addWidget(m_button);
}

ChangeImPage::ChangeImPage(QWidget* parent)
    : ProfilePage(text("update_im"), true, {}, parent)
    , m_controller(&sharedController<Changeimcontroller>())
{
    setObjectName(QStringLiteral("changeImPage"));
    InputBoxOptions options;
    options.label = text("im_hint");
    options.hintText = text("im_hint");
    // This page uses the same controller type as the one above, so if both exist they share one
    // input and one enabled state, and text typed in one shows in the other.
    m_buttonSlot =
        placeHeadedBox(column(), this, text("setting_im_tip"), new InputBoxWidget(m_controller->imInput, options, this));
    rebuildButton();
    m_controller->enabled.listen(this, [this](const bool&) { rebuildButton(); });
}

void ChangeImPage::rebuildButton()
{
    delete m_button;
    QPointer<Changeimcontroller> target(m_controller);
    // The enabled value shapes the drawing; sendImChange tests it again when the button is
    // pressed.
    m_button = throttledButton(text("verfity"), m_controller && m_controller->enabled.value(),
                               [target] { sendImChange(target); }, this);
    m_buttonSlot->addWidget(m_button);
}

// ---- "/editPersonalInfo" ----

ZavezozorEditPersonalInfoView::ZavezozorEditPersonalInfoView(QWidget* parent)
    : ProfilePage(text("set_personal_profile"), true, withAction("skip", [] {
                      // Skipping sends the pop mark without saving the form. On success
                      // changePopMark stores its preference and closes the page, the same ending
                      // that a completed form reaches.
                      if (auto* controller = framework::Registry::instance().tryFind<PersonalInforController>()) {
                          framework::startTask(controller->changePopMark(), QStringLiteral("profile pop mark"));
                      }
                  }),
                  parent)
    , m_controller(&sharedController<PersonalInforController>())
{
    setObjectName(QStringLiteral("zavezozorEditPersonalInfoView"));
    // With the back button hidden, the page's own controls leave through changePopMark: directly
    // from the skip action, or after changeInfo has saved. Both the bar and its button are tested,
    // as either may be absent.
    if (auto* bar = findChild<ImAppBar*>(); bar && bar->backButton()) {
        bar->backButton()->hide();
    }
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("profileCompletionPanel"));
    // The attribute makes Qt draw the style sheet's background on this plain widget. The selector
    // uses the object name, so the colour and rounding stay on the panel and are not taken over by
    // the labels inside it.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#profileCompletionPanel { background: #F7F7FC; border-radius: 12px; }"));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(16, 20, 16, 20);
    inner->setSpacing(8);
    m_avatarSlot = new QHBoxLayout;
    inner->addLayout(m_avatarSlot);
    rebuildAvatar();
    m_controller->avatar.listen(this, [this](const QString&) { rebuildAvatar(); });

    // Adds a title, a bordered input and a hint below it to the panel. It captures by reference,
    // which holds because it is called within this constructor alone and is not stored.
    const auto section = [&](const char* title, TextInput& input, const char* hint, int limit, bool alphanumeric,
                             const char* below) {
        inner->addSpacing(8);
        inner->addWidget(pageLabel(text(title), 13, 700, Qt::black, panel));
        auto* field = new BorderedInput(input, text(hint), limit, alphanumeric, panel);
        inner->addWidget(field);
        inner->addWidget(pageLabel(text(below), 11, 400, QColor(0xFF999999), panel));
        return field;
    };
    // The field stops at 16 characters, but nicknameFits measures weight. Sixteen ASCII letters
    // weigh 16 and pass, while nine common ideographs can be typed, weigh 18 and are refused when
    // the form is sent.
    m_nickname = section("info_name", m_controller->nicknameInput, "info_name", 16, false, "input_nickname_tip");
    m_nickname->setObjectName(QStringLiteral("completionNickname"));
    // The validator keeps this input to ASCII letters and digits, and the limit of 12 matches the
    // controller's upper bound. The minimum of six can be tested only when the form is sent.
    m_im = section("IM", m_controller->imInput, "IM", 12, true, "input_im_tip");
    m_im->setObjectName(QStringLiteral("completionIm"));
    // One callback serves both flags: it ignores its argument and reads them again, so the direct
    // call below can pass any value to set the first state.
    const auto borders = [this](const bool&) {
        static_cast<BorderedInput*>(m_nickname)->setInvalid(!m_controller->nicknameValid.value());
        static_cast<BorderedInput*>(m_im)->setInvalid(!m_controller->imValid.value());
    };
    borders(true);
    m_controller->nicknameValid.listen(this, borders);
    m_controller->imValid.listen(this, borders);

    auto* holder = new QVBoxLayout;
    holder->setContentsMargins(16, 16, 16, 0);
    holder->addWidget(panel);
    column()->addLayout(holder);
    column()->addStretch(1);
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 24);
    QPointer<PersonalInforController> target(m_controller);
    // The button stays enabled whatever the form holds. Pressing it runs changeInfo, which checks
    // the inputs and sets the two flags that colour the borders.
    auto* start = throttledButton(text("start_to_use"), true, [target] {
        if (target) {
            framework::startTask(target->changeInfo(), QStringLiteral("profile completion"));
        }
    }, this);
    start->setObjectName(QStringLiteral("startToUse"));
    bottom->addWidget(start);
    column()->addLayout(bottom);
}

// The casts in these accessors rely on m_nickname and m_im being set from section, which makes a
// BorderedInput. Putting another kind of widget into either member would make them undefined
// behaviour.
QLineEdit* ZavezozorEditPersonalInfoView::nicknameField() const { return static_cast<BorderedInput*>(m_nickname)->field(); }
QLineEdit* ZavezozorEditPersonalInfoView::imField() const { return static_cast<BorderedInput*>(m_im)->field(); }
bool ZavezozorEditPersonalInfoView::nicknameShowsInvalid() const
{
    return static_cast<BorderedInput*>(m_nickname)->showsInvalid();
}
bool ZavezozorEditPersonalInfoView::imShowsInvalid() const { return static_cast<BorderedInput*>(m_im)->showsInvalid(); }

void ZavezozorEditPersonalInfoView::rebuildAvatar()
{
    delete m_avatar;
    QPointer<PersonalInforController> target(m_controller);
    // The sheet offers a single choice. The controller is tested inside that choice too, because
    // the sheet can stay open for a while after the tap.
    const auto sheet = [target] {
        IMBottomSheetDialog::normal({{text("avatar_album"), [target] {
                                          if (target) {
                                              target->chooseAvatar();
                                          }
                                      }}});
    };
    auto* face = new QWidget;
    // The face is larger than the picture to leave room for the badge. The 67-pixel picture starts
    // 5 down and ends at 72, and the 20-pixel badge starts at 52 and also ends at 72, so it
    // overlaps the upper right corner.
    face->setFixedSize(72, 72);
    ImageLoadOptions look;
    look.width = 67;
    look.height = 67;
    look.radius = 67;
    look.ownFile = true;
    const QString shown = m_controller ? m_controller->avatar.value() : QString();
    auto* picture = new ImageLoad(shown, look, face);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->move(0, 5);
    // The add badge invites a first picture, so it shows only while the avatar is empty. A picked
    // path is enough to remove it, and a failed upload with nothing stored brings it back.
    if (shown.isEmpty()) {
        auto* badge = new AssetPicture(QStringLiteral("br_group_avatar_add"), QSizeF(20, 20), std::nullopt, face);
        badge->setObjectName(QStringLiteral("avatarAddBadge"));
        badge->setFixedSize(20, 20);
        badge->move(52, 0);
    }
    m_avatar = new ThrottleButton(sheet, face, this, kThrottleInterval, HitBehavior::Opaque);
    m_avatar->setObjectName(QStringLiteral("completionAvatar"));
    m_avatar->setFixedSize(72, 72);
    m_avatarSlot->addWidget(m_avatar, 0, Qt::AlignHCenter);
}

// ---- "/update-user" ----

UpdateUserView::UpdateUserView(QWidget* parent)
    : ProfilePage(text("update_info"), false, {}, parent)
    , m_controller(&sharedController<UpdateUserController>())
{
    setObjectName(QStringLiteral("updateUserView"));
    // With this off, the base class's mousePressEvent leaves the focus alone, and a press beside
    // the name field does not end the typing.
    setHidesKeyboard(false);
    // These values are read once while the page is built; unlike the avatar, they do not follow
    // later changes.
    PreferencesStore& store = PreferencesStore::instance();
    const QString userId = store.getString(QString::fromLatin1(prefs::kUserId));
    const QString uuid = store.getString(QString::fromLatin1(prefs::kUuid));
    const QString name = store.getString(QString::fromLatin1(prefs::kUserName));
    column()->addSpacing(16);
    m_avatarSlot = new QVBoxLayout;
    column()->addLayout(m_avatarSlot);
    rebuildAvatar();
    m_controller->avatar.listen(this, [this](const QString&) { rebuildAvatar(); });
    column()->addWidget(pageLabel(text("upload_tips"), 12, 400, QColor(0xFF999999), this, Qt::AlignHCenter));
    const auto row = [this](const QString& label, QWidget* value) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(16, 8, 16, 8);
        line->addWidget(pageLabel(label, 14, 500, Qt::black, this));
        line->addWidget(value, 1);
        column()->addLayout(line);
    };
    const auto oneLine = [this](const QString& shown) {
        auto* label = makePlainLabel(shown, uiFont(14), QColor(0xFF666666), Qt::AlignRight, this);
        // A label normally asks for the width of its whole text. The minimum of 1 and the ignored
        // size policy let a long id be cut to the space left in the row instead of widening the
        // page, and the tooltip still gives the full value.
        label->setMinimumWidth(1);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setToolTip(shown);
        return label;
    };
    row(text("info_uid"), oneLine(userId));
    row(QStringLiteral("Uuid"), oneLine(uuid));
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("updateUserName"));
    // The stored name is a placeholder and not the field's text. If the user leaves the field
    // untouched, the input is empty, an empty name is sent, and updateInfo keeps the stored one.
    m_nameField->setPlaceholderText(name);
    m_nameField->setAlignment(Qt::AlignRight);
    bindTextInput(m_nameField, m_controller->nicknameInput);
    limitGraphemes(m_nameField, 20);
    row(text("info_name"), m_nameField);
    column()->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 8, 0, 24);
    QPointer<UpdateUserController> target(m_controller);
    auto* button = throttledButton(text("update_button"), true, [this, target] {
        reportUsage(QStringLiteral("abx***002"));
        if (target) {
            // The page passes itself as the context, by which updateInfo recognises whether this
            // page is still the current one before it goes back.
            framework::startTask(target->updateInfo(this), QStringLiteral("update profile"));
        }
    }, this, 150, 40);
    button->setObjectName(QStringLiteral("updateUserButton"));
    bottom->addWidget(button, 0, Qt::AlignHCenter);
    column()->addLayout(bottom);
}

void UpdateUserView::rebuildAvatar()
{
    delete m_avatar;
    const QString shown = m_controller ? m_controller->avatar.value() : QString();
    ImageLoadOptions look;
    look.ownFile = true;
    const bool web = shown.contains(QRegularExpression(QStringLiteral("^(http|https)://")));
    const int side = web ? 80 : 46;
    look.width = side;
    look.height = side;
    look.radius = web ? side : 8;
    auto* picture = new ImageLoad(shown, look);
    // The picture and the button round it get the same fixed size, so the tap area follows
    // whichever look was chosen.
    picture->setFixedSize(side, side);
    QPointer<UpdateUserController> target(m_controller);
    m_avatar = new ThrottleButton(
        [target] {
            reportUsage(QStringLiteral("abx***001"));
            if (target) {
                target->chooseAvatar();
            }
        },
        picture, this, kThrottleInterval, HitBehavior::Opaque);
    m_avatar->setObjectName(QStringLiteral("updateUserAvatar"));
    m_avatar->setFixedSize(side, side);
    m_avatarSlot->addWidget(m_avatar, 0, Qt::AlignHCenter);
}

// ---- The routes ----

namespace {

// For pages that find their controller themselves and need no constructor argument. Each call of
// the builder makes a new page without a parent, so whoever asks for it has to take ownership.
template <typename Page> PageSources::PageSource plainSource(std::shared_ptr<framework::Binding> binding)
{
    return {[]() -> QWidget* { return new Page; }, std::move(binding)};
}

// The value is not used; the constant exists so that its initialiser runs with the program's
// static initialisation and registers the routes. The registration therefore must not depend on
// objects that are set up later, such as the application.
const bool kProfileRoutesRegistered = [] {
    // Routes that work on the same controller type share one binding object: the panel and the
    // completion form here, and the two IM number pages below.
    auto profile = std::make_shared<PersonalInforBinding>();
    auto changeIm = std::make_shared<ChangeImBinding>();
    PageSources::registerPage(QStringLiteral("/personal-infor"), plainSource<ZavezozorPersonalInfoPage>(profile));
    PageSources::registerPage(QStringLiteral("/editPersonalInfo"), plainSource<ZavezozorEditPersonalInfoView>(profile));
    PageSources::registerPage(QStringLiteral("/change-nick-name"),
                              plainSource<ZavezozorChangeNamePage>(std::make_shared<ChangeNickNameBinding>()));
    PageSources::registerPage(QStringLiteral("/change-im"), plainSource<ZavezozorChangeImPage>(changeIm));
    PageSources::registerPage(QStringLiteral("/CHANGE_IM_NEW"), plainSource<ChangeImPage>(changeIm));
    PageSources::registerPage(QStringLiteral("/update-user"),
                              plainSource<UpdateUserView>(std::make_shared<UpdateUserBinding>()));
    // This page takes its controller as an argument, so the builder looks it up each time it runs.
    // The lookup must stay inside the builder; done here it would create the controller during
    // static initialisation.
    PageSources::registerPage(QStringLiteral("/my-im"),
                              {[]() -> QWidget* { return new MyImPage(sharedController<Myimcontroller>()); },
                               std::make_shared<MyImBinding>()});
    PageSources::registerPage(
        QStringLiteral("/verify_change-im"),
        {[]() -> QWidget* { return new VerifyChangeImPage(sharedController<VerifyChangeimcontroller>()); },
         std::make_shared<VerifyChangeImBinding>()});
    return true;
}();

} // namespace

} // namespace app
