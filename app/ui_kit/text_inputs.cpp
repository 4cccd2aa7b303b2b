/*
 * Builds one-line input boxes around a QLineEdit and paints the rounded background under them.
 * bindTextInput ties a field and a TextInput together in both directions; the constructors call it
 * once the filter and length limit are set. Clear buttons write to the TextInput, and the new text
 * reaches the field through that binding. ImFocnsNodeManager takes fields out of the focus and
 * back, keeping its state in dynamic properties on the widgets, and a left or other mouse press on
 * a form field undoes that first. QuestionBoxWidget and CommonSearch hold no field and only paint.
 */
#include "app/ui_kit/text_inputs.h"

#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>
#include <QVBoxLayout>

namespace app {

namespace {

// Set on the root whose fields were switched; true while they are off.
const char kDescendantsOff[] = "murvelDescendantsFocusOff";
// Set on a single field and holds the focus policy it had before. Its presence is what marks the
// field as switched off.
const char kOwnPolicy[] = "murvelOwnFocusPolicy";

// Drops what the filter refuses from typed and pasted text; the field's own length limit then applies.
class FilterValidator final : public QValidator {
public:
    FilterValidator(InputFilter filter, QObject* parent)
        : QValidator(parent)
        , m_filter(filter)
    {
    }
    // Rewrites the input in place and accepts the result, so a mixed paste keeps its good
    // characters instead of being refused whole. The cursor moves back by the number of characters
    // dropped before it: with digitsOnly, "a1b2" and position 3 become "12" and position 1.
    State validate(QString& input, int& position) const override
    {
        if (m_filter != InputFilter::none) {
            QString kept;
            int keptBefore = 0;
            for (int i = 0; i < input.size(); ++i) {
                if (keeps(input.at(i))) {
                    kept.append(input.at(i));
                    if (i < position) {
                        ++keptBefore;
                    }
                }
            }
            input = kept;
            position = keptBefore;
        }
        return Acceptable;
    }

private:
    bool keeps(QChar c) const
    {
        const char16_t code = c.unicode();
        // Compared by code, so only ASCII digits pass; QChar::isDigit would also take digits of
        // other scripts.
        const bool digit = code >= u'0' && code <= u'9';
        if (m_filter == InputFilter::digitsOnly) {
            return digit;
        }
        // Any filter other than none and digitsOnly ends here and keeps ASCII letters and digits.
        return digit || (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z');
    }

    InputFilter m_filter;
};

// Strips a field of its frame, background and focus ring, so that the box painted by its parent
// shows through. An absent colour leaves the palette's own.
void styleField(QLineEdit* field, const QFont& font, std::optional<QColor> hintColor, std::optional<QColor> cursor)
{
    field->setFont(font);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    // Without this, macOS draws its own focus ring around the field, inside the painted box.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    if (hintColor) {
        palette.setColor(QPalette::PlaceholderText, *hintColor);
    }
    if (cursor) {
        palette.setColor(QPalette::Highlight, *cursor);
    }
    field->setPalette(palette);
    // "•" for obscured text, whatever the style's own mark is.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "lineedit-password-character: 8226; }"));
}

} // namespace

void bindTextInput(QLineEdit* field, TextInput& input)
{
    // Done before the connection below, so the starting text is not written back to the input.
    field->setText(input.value());
    // The input may go before the field (its controller closes first): the field then stops writing.
    QPointer<framework::RxNotifier> alive(input.notifier());
    // The field's text as it is now, not as the signal carries it: a handler of the edit may have set it
    // back already, and a late notice of the earlier text must not undo that.
    QObject::connect(field, &QLineEdit::textChanged, field, [field, &input, alive] {
        if (alive) {
            input.setValue(field->text());
        }
    });
    input.listen(field, [field](const QString& text) {
        // Ends the round trip: an edit sets the input, whose notice finds the same text here and
        // stops. Calling setText regardless would also send the cursor to the end and drop the
        // selection and the undo history while the user types.
        if (field->text() != text) {
            field->setText(text);
        }
    });
}

// Switches the line edits below root, at any depth, that exist at the time of the call. Other
// focusable widgets such as buttons keep their policy.
void ImFocnsNodeManager::setDescendantsFocusable(QWidget* root, bool focusable)
{
    if (!root) {
        return;
    }
    root->setProperty(kDescendantsOff, !focusable);
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!focusable) {
            // The policy is saved only the first time. A second switch-off would otherwise store
            // NoFocus as the field's own policy, and switching on could not bring the real one
            // back.
            if (!field->property(kOwnPolicy).isValid()) {
                field->setProperty(kOwnPolicy, static_cast<int>(field->focusPolicy()));
            }
            field->setFocusPolicy(Qt::NoFocus);
        } else if (field->property(kOwnPolicy).isValid()) {
            field->setFocusPolicy(static_cast<Qt::FocusPolicy>(field->property(kOwnPolicy).toInt()));
            // Setting an invalid QVariant removes the dynamic property, so the next switch-off
            // saves the policy afresh.
            field->setProperty(kOwnPolicy, QVariant());
        }
    }
}

