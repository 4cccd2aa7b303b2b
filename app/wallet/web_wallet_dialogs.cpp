/*
 * Builds the bottom sheets with which a web page's wallet calls bind an account, set a payment
 * password or pay an order. The sheets share one base that draws the panel and its header and
 * closes itself through the overlay host. The bind, set-password and payment sheets start their
 * controller while being built and leave requests to it. The first two close it in their
 * destructor, while a running payment shares ownership and can finish after its sheet is gone. A
 * PIN goes from the keypad through a completion to the bind controller, or from the payment
 * sheet's own field straight into the payment request. WalletWebDialogs makes the sheets, and
 * installWebWalletDialogs() registers it with the web view.
 */
#include "app/wallet/web_wallet_dialogs.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/user_data.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace app {

namespace {

// The colours are 0xAARRGGBB. Style sheets here take six hex digits, so the alpha byte is masked
// off before formatting: 0xFFF4F3F7 becomes "f4f3f7". The bind dialog's style sheets spell the
// accent out as #6715FF, so a change of accent has to be made there too.
constexpr QRgb kWebWalletAccent = 0xFF6715FF;
constexpr QRgb kWebWalletInk = 0xFF1D1B26;
constexpr QRgb kWebWalletGrey = 0xFF918F99;
constexpr QRgb kWebWalletLine = 0xFFEDEBF2;
constexpr QRgb kWebWalletKeyFace = 0xFFF4F3F7;
constexpr int kWebWalletRadius = 16;

QLabel* webWalletLabel(const QString& shown, int size, QRgb color, Qt::Alignment alignment, QWidget* parent,
                       int weight = 400) {
    // fromRgba() keeps the alpha byte, which the paler captions rely on: 0xCCFFFFFF is white at
    // 204 of 255, about 80 %. Constructing a QColor directly from the QRgb would make them opaque.
    return makePlainLabel(shown, uiFont(size, weight), QColor::fromRgba(color), alignment, parent);
}

// A sheet shown over the window by the wallet itself: at the bottom, over a clear area whose tap closes it.
OverlayHost::Id showWebWalletSheet(QWidget* sheet) {
    OverlayHost* host = OverlayHost::currentFor("a web wallet dialog");
    if (!host) {
        // The sheet belongs to this function from the call on. Without a host nothing else would
        // delete it, so it goes here and the result is 0, the id closeSheet() also takes to mean
        // "not shown". Callers must not use their pointer after such a result.
        delete sheet;
        return 0;
    }
    OverlayOptions options;
    options.alignment = Qt::AlignBottom | Qt::AlignHCenter;
    options.maskColor = Qt::transparent;
    return host->showOverlay(sheet, options);
}

// The pay request outlives the dialog when it closes early; its outcome still reaches the page.
QCoro::Task<> runWebPayment(std::shared_ptr<PaymentController> controller, QString pin,
                            std::function<void(bool)> answer, std::function<void()> finished) {
    // The arguments are taken by value, so the coroutine's frame holds its own share of the
    // controller until the request ends. A reference to the dialog's member would dangle once the
    // dialog is deleted.
    co_await controller->passwordPayment(std::move(pin), std::move(answer), std::move(finished));
}

// Gives the shortest fixed-point text that reads back as the same double, so 0.1 shows as "0.1"
// without trailing noise. Whole values keep one decimal place, which sets them apart from the
// integer amounts webOrderAmountText() prints itself.
QString webWalletShortestDecimal(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // The buffer holds 64 characters. A value such as 1e70 needs 71 digits in fixed notation, so
    // to_chars reports an error and the general format gives "1e+70" instead.
    if (written.ec != std::errc()) {
        return QString::number(value);
    }
    // to_chars writes no terminating zero, so the length has to come from the end pointer it
    // returns.
    QString shown = QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
    // A whole value comes out without a point: 100.0 arrives here as "100" and leaves as "100.0".
    if (!shown.contains(QLatin1Char('.'))) {
        shown += QStringLiteral(".0");
    }
    return shown;
}

} // namespace

