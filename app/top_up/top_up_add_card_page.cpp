/*
 * Builds the add-account page around a TopUpAddCardController: title bar, connection banner, one
 * scrolling form and the "sure" button below it. The controller is settled before any child is
 * built, since its types choose the form and its inputs are bound to the fields by address. The
 * controller answers through canSubmit, which sets the button's look, and through imageUrl, which
 * makes redrawUpload rebuild the end of the upload row. Taps reach the controller through guarded
 * pointers and do nothing to it once it is gone.
 */
#include "app/top_up/top_up_add_card_page.h"

#include "app/top_up/top_up_add_card_controller.h"
#include "app/top_up/top_up_app_bar.h"
#include "app/top_up/top_up_bank_field.h"
#include "app/ui_kit/app_bars.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
// Written as AARRGGBB, but QColor ignores the alpha byte of a QRgb, so lowering it here would not
// make a colour translucent.
constexpr QRgb kAddInk = 0xFF1A1A1A;
constexpr QRgb kAddRed = 0xFFE53935;
constexpr QRgb kAddGrey = 0xFF8A8A99;

QString addText(const QString& key)
{
    return framework::translate(key);
}

// The bordered notice at the end of the bank form.
class BorderedNotice final : public QWidget {
public:
    BorderedNotice(const QString& text, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sameCardNotice"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_worning"), QSize(18, 18)));
        // Aligned to the top so that the icon stays beside the first line when the text wraps.
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* label = makePlainLabel(text, uiFont(12), QColor(0xFFB26A00), Qt::AlignLeft | Qt::AlignVCenter, this);
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen of width 1 is centred on its path, so the path is inset by half a pixel. In a
        // widget 300 wide it runs from 0.5 to 299.5 and the border covers 0 to 300, with nothing
        // cut off at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, QColor(0xFFFFF8EC));
        painter.setPen(QPen(QColor(0xFFF2B33D), 1));
        painter.drawPath(path);
    }
};

// Takes the focus from whichever widget of the application holds it, which ends typing in a field;
// without a focused widget nothing happens.
void dropAddFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}
} // namespace