bool ImFocnsNodeManager::descendantsFocusable(const QWidget* root)
{
    // A null root counts as focusable, as does one that was never switched.
    return !root || !root->property(kDescendantsOff).toBool();
}

void ImFocnsNodeManager::requestFocus(QWidget* node)
{
    if (!node) {
        return;
    }
    for (QWidget* ancestor = node->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (!descendantsFocusable(ancestor)) {
            // This frees every field under that ancestor, not only node. The walk goes on to the
            // top, since several nested roots can be switched off at once.
            setDescendantsFocusable(ancestor, true);
        }
    }
    // Covers a node that still holds a saved policy although no ancestor is marked off, for
    // example after it was moved to another parent.
    if (node->property(kOwnPolicy).isValid()) {
        node->setFocusPolicy(static_cast<Qt::FocusPolicy>(node->property(kOwnPolicy).toInt()));
        node->setProperty(kOwnPolicy, QVariant());
    }
    // With the mouse reason QLineEdit leaves its text unselected; a Tab reason would select all of
    // it.
    node->setFocus(Qt::MouseFocusReason);
}

IMTextFormField::IMTextFormField(IMTextFormFieldOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("formField"));
    styleField(m_field, m_options.textStyle, m_options.hintColor, m_options.cursorColor);
    m_field->setPlaceholderText(m_options.hintText);
    // Without a value the QLineEdit default limit stays.
    if (m_options.maxLength) {
        m_field->setMaxLength(*m_options.maxLength);
    }
    if (m_options.filter != InputFilter::none) {
        m_field->setValidator(new FilterValidator(m_options.filter, m_field));
    }
    if (!m_options.contextMenu) {
        m_field->setContextMenuPolicy(Qt::NoContextMenu);
    }
    setObscured(m_options.obscureText);
    if (m_options.onChanged) {
        // textEdited comes only from the user's edits. A text set by the program, such as one
        // arriving from the bound TextInput, does not call onChanged.
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_options.onChanged(text); });
    }
    m_field->installEventFilter(this);
    column->addWidget(m_field);
    m_error = makePlainLabel(QString(), uiFont(9), QColor(0xFFFA5151), Qt::AlignLeft, this);
    m_error->setObjectName(QStringLiteral("formFieldError"));
    // A hidden label takes no room in the column, so the field has the whole height until validate
    // finds an error.
    m_error->hide();
    column->addWidget(m_error);
}

void IMTextFormField::setObscured(bool obscured)
{
    m_field->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

// Runs the validator on the current text and shows or hides the message under the field. Without a
// validator the text counts as valid. An empty message is still an error, because only the absence
// of a message means success.
bool IMTextFormField::validate()
{
    const std::optional<QString> message = m_options.validator ? m_options.validator(m_field->text()) : std::nullopt;
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    return !message;
}

// isVisible also requires all parents to be shown, so the text is reported only while the label is
// really on screen.
QString IMTextFormField::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

bool IMTextFormField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::MouseButtonPress) {
        // A field switched off by its root has NoFocus and would not take focus from a click.
        // Turning it on here, before the press goes on to QLineEdit, lets the same click place the
        // cursor.
        ImFocnsNodeManager::requestFocus(m_field);
    }
    return QWidget::eventFilter(watched, event);
}