// A loose shape test, used to choose between the "email" and "phone" captions and not to validate
// an address. It wants exactly one "@", no white space, and a dot after the "@" with at least one
// character on either side, so "a@b" and a phone number both fail. The expression is static and
// therefore built only once.
bool looksLikeEmailAddress(const QString& text) {
    static const QRegularExpression address(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    return address.match(text).hasMatch();
}

// Collects what the bind dialog shows about the account. With status 2 the data comes from the IM
// fields of the user passed in; with any other status it comes from the stored preferences of the
// signed-in user. Fields without a source stay empty, and the dialog hides an empty contact line.
BindAccountInfo bindAccountInfo(const ClubUserModel& user, const UserData& preferences) {
    BindAccountInfo info;
    const QString colon = QStringLiteral("：");
    if (user.status == 2) {
        // imName packs up to three values: a name alone, or name, contact and avatar separated by
        // commas. "n,123,p" gives the name "n", the contact 123 under the "phone" caption and the
        // avatar "p". A missing imName splits into one empty part and so gives an empty name. With
        // two parts, or more than three, name, contact and avatar all stay empty and only the
        // account is filled.
        const QStringList parts = user.imName.value_or(QString()).split(QLatin1Char(','));
        if (parts.size() == 1) {
            info.name = parts.at(0);
        } else if (parts.size() == 3) {
            info.name = parts.at(0);
            info.contact =
                text(looksLikeEmailAddress(parts.at(1)) ? "email" : "phone") + colon + parts.at(1);
            info.avatar = parts.at(2);
        }
        info.account = user.imAccount.value_or(QString());
        return info;
    }
    info.name = preferences.nickName();
    info.avatar = preferences.avatar();
    const QString email = preferences.email();
    // The e-mail wins when there is one. Otherwise the phone is written with its area code, so 44
    // and 123 become "+44 123" after the caption and colon.
    info.contact = !email.isEmpty() ? text("email") + colon + email
                                    : text("phone") + colon + QStringLiteral("+") + preferences.areaCode() +
                                          QLatin1Char(' ') + preferences.phone();
    info.account = preferences.autoId();
    return info;
}

// Turns the order's amount into text in the form it was sent: an integer is dumped from the stored
// JSON value and stays "100", while a fractional type goes through webWalletShortestDecimal() and
// reads "100.0". A missing amount gives an empty text, which is not the same as an amount of zero.
QString webOrderAmountText(const OrderModel& order) {
    if (!order.amount) {
        return {};
    }
    if (order.amountIsInteger) {
        return QString::fromStdString(order.amountValue.dump());
    }
    return webWalletShortestDecimal(*order.amount);
}

// The currency code itself serves as the translation key, hence the conversion to UTF-8 for
// text(). A missing or empty code returns early, so no lookup is made with an empty key.
QString webCurrencyText(const std::optional<QString>& currency) {
    if (!currency || currency->isEmpty()) {
        return {};
    }
    const QByteArray key = currency->toUtf8();
    return text(key.constData());
}

// ---------------------------------------------------------------------------------------------------------

WebWalletSheet::WebWalletSheet(int height, QColor color, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
    , m_color(std::move(color)) {
    // The panel is painted by paintEvent(), so the style sheet engine is kept from drawing a
    // background of its own.
    setAttribute(Qt::WA_StyledBackground, false);
    setFixedHeight(height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Chooses white or dark header contents from the panel's brightness. qGray weighs red, green
    // and blue 11:16:5 over 32: the accent 6715FF gives 85 and counts as dark, while white gives
    // 255 and keeps the icon's own colours.
    const bool dark = qGray(m_color.rgb()) < 160;
    auto* header = new QWidget(this);
    header->setFixedHeight(56);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    auto* close = new ThrottleButton([this] { closeSheet(); },
                                     new AssetPicture(QStringLiteral("br_cancel"), QSizeF(24, 24),
                                                      dark ? std::optional<QColor>(Qt::white) : std::nullopt),
                                     header);
    close->setObjectName(QStringLiteral("br_cancel"));
    close->setFixedSize(32, 32);
    m_close = close;
    m_title = webWalletLabel(title, 18, dark ? 0xFFFFFFFF : kWebWalletInk, Qt::AlignCenter, header, 700);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    row->addWidget(close);
    row->addWidget(m_title, 1);
    // Balances the close icon, so the title sits in the middle.
    row->addSpacing(32);
    column->addWidget(header);
    // Subclasses fill this column through body(). Its stretch of 1 gives it all the height left
    // under the 56 pixel header, so a stretch or expanding widget added to it pushes the rest to
    // the bottom.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);
}

QString WebWalletSheet::title() const {
    return m_title->text();
}

// Makes a one-pixel rule owned by the sheet; the caller still has to add it to a layout. A plain
// QWidget paints no background by itself, so the colour goes into the palette and
// autoFillBackground makes it visible.
QWidget* WebWalletSheet::line(const QColor& color) {
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

// Asks the host for this sheet's id at the moment of closing instead of storing one. Calling it
// twice, or before the sheet is shown, does nothing as long as the host answers 0. Code that runs
// after this call should not count on the sheet's members.
void WebWalletSheet::closeSheet() {
    if (OverlayHost* host = OverlayHost::current()) {
        if (const OverlayHost::Id id = host->idOf(this); id != 0) {
            host->dismissId(id);
        }
    }
}

QSize WebWalletSheet::sizeHint() const {
    // Across the whole window: the overlay narrows it to the window's width.
    const int width = parentWidget() ? parentWidget()->width() : 800;
    // At least 360 wide whatever the parent: a parent of 300 gives 360, and a sheet without a
    // parent asks for 800. The height repeats the fixed height set in the constructor.
    return {std::max(width, 360), m_height};
}

void WebWalletSheet::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath path;
    // The path rounds all four corners. The rectangle filled afterwards starts one radius, 16
    // pixels, below the top and squares off the lower two, so the sheet sits flush on the window's
    // bottom edge.
    path.addRoundedRect(area, kWebWalletRadius, kWebWalletRadius);
    painter.fillPath(path, m_color);
    // Only the top corners are round.
    painter.fillRect(area.adjusted(0, kWebWalletRadius, 0, 0), m_color);
}

// ---------------------------------------------------------------------------------------------------------

ZavezozorPaymentPasswordDialog::ZavezozorPaymentPasswordDialog(std::function<void(const QString&)> completion,
                                                               int bottomInset, QWidget* parent)
    : WebWalletSheet(kHeight + bottomInset, Qt::white, text("payment_pwd_tips"), parent)
    , m_completion(std::move(completion)) {
    setObjectName(QStringLiteral("ZavezozorPaymentPasswordDialog"));
    body()->addWidget(line(QColor::fromRgba(kWebWalletLine)));
    body()->addSpacing(24);
    PasswordTextFieldStyle style;
    // Input comes from the on-screen keys alone: the field is read-only and just mirrors m_text,
    // which holds the digits.
    style.readOnly = true;
    m_field = new PasswordTextField({}, style, this);
    m_field->setObjectName(QStringLiteral("keypadPin"));
    // Focus given to the sheet as a whole is passed on to the PIN field.
    setFocusProxy(m_field->field());
    body()->addWidget(m_field, 0, Qt::AlignHCenter);
    body()->addSpacing(24);

    auto* keys = new QWidget(this);
    auto* grid = new QGridLayout(keys);
    // The inset was added to the sheet's height and is taken up again here as bottom margin, so
    // the keys keep their size and stay above it.
    grid->setContentsMargins(12, 0, 12, 12 + bottomInset);
    grid->setSpacing(8);
    // Creates one key, names it "key_" plus its label and places it in the grid. The name matters
    // twice: key() finds the button by it, and the style sheet below picks out "key_ok". The label
    // is also what touchKeyboard() receives, so the special labels "d", "ok" and "." must match
    // there.
    const auto addKey = [this, keys, grid](const QString& label, int row, int column, int rowSpan, int columnSpan) {
        auto* key = new QPushButton(keys);
        key->setObjectName(QStringLiteral("key_") + label);
        // Pressing a key must not take the focus from the PIN field.
        key->setFocusPolicy(Qt::NoFocus);
        key->setMinimumHeight(46);
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        key->setFont(uiFont(22, 500));
        if (label == QLatin1String("d")) {
            key->setIcon(QIcon(uiAssetFile(QStringLiteral("br_keyboard_delete"))));
            key->setIconSize(QSize(28, 28));
        } else if (label == QLatin1String("ok")) {
            key->setText(text("ok"));
        } else {
            key->setText(label);
        }
        // The label is copied into the handler, because the reference parameter is gone once
        // addKey returns.
        connect(key, &QPushButton::clicked, this, [this, label] { touchKeyboard(label); });
        grid->addWidget(key, row, column, rowSpan, columnSpan);
        return key;
    };
    const QString digits = QStringLiteral("123456789");
    // Fills three rows of three from the index: "6" has index 5, so it lands in row 1, column 2.
    for (int i = 0; i < digits.size(); ++i) {
        addKey(QString(digits.at(i)), i / 3, i % 3, 1, 1);
    }
    // The point is there to fill its cell; it is disabled, and touchKeyboard() ignores it as well.
    // Around the digits, "0" spans columns 1 and 2 of the last row, while delete and "ok" share
    // column 3 with two rows each.
    addKey(QStringLiteral("."), 3, 0, 1, 1)->setEnabled(false);
    addKey(QStringLiteral("0"), 3, 1, 1, 2);
    addKey(QStringLiteral("d"), 0, 3, 2, 1);
    addKey(QStringLiteral("ok"), 2, 3, 2, 1);
    keys->setStyleSheet(QStringLiteral(
                            "QPushButton { background: #%1; color: #%2; border: none; border-radius: 8px; }"
                            "QPushButton:disabled { color: #%3; }"
                            "QPushButton#key_ok { background: #%4; color: white; }"
                            "QPushButton#key_ok:disabled { background: #%5; }")
                            .arg(QString::number(kWebWalletKeyFace & 0xFFFFFF, 16), QStringLiteral("000000"),
                                 QString::number(kWebWalletGrey & 0xFFFFFF, 16),
                                 QString::number(kWebWalletAccent & 0xFFFFFF, 16), QStringLiteral("c7b3f5")));
    body()->addWidget(keys, 1);
    // Puts the keypad into its starting state: no digits yet, so "ok" is disabled.
    redraw();
}

ZavezozorPaymentPasswordDialog::~ZavezozorPaymentPasswordDialog() {
    // Empties the digits and the field's copy of them before the widgets go.
    m_text.clear();
    m_field->setText(QString());
}

void ZavezozorPaymentPasswordDialog::showEvent(QShowEvent* event) {
    WebWalletSheet::showEvent(event);
    m_field->field()->setFocus(Qt::OtherFocusReason);
}

QPushButton* ZavezozorPaymentPasswordDialog::key(const QString& label) const {
    return findChild<QPushButton*>(QStringLiteral("key_") + label);
}

// Exactly six digits, not at least six. touchKeyboard() tests the same length before it hands the
// PIN over, so the two have to change together.
bool ZavezozorPaymentPasswordDialog::okEnabled() const {
    return m_text.size() == 6;
}

// Handles every key by its label and finishes with redraw(), except after an accepted "ok". Digits
// are appended without a limit: a seventh turns "ok" off, and one delete brings it back. Delete on
// an empty PIN and "ok" at any other length change nothing.
void ZavezozorPaymentPasswordDialog::touchKeyboard(const QString& key) {
    if (key == QLatin1String("d")) {
        if (!m_text.isEmpty()) {
            m_text.chop(1);
        }
    } else if (key == QLatin1String("ok")) {
        if (m_text.size() == 6) {
            // PIN and completion are copied to locals first, because closeSheet() may end this
            // object's life. From there on only the locals are used, and the early return keeps
            // redraw() from touching the widgets.
            const QString pin = m_text;
            auto completion = m_completion;
            m_text.clear();
            m_field->setText(QString());
            // The keypad goes first; the dialog under it waits for what the completion does.
            closeSheet();
            if (completion) {
                completion(pin);
            }
            return;
        }
    } else if (key != QLatin1String(".")) {
        m_text.append(key);
    }
    redraw();
}

void ZavezozorPaymentPasswordDialog::redraw() {
    // The boxes show at most six marks; the count beyond them only keeps "ok" off.
    m_field->setText(m_text.left(6));
    if (QPushButton* ok = key(QStringLiteral("ok"))) {
        ok->setEnabled(okEnabled());
    }
}

// ---------------------------------------------------------------------------------------------------------

ZavezozorBindDialog::ZavezozorBindDialog(ClubUserModel user, std::unique_ptr<BindController> controller,
                                         std::function<void(const QString&)> completion, QWidget* parent)
    : WebWalletSheet(kHeight, Qt::white, text(user.status == 2 ? "unbind_im" : "bind_im"), parent)
    , m_user(std::move(user))
    , m_controller(std::move(controller))
    , m_completion(std::move(completion))
    , m_info(bindAccountInfo(m_user, UserData::instance())) {
    // The title was chosen from the argument before it was moved, since the base class is
    // initialised first. The account info is read from m_user and not from the emptied argument,
    // so m_user has to stay declared ahead of m_info.
    setObjectName(QStringLiteral("ZavezozorBindDialog"));
    // Started before the widgets exist, so the controller is running by the time the action button
    // can be tapped.
    m_controller->start();

    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("bindAccount"));
    block->setStyleSheet(QStringLiteral("#bindAccount { background: #6715FF; border-top-left-radius: 16px; "
                                        "border-top-right-radius: 16px; }"));
    block->setAttribute(Qt::WA_StyledBackground);
    auto* blockRow = new QHBoxLayout(block);
    blockRow->setContentsMargins(20, 20, 20, 20);
    blockRow->setSpacing(14);
    ImageLoadOptions avatarLook;
    avatarLook.radius = 60;
    avatarLook.width = 56;
    avatarLook.height = 56;
    m_avatar = new ImageLoad(m_info.avatar, avatarLook, block);
    blockRow->addWidget(m_avatar, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* name = webWalletLabel(m_info.name, 18, 0xFFFFFFFF, Qt::AlignLeft | Qt::AlignVCenter, block, 700);
    name->setObjectName(QStringLiteral("bindName"));
    auto* account = webWalletLabel(QStringLiteral("IM:") + m_info.account, 14, 0xFFFFFFFF,
                                   Qt::AlignLeft | Qt::AlignVCenter, block);
    account->setObjectName(QStringLiteral("bindAccountId"));
    auto* contact = webWalletLabel(m_info.contact, 14, 0xFFFFFFFF, Qt::AlignLeft | Qt::AlignVCenter, block);
    contact->setObjectName(QStringLiteral("bindContact"));
    // A hidden label takes no room in the layout, so an account without contact leaves no gap
    // under the other two lines.
    contact->setVisible(!m_info.contact.isEmpty());
    lines->addWidget(name);
    lines->addWidget(account);
    lines->addWidget(contact);
    lines->addStretch(1);
    blockRow->addLayout(lines, 1);
    auto* blockBox = new QHBoxLayout;
    blockBox->setContentsMargins(20, 12, 20, 0);
    blockBox->addWidget(block);
    body()->addLayout(blockBox);
    body()->addStretch(1);

    // Status 2 switches title, caption and account source together to unbinding. The tap takes the
    // same path either way: the keypad, then innerBindWallet().
    m_actionLabel = webWalletLabel(text(m_user.status == 2 ? "determine_unbinding" : "determine_binding"), 16,
                                   0xFFFFFFFF, Qt::AlignCenter, nullptr, 500);
    m_actionLabel->setObjectName(QStringLiteral("bindActionLabel"));
    m_actionLabel->setStyleSheet(QStringLiteral("background: #6715FF; border-radius: 10px;"));
    auto* action = new ThrottleButton([this] { openKeypad(); }, m_actionLabel, this);
    action->setObjectName(QStringLiteral("bindAction"));
    action->setFixedHeight(49);
    m_action = action;
    auto* actionBox = new QHBoxLayout;
    actionBox->setContentsMargins(20, 0, 20, 28);
    actionBox->addWidget(action);
    body()->addLayout(actionBox);
}

ZavezozorBindDialog::~ZavezozorBindDialog() {
    // Closing the controller keeps a late reply from running the completion after the dialog has
    // gone.
    m_controller->close();
}

QString ZavezozorBindDialog::actionText() const {
    return m_actionLabel->text();
}

// Opens the keypad on top and leaves this dialog where it is. The keypad closes itself before it
// calls back, so the request starts with this dialog on top again.
void ZavezozorBindDialog::openKeypad() {
    QPointer<ZavezozorBindDialog> self(this);
    auto* keypad = new ZavezozorPaymentPasswordDialog([self](const QString& pin) {
        // This dialog can be closed while the keypad is open. The guarded pointer is then null and
        // the PIN is dropped without a request.
        if (!self) {
            return;
        }
        // User and completion are passed as copies, so the running request does not depend on this
        // lambda, which goes away with the keypad.
        framework::startTask(self->m_controller->innerBindWallet(pin, self->m_user, self->m_completion),
                             QStringLiteral("web wallet binding"));
    });
    showWebWalletSheet(keypad);
}

// ---------------------------------------------------------------------------------------------------------

ZavezozorSetPaymentDialog::ZavezozorSetPaymentDialog(bool retry,
                                                     std::unique_ptr<SetPasswordPaymentController> controller,
                                                     QWidget* parent)
    : WebWalletSheet(kHeight, Qt::white, text(retry ? "modify_payment_pwd_tips" : "set_payment_pwd_tips"), parent)
    , m_controller(std::move(controller)) {
    setObjectName(QStringLiteral("ZavezozorSetPaymentDialog"));
    m_controller->start();
    body()->addWidget(line(QColor::fromRgba(kWebWalletLine)));
    body()->addSpacing(24);

    const UserData& user = UserData::instance();
    // Shows the e-mail if there is one, otherwise the phone in the same "+44 123" form as in
    // bindAccountInfo(), but without a caption.
    const QString contact = !user.email().isEmpty()
                                ? user.email()
                                : QStringLiteral("+") + user.areaCode() + QLatin1Char(' ') + user.phone();
    m_contact = webWalletLabel(contact, 16, kWebWalletInk, Qt::AlignLeft | Qt::AlignVCenter, this, 500);
    m_contact->setObjectName(QStringLiteral("setPasswordContact"));
    m_contact->setContentsMargins(28, 0, 28, 0);
    body()->addWidget(m_contact);
    body()->addSpacing(16);

    // The callbacks below borrow the controller that the dialog owns. They are good only as long
    // as the dialog lives and must not be handed to anything that outlasts it.
    SetPasswordPaymentController* reader = m_controller.get();
    CodeInputBoxOptions code;
    code.hintText = text("register_validator_code");
    code.textStyle = uiFont(16);
    // Built with its clear mark, which then follows the controller's flag.
    code.showClear = true;
    code.validator = [reader](const QString& value) { return reader->codeVerify(value); };
    code.onCode = [reader] { reader->codeClick(); };
    code.codeText = text("get_code_value");
    code.codeTextColor = QColor::fromRgba(kWebWalletGrey);
    code.height = 53.33;
    m_codeBox = new ZavezozorCodeInputBox(m_controller->codeInput, code, this);
    m_codeBox->setObjectName(QStringLiteral("setPasswordCode"));
    // The label inside the get-code button is looked up once and then updated by
    // followController(). It is null when the box has no such button or label, which
    // followController() and the accessors below allow for.
    m_codeLabel = m_codeBox->codeButton() ? m_codeBox->codeButton()->findChild<QLabel*>() : nullptr;
    // The filter sits on the inner input and not on the box, because the focus events arrive at
    // the input.
    m_codeBox->formField()->field()->installEventFilter(this);
    body()->addWidget(m_codeBox);
    body()->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(28, 0, 28, 28);
    buttons->setSpacing(16);
    const auto button = [this](const QString& label, QRgb background, QRgb ink, const QString& name,
                               std::function<void()> onTap) {
        auto* face = webWalletLabel(label, 16, ink, Qt::AlignCenter, nullptr, 500);
        // Padding to six digits keeps the colour valid when its leading bytes are zero: 0x0000FF
        // prints as "ff" and has to become "0000ff".
        face->setStyleSheet(QStringLiteral("background: #%1; border-radius: 10px;")
                                .arg(QString::number(background & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0'))));
        auto* tap = new ThrottleButton(std::move(onTap), face, this);
        tap->setObjectName(name);
        tap->setFixedHeight(49);
        return tap;
    };
    m_cancel = button(text("cancel"), kWebWalletKeyFace, kWebWalletInk, QStringLiteral("setPasswordCancel"),
                      [this] { closeSheet(); });
    m_next = button(text("next_step"), kWebWalletAccent, 0xFFFFFFFF, QStringLiteral("setPasswordNext"),
                    [reader] { reader->codeClick(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_next, 1);
    body()->addLayout(buttons);

    // All three values lead to the same redraw, which reads everything afresh from the controller,
    // so the order in which they change does not matter. The direct call afterwards shows the
    // starting state without waiting for a change.
    m_controller->showClear.listen(this, [this](bool) { followController(); });
    m_controller->codeCountdown.listen(this, [this](int) { followController(); });
    m_controller->codeButtonText.listen(this, [this](const QString&) { followController(); });
    followController();
}

ZavezozorSetPaymentDialog::~ZavezozorSetPaymentDialog() {
    if (m_codeBox) {
        // The filter goes first, so that no focus event reaches the controller once it is closed.
        m_codeBox->formField()->field()->removeEventFilter(this);
    }
    m_controller->close();
}

// Copies the input's focus into codeFocus and passes the event on, so the input still handles it.
// The watched object is not checked, because the filter is installed on the code input alone;
// watching a second widget would need that test.
bool ZavezozorSetPaymentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        m_controller->codeFocus.setValue(true);
    } else if (event->type() == QEvent::FocusOut) {
        m_controller->codeFocus.setValue(false);
    }
    return WebWalletSheet::eventFilter(watched, event);
}

void ZavezozorSetPaymentDialog::followController() {
    if (QWidget* clear = m_codeBox->clearButton()) {
        clear->setVisible(m_controller->showClear.value());
    }
    if (!m_codeLabel) {
        return;
    }
    // A count of 60, the controller's starting value, means that no count-down is running: the
    // button shows its fixed caption in grey. Any other count, such as 59, shows the controller's
    // own text in the accent colour. A different starting value would have to be changed here too.
    const bool idle = m_controller->codeCountdown.value() == 60;
    m_codeLabel->setText(idle ? text("get_code_value") : m_controller->codeButtonText.value());
    QPalette palette = m_codeLabel->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(idle ? kWebWalletGrey : kWebWalletAccent));
    m_codeLabel->setPalette(palette);
}

QString ZavezozorSetPaymentDialog::contactText() const {
    return m_contact->text();
}

QString ZavezozorSetPaymentDialog::codeButtonText() const {
    return m_codeLabel ? m_codeLabel->text() : QString();
}

QColor ZavezozorSetPaymentDialog::codeButtonColor() const {
    return m_codeLabel ? m_codeLabel->palette().color(QPalette::WindowText) : QColor();
}

// ---------------------------------------------------------------------------------------------------------

ZavezozorSelectCurrency::ZavezozorSelectCurrency(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ZavezozorSelectCurrency"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ZavezozorCurrencyDialog::ZavezozorCurrencyDialog(QWidget* parent)
    : WebWalletSheet(kHeight, QColor::fromRgba(kWebWalletAccent), text("payment_pwd_tips"), parent) {
    setObjectName(QStringLiteral("ZavezozorCurrencyDialog"));
    // White at alpha 60 of 255, roughly a quarter, so the rule shows as a faint line on the accent
    // colour.
    body()->addWidget(line(QColor(255, 255, 255, 60)));
    body()->addWidget(new ZavezozorSelectCurrency(this), 1);
}

// ---------------------------------------------------------------------------------------------------------

ZavezozorPaymentDialog::ZavezozorPaymentDialog(OrderModel order, std::function<void(bool)> completion,
                                               QWidget* parent)
    : WebWalletSheet(kHeight, QColor::fromRgba(kWebWalletAccent), text("payment_pwd_tips"), parent)
    , m_controller(std::make_shared<PaymentController>(std::move(order)))
    , m_completion(std::move(completion)) {
    setObjectName(QStringLiteral("ZavezozorPaymentDialog"));
    m_controller->start();
    // The order was moved into the controller, so the dialog reads it back from there and both
    // work from the same data.
    const OrderModel& shown = m_controller->order();
    const QColor faint(255, 255, 255, 60);
    body()->addWidget(line(faint));
    body()->addSpacing(20);
    m_description = webWalletLabel(shown.description.value_or(QString()), 15, 0xFFFFFFFF, Qt::AlignCenter, this);
    m_description->setObjectName(QStringLiteral("paymentDescription"));
    m_description->setWordWrap(true);
    body()->addWidget(m_description);
    body()->addSpacing(8);
    // Amount and currency are joined without a space. If one is missing the other stands alone,
    // and if both are missing the label is empty.
    m_amount = webWalletLabel(webOrderAmountText(shown) + webCurrencyText(shown.currency), 36, 0xFFFFFFFF,
                              Qt::AlignCenter, this, 700);
    m_amount->setObjectName(QStringLiteral("paymentAmount"));
    body()->addWidget(m_amount);
    body()->addSpacing(16);

    // Adds a caption and a value in one row. The value label is returned through the reference, so
    // the caller can name it and the text accessors can read it later.
    const auto addRow = [this](const char* key, QLabel*& value, const QString& valueText) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 8, 24, 8);
        row->addWidget(webWalletLabel(text(key), 15, 0xCCFFFFFF, Qt::AlignLeft | Qt::AlignVCenter, this));
        value = webWalletLabel(valueText, 15, 0xFFFFFFFF, Qt::AlignRight | Qt::AlignVCenter, this, 500);
        row->addWidget(value, 1);
        return row;
    };
    body()->addLayout(addRow("order_no", m_orderNo, shown.orderNo.value_or(QString())));
    m_orderNo->setObjectName(QStringLiteral("paymentOrderNo"));
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(24, 4, 24, 4);
    middle->addWidget(line(faint));
    body()->addLayout(middle);
    body()->addLayout(addRow("payee", m_payee, shown.payee.value_or(QString())));
    m_payee->setObjectName(QStringLiteral("paymentPayee"));

    auto* currencyRow = new QHBoxLayout;
    currencyRow->setContentsMargins(24, 8, 24, 8);
    currencyRow->addWidget(
        webWalletLabel(text("payment_currency"), 15, 0xCCFFFFFF, Qt::AlignLeft | Qt::AlignVCenter, this));
    m_currencyLabel = webWalletLabel(webCurrencyText(shown.currency), 15, 0xFFFFFFFF,
                                     Qt::AlignRight | Qt::AlignVCenter, nullptr, 500);
    auto* currency = new ThrottleButton([this] { openCurrencyDialog(); }, m_currencyLabel, this);
    currency->setObjectName(QStringLiteral("paymentCurrency"));
    m_currency = currency;
    currencyRow->addWidget(currency, 1);
    body()->addLayout(currencyRow);
    body()->addStretch(1);

    PasswordTextFieldStyle style;
    // Unlike the keypad's field, this one takes typing directly, and every change arrives in
    // pinChanged(). There is no confirm button.
    style.readOnly = false;
    style.boxColor = QColor(0xFFF6F2FF);
    style.borderColor = QColor(0xFFF6F2FF);
    m_field = new PasswordTextField([this](const QString& pin) { pinChanged(pin); }, style, this);
    m_field->setObjectName(QStringLiteral("paymentPin"));
    // The overlay focuses what it shows: the PIN input takes it.
    setFocusProxy(m_field->field());
    body()->addWidget(m_field, 0, Qt::AlignHCenter);
    body()->addSpacing(32);
}

ZavezozorPaymentDialog::~ZavezozorPaymentDialog() {
    // An empty text is shorter than six, so pinChanged() would return at once if the field
    // reported this change.
    m_field->setText(QString());
}

void ZavezozorPaymentDialog::showEvent(QShowEvent* event) {
    WebWalletSheet::showEvent(event);
    // The focus is taken only while the controller wants it and the field is still open for
    // typing. After a PIN has been sent both are switched off, so showing the dialog again does
    // not bring the input back.
    if (m_controller->passwordFocus.value() && !m_field->field()->isReadOnly()) {
        m_field->field()->setFocus(Qt::OtherFocusReason);
    }
}

// The sixth digit starts the payment. Shorter texts are ignored, and so is any change while a
// request is on its way.
void ZavezozorPaymentDialog::pinChanged(const QString& pin) {
    if (pin.size() != 6 || m_controller->paying.value()) {
        return;
    }
    // One payment per dialog: the PIN stays as typed until the dialog closes after the answer.
    m_field->field()->setReadOnly(true);
    m_field->field()->clearFocus();
    m_controller->passwordFocus.setValue(false);
    QPointer<ZavezozorPaymentDialog> self(this);
    // Closes the dialog kCloseDelayMs after the request has ended, whether it was paid or not. The
    // user may close the dialog during the request or during the delay, so the guarded pointer is
    // tested when the timer fires and not when it is set.
    auto finished = [self] {
        uiTimers().start(kCloseDelayMs, [self] {
            if (self) {
                self->closeSheet();
            }
        });
    };
    // The task gets a share of the controller and a copy of the completion, so the page receives
    // its answer even if the dialog is closed first.
    framework::startTask(runWebPayment(m_controller, pin, m_completion, std::move(finished)),
                         QStringLiteral("web wallet payment"));
}

void ZavezozorPaymentDialog::openCurrencyDialog() {
    // The currency sheet opens above this one, and the payment dialog with its typed digits stays
    // as it is. The id is not needed, because the sheet closes itself.
    showWebWalletSheet(new ZavezozorCurrencyDialog);
}

QString ZavezozorPaymentDialog::descriptionText() const {
    return m_description->text();
}
QString ZavezozorPaymentDialog::amountText() const {
    return m_amount->text();
}
QString ZavezozorPaymentDialog::orderNoText() const {
    return m_orderNo->text();
}
QString ZavezozorPaymentDialog::payeeText() const {
    return m_payee->text();
}
QString ZavezozorPaymentDialog::currencyText() const {
    return m_currencyLabel->text();
}

// ---------------------------------------------------------------------------------------------------------

QWidget* WalletWebDialogs::setPaymentDialog(bool wrongPassword) {
    // The flag only chooses the title: true shows "modify_payment_pwd_tips", false
    // "set_payment_pwd_tips". Like the two methods below, it returns a sheet without a parent that
    // is not shown yet, so the caller has to place it in an overlay; closeSheet() has no effect
    // before that.
    return new ZavezozorSetPaymentDialog(wrongPassword, std::make_unique<SetPasswordPaymentController>());
}

QWidget* WalletWebDialogs::bindDialog(const ClubUserModel& user, std::function<void(const QString&)> answer) {
    return new ZavezozorBindDialog(user, std::make_unique<BindController>(), std::move(answer));
}

QWidget* WalletWebDialogs::paymentDialog(const OrderModel& order, std::function<void(bool)> answer) {
    return new ZavezozorPaymentDialog(order, std::move(answer));
}

void installWebWalletDialogs() {
    // Ownership of the factory passes to the web view helper, which from then on can make these
    // dialogs for its pages.
    WebViewUtil::instance().setWalletDialogs(std::make_unique<WalletWebDialogs>());
}

} // namespace app