TopUpAddCardPage::TopUpAddCardPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TopUpAddCardPage"));
    // A QWidget subclass paints a stylesheet background only with this attribute. The rule below
    // selects by object name, so it must match the name set above, and it does not spread to the
    // child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TopUpAddCardPage { background: white; }"));
    m_controller = framework::Registry::instance().tryFind<TopUpAddCardController>();
    if (!m_controller) {
        // Without a registered controller the page owns one built without arguments, so the code
        // below can rely on m_controller being set.
        m_fallback = std::make_unique<TopUpAddCardController>();
        m_controller = m_fallback.get();
    }
    TopUpAddCardController& c = *m_controller;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = makePlainLabel(addText(c.titleKey()), uiFont(17, 700), QColor(kAddInk), Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("addCardTitle"));
    column->addWidget(topUpAppBar(m_title, {}, this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form takes the viewport's width, so it scrolls only vertically; when it is shorter than
    // the viewport, the stretch at its end takes the spare height.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Chosen once: a later change of goldType or paymentType does not rebuild the form.
    QWidget* form = c.isBankForm() ? buildAddCardInformation(scroll) : buildAddCardInformationAliPay(scroll);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    MyButtonOptions look;
    look.width = kFillWidth;
    look.height = 56;
    // The first look is read here; later changes arrive through the listener at the end of the
    // constructor.
    look.enabled = c.canSubmit.value();
    QPointer<TopUpAddCardController> self(&c);
    m_sure = new MyButton([self] {
        dropAddFocus();
        if (self) {
            self->onSure();
        }
    }, addText(QStringLiteral("sure")), look, this);
    m_sure->setObjectName(QStringLiteral("addCardSure"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(16, 10, 16, 24);
    foot->addWidget(m_sure);
    column->addLayout(foot);
    c.canSubmit.listen(this, [this](bool can) { m_sure->setEnabledLook(can); });
}

TopUpAddCardPage::~TopUpAddCardPage() = default;

// The e-wallet form files its fields under the controller's own label keys, so the key depends on
// the payment type: with type 3 the name field is "card_name_ali_pay", and asking for "card_name"
// gives null.
CommenTextFiled* TopUpAddCardPage::field(const QString& labelKey) const
{
    for (const auto& [key, shown] : m_fields) {
        if (key == labelKey) {
            return shown;
        }
    }
    return nullptr;
}

QWidget* TopUpAddCardPage::buildAddCardInformation(QWidget* parent)
{
    TopUpAddCardController& c = *m_controller;
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("bankForm"));
    form->setStyleSheet(QStringLiteral("#bankForm { background: white; }"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    // Makes one labelled field, binds it to a controller input and files it under the untranslated
    // key, so that field() works in every language. The field holds the input's address, so the
    // input must stay in place while the field is in use.
    const auto add = [&](const char* label, const QString& hint, TextInput& input, CommenTextFiledOptions options) {
        options.labelText = addText(QString::fromLatin1(label));
        options.hintText = hint;
        options.controller = &input;
        auto* shown = new CommenTextFiled(std::move(options), form);
        m_fields.append({QString::fromLatin1(label), shown});
        column->addWidget(shown);
        return shown;
    };
    CommenTextFiledOptions holder;
    // The controller's name listener applies the same filter to whatever reaches the input. Both
    // must go on sharing filterHolderName, or the field and the listener would rewrite each
    // other's text.
    if (c.goldType == 6) {
        holder.inputFormatters.push_back([](const QString&, const QString& after) {
            return TopUpAddCardController::filterHolderName(after);
        });
    }
    add("card_name", addText(QStringLiteral("card_name")), c.cardNameController, std::move(holder));
    // Depends on the signed-in wallet and not on goldType, the same condition under which onSure
    // refuses a name that is not English.
    if (TopUpAddCardController::walletNeedsEnglishName()) {
        m_englishNotice = makePlainLabel(addText(QStringLiteral("Account name support only English characters")),
                                         uiFont(12, 600), QColor(kAddRed), Qt::AlignLeft | Qt::AlignVCenter, form);
        m_englishNotice->setObjectName(QStringLiteral("englishNameNotice"));
        m_englishNotice->setContentsMargins(23, 0, 16, 0);
        column->addWidget(m_englishNotice);
    }
    m_bankPicker = topUpBankField(c, form);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(16, 0, 16, 0);
    pickerRow->addWidget(m_bankPicker);
    column->addLayout(pickerRow);
    add("bank_name", addText(QStringLiteral("bank_name")), c.bankNameController, {});
    CommenTextFiledOptions number;
    number.numbersOnly = true;
    add("card_number", QStringLiteral("**** **** **** ****"), c.cardNumberController, std::move(number));
    add("address", addText(QStringLiteral("type_here")), c.addressController, {});
    CommenTextFiledOptions contact;
    contact.keyboardType = Qt::ImhDialableCharactersOnly;
    add("contact_information", addText(QStringLiteral("type_here")), c.contactController, std::move(contact));
    // Since isBankForm() led here, a gold type other than 6 means payment type 1.
    if (c.goldType != 6) {
        auto* notice = new BorderedNotice(addText(QStringLiteral("Please fill in the same BankCard information")), form);
        auto* noticeRow = new QHBoxLayout;
        noticeRow->setContentsMargins(16, 4, 16, 0);
        noticeRow->addWidget(notice);
        column->addLayout(noticeRow);
    }
    column->addStretch(1);
    return form;
}

QWidget* TopUpAddCardPage::buildAddCardInformationAliPay(QWidget* parent)
{
    TopUpAddCardController& c = *m_controller;
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("walletForm"));
    form->setStyleSheet(QStringLiteral("#walletForm { background: white; }"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    CommenTextFiledOptions name;
    name.labelText = addText(c.nameLabelKey());
    name.hintText = addText(QStringLiteral("type_here"));
    name.controller = &c.aliNameController;
    auto* nameField = new CommenTextFiled(std::move(name), form);
    m_fields.append({c.nameLabelKey(), nameField});
    column->addWidget(nameField);
    CommenTextFiledOptions number;
    number.labelText = addText(c.numberLabelKey());
    number.hintText = addText(QStringLiteral("type_here"));
    number.controller = &c.aliNumberController;
    number.numbersOnly = true;
    auto* numberField = new CommenTextFiled(std::move(number), form);
    m_fields.append({c.numberLabelKey(), numberField});
    column->addWidget(numberField);
    // checkSubmitStatus demands a picture under this same condition; showing the row under another
    // one could leave "sure" disabled with no way to add the picture.
    if (c.asksPaymentCode()) {
        column->addWidget(uploadImageWidget(form));
    }
    auto* notice = makePlainLabel(addText(c.noticeKey()), uiFont(12), QColor(kAddGrey),
                                  Qt::AlignLeft | Qt::AlignVCenter, form);
    notice->setObjectName(QStringLiteral("sameAccountNotice"));
    notice->setWordWrap(true);
    notice->setContentsMargins(23, 4, 16, 0);
    column->addWidget(notice);
    column->addStretch(1);
    return form;
}

QWidget* TopUpAddCardPage::uploadImageWidget(QWidget* parent)
{
    QPointer<TopUpAddCardController> self(m_controller.data());
    auto* row = new TapArea([self] {
        if (self) {
            framework::startTask(self->pickImage(), QStringLiteral("club payment code"));
        }
    }, parent);
    row->setObjectName(QStringLiteral("uploadPaymentCode"));
    row->setCursor(Qt::PointingHandCursor);
    // The thumbnail is 81 high and the margins add 4 and 4, 89 in all, so the row keeps its height
    // when the prompt and the picture change places.
    row->setMinimumHeight(96);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(23, 4, 16, 4);
    line->setSpacing(4);
    line->addWidget(makePlainLabel(QStringLiteral("*"), uiFont(14, 700), QColor(kAddRed),
                                   Qt::AlignLeft | Qt::AlignVCenter, row));
    line->addWidget(makePlainLabel(addText(QStringLiteral("upload_payment_code")), uiFont(14, 700), QColor(kAddInk),
                                   Qt::AlignLeft | Qt::AlignVCenter, row));
    line->addStretch(1);
    // Set before the first redrawUpload, which returns at once while m_upload is null.
    m_upload = row;
    m_controller->imageUrl.listen(this, [this](const QString&) { redrawUpload(); });
    redrawUpload();
    return row;
}

void TopUpAddCardPage::redrawUpload()
{
    if (!m_upload || !m_controller) {
        return;
    }
    // The cast holds because uploadImageWidget gives the row a QHBoxLayout; another layout type
    // there needs a change here.
    auto* line = static_cast<QHBoxLayout*>(m_upload->layout());
    if (m_uploadEnd) {
        line->removeWidget(m_uploadEnd);
        m_uploadEnd->hide();
        // This can run inside the cancel chip's own tap: cancelImage empties imageUrl, whose
        // listener calls this method. The chip is a child of the old end widget, so deleting that
        // at once would destroy the chip while its handler is still running. The deletion waits
        // for the event loop, and hide() keeps the old widget out of sight until then.
        m_uploadEnd->deleteLater();
        m_uploadEnd = nullptr;
        // The chip goes with its parent, so cancelChip() must not hand it out any longer.
        m_cancelChip = nullptr;
    }
    const QString image = m_controller->imageUrl.value();
    auto* end = new QWidget(m_upload);
    if (image.isEmpty()) {
        auto* row = new QHBoxLayout(end);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(makePlainLabel(addText(QStringLiteral("upload")), uiFont(13), QColor(kAddGrey),
                                      Qt::AlignRight | Qt::AlignVCenter, end));
        auto* arrow = new QLabel(end);
        arrow->setPixmap(uiAssetPixmap(QStringLiteral("lc_arrow_right"), QSize(16, 16)));
        row->addWidget(arrow);
    } else {
        end->setFixedSize(90, 81);
        ImageLoadOptions look;
        look.width = 90;
        look.height = 81;
        look.radius = 6;
        auto* thumbnail = new ImageLoad(image, look, end);
        thumbnail->setObjectName(QStringLiteral("paymentCodeThumbnail"));
        thumbnail->setGeometry(0, 0, 90, 81);
        QPointer<TopUpAddCardController> self(m_controller.data());
        // Created after the thumbnail, so it is stacked above it; both are placed by hand, as this
        // end widget has no layout.
        auto* chip = new ActionButton(QStringLiteral("cancel"), [self] {
            if (self) {
                self->cancelImage();
            }
        }, end);
        chip->setObjectName(QStringLiteral("paymentCodeCancel"));
        chip->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 140); color: white; border-radius: 4px;"));
        chip->adjustSize();
        // Needs the width that adjustSize has just set: a chip 40 wide goes to x = 90 - 40 - 2 =
        // 48, two pixels from the right edge.
        chip->move(90 - chip->width() - 2, 2);
        m_cancelChip = chip;
    }
    // Added behind the row's stretch, which pushes it to the right edge.
    line->addWidget(end, 0, Qt::AlignVCenter);
    m_uploadEnd = end;
}

void TopUpAddCardPage::mousePressEvent(QMouseEvent* event)
{
    // A press arrives here when no child has taken it, for instance one on blank space, and so
    // closes the editing of a field.
    dropAddFocus();
    QWidget::mousePressEvent(event);
}

} // namespace app