PhoneInputBox::PhoneInputBox(TextInput& input, TextValidator validator, std::function<void()> onArea,
                             QString areaCode, QString hintText, std::optional<qreal> height, QWidget* parent)
    : QWidget(parent)
{
    // Sizes given as x / 1.5 are rounded to whole pixels wherever the layout needs an int: 56 /
    // 1.5 is 37.33 and gives 37.
    setFixedHeight(qRound(height.value_or(56 / 1.5)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* outer = new QHBoxLayout(this);
    // The 28 at each side matches the inset in paintEvent, so the children stay within the painted
    // box.
    outer->setContentsMargins(28, 0, 28, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(qRound(5 / 1.5), 0, qRound(20 / 1.5), 0);
    row->setSpacing(0);
    outer->addLayout(row);

    auto* selector = new QWidget;
    auto* selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(16, 0, 8, 0);
    selectorRow->setSpacing(0);
    selectorRow->addWidget(makePlainLabel(QStringLiteral("+") + areaCode, uiFont(16), QColor(0xFF312B3E),
                                          Qt::AlignVCenter, selector));
    selectorRow->addSpacing(5);
    selectorRow->addWidget(new AssetPicture(QStringLiteral("zavezozor_down"), QSizeF(14 / 1.5, 14 / 1.5)));
    selectorRow->addSpacing(8);
    auto* divider = new QWidget(selector);
    divider->setFixedSize(1, qRound(20 / 1.5));
    // A plain QWidget paints no background of its own; without this the palette colour set below
    // would not show.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    QColor line(0xFFD8D8D8);
    line.setAlphaF(0.4f);
    palette.setColor(QPalette::Window, line);
    divider->setPalette(palette);
    selectorRow->addWidget(divider);
    m_area = new ThrottleButton(std::move(onArea), selector, this);
    m_area->setObjectName(QStringLiteral("areaSelector"));
    row->addWidget(m_area);

    IMTextFormFieldOptions options;
    options.hintText = std::move(hintText);
    options.textStyle = uiFont(16);
    options.maxLength = kMaxLength;
    options.filter = InputFilter::digitsOnly;
    options.cursorColor = QColor(0xFF6715FF);
    options.validator = std::move(validator);
    m_field = new IMTextFormField(std::move(options), this);
    bindTextInput(m_field->field(), input);
    // The stretch gives the field all the width that the area selector leaves.
    row->addWidget(m_field, 1);
}

void PhoneInputBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, QRectF(rect()).adjusted(28, 0, -28, 0), 16 / 1.5, QColor(0xFFFDFAFF));
}

ZavezozorCodeInputBox::ZavezozorCodeInputBox(TextInput& input, CodeInputBoxOptions options, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(qRound(options.height.value_or(56 / 1.5)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // 28 is the inset of the painted box, and 16 and 8 are the padding inside it. Changing the
    // inset means changing paintEvent too.
    row->setContentsMargins(28 + 16, 0, 28 + 8, 0);
    row->setSpacing(0);
    row->addWidget(new AssetPicture(QStringLiteral("br_login_code"), QSizeF(40 / 1.5, 40 / 1.5), std::nullopt, this));
    row->addSpacing(8);
    IMTextFormFieldOptions fieldOptions;
    fieldOptions.hintText = options.hintText;
    fieldOptions.hintColor = options.hintColor;
    fieldOptions.textStyle = options.textStyle;
    fieldOptions.cursorColor = QColor(0xFF6715FF);
    fieldOptions.validator = std::move(options.validator);
    m_field = new IMTextFormField(std::move(fieldOptions), this);
    bindTextInput(m_field->field(), input);
    row->addWidget(m_field, 1);
    if (options.showClear) {
        row->addSpacing(5);
        // The lambda holds a reference, so input must still exist whenever this button can be
        // clicked. The same holds for the clear buttons of the other boxes.
        auto* clear = new ThrottleButton([&input] { input.setValue(QString()); },
                                         new AssetPicture(QStringLiteral("zavezozor_delete"), QSizeF(24, 24)), this);
        clear->setObjectName(QStringLiteral("clear"));
        // The row has no spacing, so this right margin makes the gap to the divider, and the gap
        // is part of the button.
        clear->layout()->setContentsMargins(0, 0, 20, 0);
        m_clear = clear;
        row->addWidget(clear);
    }
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 28);
    fillBackground(divider, QColor(0xFFD9D6E5));
    row->addWidget(divider);
    row->addSpacing(8);
    auto* label = makePlainLabel(options.codeText, uiFont(16), options.codeTextColor, Qt::AlignCenter);
    auto* code = new ThrottleButton(std::move(options.onCode), label, this);
    code->setObjectName(QStringLiteral("code"));
    // 190 / 1.5 rounds to 127. The fixed width keeps the field from changing size with the length
    // of the code text.
    code->setFixedWidth(qRound(190 / 1.5));
    m_code = code;
    row->addWidget(code);
}

void ZavezozorCodeInputBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, QRectF(rect()).adjusted(28, 0, -28, 0), 16, QColor(0xFFFDFAFF));
}

void ZavezozorCodeInputBox::mousePressEvent(QMouseEvent* event)
{
    // Presses that the children leave unused arrive here, so a click on the padding or the divider
    // also puts the cursor in the field.
    ImFocnsNodeManager::requestFocus(m_field->field());
    QWidget::mousePressEvent(event);
}

ZavezozorCommonInputBox::ZavezozorCommonInputBox(TextInput& input, CommonInputBoxOptions options, QWidget* parent)
    : QWidget(parent)
    , m_margin(options.margin.value_or(QMargins(28, 0, 28, 0)))
{
    // The vertical margins are added to the height, so the painted box keeps its own: with the
    // default height and margins of 10 above and below, the widget is 57 high and the box 37.
    setFixedHeight(qRound(options.height.value_or(56 / 1.5)) + m_margin.top() + m_margin.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(m_margin.left() + 16, m_margin.top(), m_margin.right() + qRound(20 / 1.5),
                            m_margin.bottom());
    row->setSpacing(0);
    row->addWidget(new AssetPicture(options.icon, QSizeF(20 / 1.5, 20 / 1.5), std::nullopt, this));
    row->addSpacing(8);
    IMTextFormFieldOptions fieldOptions;
    // An absent hint falls back to the translated "login_pwd" text, while an empty one given by
    // the caller stays empty.
    fieldOptions.hintText = options.hintText.value_or(framework::translate(QStringLiteral("login_pwd")));
    fieldOptions.hintColor = options.hintColor;
    fieldOptions.textStyle = options.textStyle;
    fieldOptions.cursorColor = QColor(0xFF9D6FFF);
    fieldOptions.maxLength = options.maxLength;
    fieldOptions.obscureText = options.obscure;
    fieldOptions.validator = std::move(options.validator);
    m_field = new IMTextFormField(std::move(fieldOptions), this);
    bindTextInput(m_field->field(), input);
    row->addWidget(m_field, 1);
    const QSizeF iconSize(28 / 1.5, 28 / 1.5);
    // The eye needs both flags; showEye alone adds nothing.
    if (options.showClear && options.showEye) {
        auto* eye = new ThrottleButton(
            [onEye = std::move(options.onEye)] {
                // A click only tells the owner. The echo mode and the eye picture were chosen from
                // options.obscure at construction, and this handler changes neither.
                if (onEye) {
                    onEye();
                }
            },
            new AssetPicture(options.obscure ? QStringLiteral("br_eye") : QStringLiteral("br_open_eye"), iconSize),
            this);
        eye->setObjectName(QStringLiteral("eye"));
        m_eye = eye;
        row->addWidget(eye);
    }
    if (options.showClear) {
        row->addSpacing(qRound(8 / 1.5));
        auto* clear = new ThrottleButton([&input] { input.setValue(QString()); },
                                         new AssetPicture(QStringLiteral("zavezozor_delete"), iconSize), this);
        clear->setObjectName(QStringLiteral("clear"));
        m_clear = clear;
        row->addWidget(clear);
    }
}

void ZavezozorCommonInputBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Removes the same margins that the constructor added to the height and the row, which keeps
    // the fill aligned with the children.
    fillRoundedRect(painter, QRectF(rect()).marginsRemoved(QMarginsF(m_margin)), 16 / 1.5,
                    QColor(0xFFF7F7F7));
}

void ZavezozorCommonInputBox::mousePressEvent(QMouseEvent* event)
{
    ImFocnsNodeManager::requestFocus(m_field->field());
    QWidget::mousePressEvent(event);
}

namespace {
// A child widget that paints only a rounded fill, for a box that covers just part of its parent.
class FilledBox final : public QWidget {
public:
    FilledBox(QColor fill, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillRoundedRect(painter, rect(), m_radius, m_fill);
    }

private:
    QColor m_fill;
    qreal m_radius;
};

// Shared by InputBoxWidget and QuestionBoxWidget, so that their boxes have equal height in one
// form.
constexpr int kInputBoxHeight = 45;
} // namespace

InputBoxWidget::InputBoxWidget(TextInput& input, InputBoxOptions options, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(options.margin.value_or(QMargins(16, 0, 16, 0)));
    column->setSpacing(4);
    // An empty label adds no widget, so the column's spacing of 4 does not appear above the box
    // either.
    if (!options.label.isEmpty()) {
        auto* label =
            makePlainLabel(options.label, uiFont(7, 700), themeDividerColor(0.6), Qt::AlignLeft, this);
        label->setContentsMargins(7, 0, 0, 0);
        column->addWidget(label);
    }
    // The fill sits on its own widget because the label above it must stay outside the painted
    // area.
    m_box = new FilledBox(QColor(0xFFF7F7FC), 10, this);
    m_box->setObjectName(QStringLiteral("inputBox"));
    m_box->setFixedHeight(kInputBoxHeight);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(15, 0, 10, 0);
    IMTextFormFieldOptions fieldOptions;
    fieldOptions.hintText = options.hintText;
    fieldOptions.textStyle = uiFont(13, 600);
    fieldOptions.hintColor = themeDividerColor(0.5);
    fieldOptions.maxLength = options.maxLength;
    fieldOptions.validator = std::move(options.validator);
    fieldOptions.onChanged = std::move(options.onChanged);
    fieldOptions.obscureText = options.obscureText;
    m_field = new IMTextFormField(std::move(fieldOptions), m_box);
    bindTextInput(m_field->field(), input);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    column->addWidget(m_box);
    if (options.readOnly) {
        m_field->field()->setReadOnly(true);
        // ImFocnsNodeManager saves and restores whatever policy it finds, so a read-only field
        // stays at NoFocus after being switched off and on.
        m_field->field()->setFocusPolicy(Qt::NoFocus);
        // Mouse events skip this widget and its children and go to what lies behind, so a parent
        // can treat the whole box as clickable. The press filter of the form field, which would
        // request focus, is not reached either.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QuestionBoxWidget::QuestionBoxWidget(QString question, QWidget* parent)
    : QWidget(parent)
    , m_question(std::move(question))
{
    setFixedHeight(kInputBoxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuestionBoxWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a widget 300 wide the box runs from 16 to 284, the text from 31 to 244 and the arrow from
    // 258 to 274, so the text area ends 14 before the arrow.
    const QRectF box = QRectF(rect()).adjusted(16, 0, -16, 0);
    fillRoundedRect(painter, box, 5, QColor(0xFFF7F7FC));
    painter.setFont(uiFont(13, 600));
    painter.setPen(themeDividerColor(0.5));
    painter.drawText(box.adjusted(15, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, m_question);
    const QPixmap arrow = uiAssetPixmap(QStringLiteral("arrow-down"), QSize(16, 16));
    // Without the picture the box and the question are still drawn.
    if (!arrow.isNull()) {
        painter.drawPixmap(QPointF(box.right() - 10 - 16, box.top() + 10), arrow);
    }
}

CommonFormField::CommonFormField(TextInput& input, CommonFormFieldOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    // The parameter has been moved from by now, so everything below reads m_options. paintEvent
    // needs it later as well, for the radius and the fill.
    setFixedHeight(qRound(m_options.height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(qRound(m_options.contentLeft), qRound(m_options.contentTop), qRound(28 / 3.0), 0);
    row->setSpacing(0);
    m_field = new QLineEdit(this);
    QColor hint(Qt::gray);
    styleField(m_field, uiFont(m_options.fontSize), hint, QColor(0xFF9D6FFF));
    m_field->setPlaceholderText(m_options.hintText);
    m_field->setMaxLength(m_options.length);
    m_field->setAlignment(m_options.textAlign | Qt::AlignVCenter);
    m_field->setEchoMode(m_options.obscureText ? QLineEdit::Password : QLineEdit::Normal);
    // No selection handles, no copy or paste menu.
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    if (m_options.filter != InputFilter::none) {
        m_field->setValidator(new FilterValidator(m_options.filter, m_field));
    }
    bindTextInput(m_field, input);
    row->addWidget(m_field, 1);
    if (m_options.showDelete) {
        auto* holder = new QWidget(this);
        // The holder has the full height of the box and centres the delete button in a column 28
        // wide.
        holder->setFixedSize(28, qRound(m_options.height));
        auto* holderRow = new QHBoxLayout(holder);
        holderRow->setContentsMargins(0, 0, 0, 0);
        auto* button = new CommonDeleteWidget([&input] { input.setValue(QString()); }, holder);
        holderRow->addWidget(button, 0, Qt::AlignCenter);
        m_delete = button;
        row->addWidget(holder);
    }
}

void CommonFormField::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border pen is 0.5 wide and lies half on each side of the path. Pulling the box in by
    // 0.25 keeps the whole stroke inside the widget instead of clipping its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    fillRoundedRect(painter, box, m_options.radius, m_options.fillColor);
    QPainterPath path;
    path.addRoundedRect(box, m_options.radius, m_options.radius);
    painter.setPen(QPen(Qt::white, 0.5));
    painter.drawPath(path);
}

GraySearchBox::GraySearchBox(TextInput& input, QWidget* parent)
    : QWidget(parent)
{
    // 23 for the field, 16 for the padding inside the box and 20 for the space around it make 59.
    // The row margins take off 36 again, which leaves 23, and the painted box is 39 high.
    setFixedHeight(qRound(34 / 1.5) + 16 + 20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20 + 14, 10 + 8, 20 + 14, 10 + 8);
    row->setSpacing(15);
    row->addWidget(new AssetPicture(QStringLiteral("ic_search"), QSizeF(14, 14), std::nullopt, this));
    m_field = new QLineEdit(this);
    // No colours are given, so the placeholder and the selection keep those of the palette.
    styleField(m_field, uiFont(9, 500), std::nullopt, std::nullopt);
    m_field->setPlaceholderText(framework::translate(QStringLiteral("search")));
    bindTextInput(m_field, input);
    row->addWidget(m_field, 1);
}

void GraySearchBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, QRectF(rect()).adjusted(20, 10, -20, -10), 10, QColor(0xFFF7F7FC));
}

CommonSearch::CommonSearch(QWidget* parent)
    : QWidget(parent)
{
    // The call happens during construction and therefore uses this class's own sizeHint, 21 by 21
    // after rounding 32 / 1.5.
    setFixedSize(sizeHint());
}

QSize CommonSearch::sizeHint() const { return {qRound(32 / 1.5), qRound(32 / 1.5)}; }

void CommonSearch::paintEvent(QPaintEvent* /*event*/)
{
    const QPixmap picture = uiAssetPixmap(QStringLiteral("zavezozor_search"), size());
    // A picture that could not be loaded leaves the widget empty at the same size, so the layout
    // around it does not move.
    if (!picture.isNull()) {
        QPainter(this).drawPixmap(0, 0, picture);
    }
}

} // namespace app
