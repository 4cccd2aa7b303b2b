#include "app/ui_kit/send_file_dialog.h"

#include "app/core/config.h"
#include "app/service/files/image_utils.h"
#include "app/service/local_files.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialog_colors.h"
#include "app/ui_kit/edit_photo_dialog.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace app {

namespace {

constexpr QRgb kLilacHover = 0xFFF1ECFF;
constexpr QRgb kCardBorder = 0xFFE8E8EE;
constexpr QRgb kButtonHighlight = 0xFF6715FF;

enum class Glyph { edit, crop, remove, file };

// An icon of the dialog: its asset when the app has one, else a small drawing, so the dialog keeps its
// layout and meaning without the picture files.
class GlyphIcon final : public QWidget {
public:
    GlyphIcon(Glyph glyph, QString asset, int side, QString label = {}, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_pixmap(uiAssetPixmap(asset, QSize(side, side)))
        , m_label(std::move(label))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (!m_pixmap.isNull()) {
            painter.drawPixmap(rect(), m_pixmap);
        } else {
            QPen pen(QColor(0xFF555555), 1.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            switch (m_glyph) {
            case Glyph::edit: {
                painter.drawRect(box.adjusted(0, box.height() * 0.2, -box.width() * 0.2, 0));
                painter.drawLine(QPointF(box.right(), box.top()), QPointF(box.center().x(), box.center().y()));
                break;
            }
            case Glyph::crop: {
                const qreal a = box.width() * 0.25;
                painter.drawLine(QPointF(box.left() + a, box.top()), QPointF(box.left() + a, box.bottom() - a));
                painter.drawLine(QPointF(box.left() + a, box.bottom() - a), QPointF(box.right(), box.bottom() - a));
                painter.drawLine(QPointF(box.left(), box.top() + a), QPointF(box.right() - a, box.top() + a));
                painter.drawLine(QPointF(box.right() - a, box.top() + a), QPointF(box.right() - a, box.bottom()));
                break;
            }
            case Glyph::remove: {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xFFFF5A5F));
                painter.drawEllipse(box);
                painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
                const QRectF cross = box.adjusted(box.width() * 0.3, box.height() * 0.3, -box.width() * 0.3,
                                                  -box.height() * 0.3);
                painter.drawLine(cross.topLeft(), cross.bottomRight());
                painter.drawLine(cross.topRight(), cross.bottomLeft());
                break;
            }
            case Glyph::file: {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xFF7B61FF));
                painter.drawRoundedRect(box.adjusted(box.width() * 0.12, 0, -box.width() * 0.12, 0), 4, 4);
                break;
            }
            }
        }
        if (!m_label.isEmpty()) {
            painter.setPen(Qt::white);
            painter.setFont(uiFont(11, 600));
            painter.drawText(rect(), Qt::AlignCenter, m_label);
        }
    }

private:
    Glyph m_glyph;
    QPixmap m_pixmap;
    QString m_label;
};

// The receiver's picture: a rounded square for a group, a circle otherwise.
class ReceiverAvatar final : public QWidget {
public:
    ReceiverAvatar(const SendFileConversation& conversation, QWidget* parent)
        : QWidget(parent)
        , m_group(conversation.isGroup)
        , m_initial(conversation.name.left(1).toUpper())
    {
        const int side = m_group ? 48 : 43;
        setFixedSize(side, side);
        if (!conversation.avatarPath.isEmpty()) {
            QImageReader reader(conversation.avatarPath);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull()) {
                m_picture = QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatioByExpanding,
                                                            Qt::SmoothTransformation));
            }
        }
    }
    [[nodiscard]] bool isGroup() const { return m_group; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        if (m_group) {
            clip.addRoundedRect(QRectF(rect()), 5, 5);
        } else {
            clip.addEllipse(QRectF(rect()));
        }
        painter.setClipPath(clip);
        if (!m_picture.isNull()) {
            painter.drawPixmap(rect(), m_picture);
            return;
        }
        painter.fillRect(rect(), QColor(0xFFB9A5FF));
        painter.setPen(Qt::white);
        painter.setFont(uiFont(18, 600));
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    bool m_group;
    QString m_initial;
    QPixmap m_picture;
};

// The picture of picture mode, scaled down into its area when larger.
class PictureView final : public QWidget {
public:
    PictureView(const QString& path, QWidget* parent)
        : QWidget(parent)
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        m_image = reader.read();
        setMinimumHeight(80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSize shown = m_image.size();
        if (shown.width() > width() || shown.height() > height()) {
            shown.scale(size(), Qt::KeepAspectRatio);
        }
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(rect().center());
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

QString afterLastDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

ThrottleButton* glyphButton(Glyph glyph, const QString& asset, int side, std::function<void()> onTap, QWidget* parent)
{
    auto* button = new ThrottleButton(std::move(onTap), new GlyphIcon(glyph, asset, side), parent);
    button->setFixedSize(side, side);
    return button;
}

} // namespace

QString formatFileSize(qint64 bytes) { return LocalFiles::formatBytes(bytes); }

QString fileRowExtension(const QString& fileName)
{
    const QString lower = fileName.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : lower.mid(dot + 1);
}

bool isEditablePicture(const QString& fileName)
{
    const QString extension = fileRowExtension(fileName);
    return !extension.isEmpty() && Config::supportImagesFileExtends().contains(extension);
}

QString singleFileIconName(const QString& fileName)
{
    return Config::fileTypeIconMap().value(afterLastDot(fileName), QStringLiteral("icon_file_type_unknown"));
}

// ---- SendFileRow

SendFileRow::SendFileRow(QString path, int index, std::function<void()> onEdit, std::function<void()> onCrop,
                         std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_index(index)
{
    setFixedHeight(SendFileDialog::kRowHeight);
    setAttribute(Qt::WA_Hover);
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    m_extension = fileRowExtension(name);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(new GlyphIcon(Glyph::file, QStringLiteral("pc_file"), 53, m_extension, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    m_name = makePlainLabel(QString(), uiFont(14, 600), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_name->setProperty("fullText", name.toLower());
    m_name->setMinimumWidth(40);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_name);
    m_size = makePlainLabel(QString(), uiFont(12), QColor::fromRgba(kFileDetailGrey), Qt::AlignLeft | Qt::AlignVCenter,
                            this);
    m_size->setMinimumHeight(m_size->fontMetrics().height());
    texts->addWidget(m_size);
    texts->addStretch();
    layout->addLayout(texts, 1);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    if (isEditablePicture(name)) {
        m_edit = glyphButton(Glyph::edit, QStringLiteral("edit_note"), 16, std::move(onEdit), m_actions);
        m_crop = glyphButton(Glyph::crop, QStringLiteral("crop"), 16, std::move(onCrop), m_actions);
        actions->addWidget(m_edit);
        actions->addWidget(m_crop);
    }
    m_delete = glyphButton(Glyph::remove, QStringLiteral("br_file_delete2"), 27, std::move(onDelete), m_actions);
    actions->addWidget(m_delete);
    m_actions->setVisible(false);
    layout->addWidget(m_actions);
    readLength();
}

void SendFileRow::readLength()
{
    // A file on a slow or network drive must not hold the dialog up; the watcher is the row's, so a row
    // rebuilt away meanwhile takes no answer.
    auto* watcher = new QFutureWatcher<qint64>(this);
    connect(watcher, &QFutureWatcher<qint64>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const qint64 length = watcher->result();
        // Unreadable: the size line stays empty.
        if (length >= 0) {
            m_length = length;
            m_sizeText = length == 0 ? keyText("unknown") : formatFileSize(length);
            m_size->setText(m_sizeText);
        }
        Q_EMIT sizeRead();
    });
    watcher->setFuture(QtConcurrent::run([path = m_path]() -> qint64 {
        if (path.isEmpty()) {
            return 0;
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.size() : -1;
    }));
}

QString SendFileRow::nameText() const { return m_name->property("fullText").toString(); }

void SendFileRow::setShowHiddenWidget(bool show)
{
    if (show == m_showHiddenWidget) {
        return;
    }
    m_showHiddenWidget = show;
    m_actions->setVisible(show);
    update();
}

void SendFileRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_showHiddenWidget) {
        painter.fillRect(rect(), QColor::fromRgba(kLilacHover));
    }
    // The name is cut to the width it has now, with an ellipsis.
    const QString full = nameText();
    const QString shown = m_name->fontMetrics().elidedText(full, Qt::ElideRight, m_name->width());
    if (m_name->text() != shown) {
        m_name->setText(shown);
    }
}

void SendFileRow::enterEvent(QEnterEvent*) { setShowHiddenWidget(true); }
void SendFileRow::leaveEvent(QEvent*) { setShowHiddenWidget(false); }

// ---- SendFileDialog

void takeOverInput(AtTextSpanController& description, const AtTextSpanController& input)
{
    description.isAtEnabled = input.isAtEnabled;
    description.setValue(input.text.value(), input.selectionBase.value());
    // std::vector copies its elements: the description edits its own list.
    description.atList = input.atList;
    description.cachedText = input.cachedText;
    description.oldIndex = input.oldIndex;
    description.currentIndex = input.currentIndex;
}

SendFileDialog::SendFileDialog(SendFileDialogParams params, QWidget* parent)
    : QWidget(parent)
    , m_params(std::move(params))
    , m_descriptionController(std::make_unique<AtTextSpanController>())
{
    if (m_params.chatInput) {
        takeOverInput(*m_descriptionController, *m_params.chatInput);
    } else {
        const QString& text = m_params.conversation.inputText;
        m_descriptionController->setValue(text, int(text.size()));
    }
    m_text = m_descriptionController->text.value();
    // Each change of the description is kept as the conversation's input text; the conversation input's
    // own controller is left alone.
    m_descriptionController->text.listen(this, [this](const QString& text) {
        if (text == m_text) {
            return;
        }
        m_text = text;
        if (m_params.chat.setInputText) {
            m_params.chat.setInputText(text);
        }
    });
    setAcceptDrops(true);
    setMaximumWidth(kMaxWidth);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    resize(kMaxWidth, kMaxHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    if (m_params.onRegisterRefresh) {
        m_params.onRegisterRefresh([self = QPointer<SendFileDialog>(this)] {
            if (self) {
                self->rebuild();
            }
        });
    }
}

SendFileDialog::~SendFileDialog()
{
    // The description inputs (also of bodies a rebuild left for deletion) point at the controller: they go
    // first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

SendFileDialog* SendFileDialog::show(SendFileDialogParams params)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return nullptr;
    }
    auto* dialog = new SendFileDialog(std::move(params));
    dialog->setFixedSize(kMaxWidth, std::clamp(host->window()->height() - 40, kMinHeight, kMaxHeight));
    OverlayOptions options;
    options.clickMaskDismiss = false;
    dialog->m_overlayId = host->showOverlay(dialog, options);
    return dialog;
}

SendFileDialog::Mode SendFileDialog::mode() const
{
    if (m_params.files && !m_params.files->isEmpty()) {
        return Mode::multiFile;
    }
    if (m_params.picturePath && !m_params.picturePath->isEmpty()) {
        return Mode::picture;
    }
    return Mode::singleFile;
}

QString receiverCaption()
{
    return keyText("send_user").trimmed() + QStringLiteral(":");
}

QString SendFileDialog::sendButtonText() const
{
    const bool single = !m_params.files && m_params.fileName && !m_params.fileName->isEmpty();
    const qsizetype count = single ? 1 : (m_params.files ? m_params.files->size() : 0);
    return keyText("send") + QStringLiteral("(") + QString::number(count) + QStringLiteral(")");
}

QList<SendFileRow*> SendFileDialog::rows() const
{
    return m_body ? m_body->findChildren<SendFileRow*>() : QList<SendFileRow*>{};
}

void SendFileDialog::rebuild()
{
    // A dialog's whole contents are made again from its state, as a rebuild of its parts would risk
    // showing a list and a count that disagree.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_pictureArea = nullptr;
    m_pictureButtons[0] = m_pictureButtons[1] = m_pictureButtons[2] = nullptr;
    m_singleIcon.clear();

    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);

    column->addWidget(makePlainLabel(receiverCaption(), uiFont(16, 600), Qt::black,
                                     Qt::AlignLeft | Qt::AlignVCenter, m_body));
    column->addWidget(new ReceiverAvatar(m_params.conversation, m_body), 0, Qt::AlignLeft);
    auto* name = makePlainLabel(QString(), uiFont(14), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, m_body);
    name->setMaximumWidth(295);
    name->setText(name->fontMetrics().elidedText(m_params.conversation.name, Qt::ElideRight, 295));
    name->setObjectName(QStringLiteral("receiverName"));
    column->addWidget(name);

    column->addWidget(buildFileArea(), 1);

    // One line, built but kept hidden: the conversation's typed text travels as the description.
    m_description = new AtTextEdit(m_descriptionController.get(), m_body);
    m_description->setPlaceholderText(keyText("add_text_description"));
    m_description->setFixedHeight(30);
    m_description->setLineWrapMode(QTextEdit::NoWrap);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_description->setVisible(false);
    column->addWidget(m_description);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    MyButtonOptions plain;
    plain.width = 173;
    plain.height = 43;
    plain.backgroundColor = QColor(0xFFF2F2F5);
    plain.textColor = Qt::black;
    m_cancel = new MyButton([this] { cancel(); }, keyText("cancel"), plain, m_body);
    MyButtonOptions highlighted = plain;
    highlighted.backgroundColor = QColor::fromRgba(kButtonHighlight);
    highlighted.textColor = Qt::white;
    m_send = new MyButton([this] { send(); }, sendButtonText(), highlighted, m_body);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    m_layout->addWidget(m_body);
    m_body->show();

    if (!m_dragTip) {
        m_dragTip = new QWidget(this);
        m_dragTip->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* tipLayout = new QVBoxLayout(m_dragTip);
        QColor tipColor(Qt::white);
        tipColor.setAlphaF(0.55);
        tipLayout->addWidget(makePlainLabel(keyText("drag_drop_tip"), uiFont(18), tipColor, Qt::AlignCenter, m_dragTip));
        m_dragTip->setAutoFillBackground(false);
        m_dragTip->installEventFilter(this);
    }
    m_dragTip->setVisible(m_dragging);
    m_dragTip->raise();
    resizeEvent(nullptr);
}

QWidget* SendFileDialog::buildFileArea()
{
    switch (mode()) {
    case Mode::multiFile: {
        const QStringList files = m_params.files->value();
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < files.size(); ++i) {
            rows->addWidget(new SendFileRow(
                files.at(i), i, [this, i] { editFile(i); }, [this, i] { cropFile(i); }, [this, i] { deleteFile(i); },
                list));
        }
        rows->addStretch();
        if (files.size() == 1) {
            list->setParent(m_body);
            return list;
        }
        auto* scroll = new QScrollArea(m_body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        return scroll;
    }
    case Mode::picture: {
        auto* area = new QWidget(m_body);
        area->setAttribute(Qt::WA_Hover);
        area->installEventFilter(this);
        auto* stack = new QVBoxLayout(area);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(new PictureView(*m_params.picturePath, area), 1);
        auto* buttons = new QWidget(area);
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        m_pictureButtons[0] =
            glyphButton(Glyph::edit, QStringLiteral("edit_note"), 16, [this] { editPicture(); }, buttons);
        m_pictureButtons[1] =
            glyphButton(Glyph::crop, QStringLiteral("crop"), 16, [this] { cropPicture(); }, buttons);
        m_pictureButtons[2] = glyphButton(Glyph::remove, QStringLiteral("br_file_delete2"), 27,
                                          [this] { deleteFile(0); }, buttons);
        for (QWidget* button : m_pictureButtons) {
            row->addWidget(button);
        }
        buttons->setVisible(m_pictureHover);
        stack->addWidget(buttons);
        m_pictureArea = area;
        return area;
    }
    case Mode::singleFile:
        break;
    }
    auto* holder = new QWidget(m_body);
    if (!m_params.fileName) {
        return holder;
    }
    const QString fileName = *m_params.fileName;
    m_singleIcon = singleFileIconName(fileName);
    auto* card = new QFrame(holder);
    card->setObjectName(QStringLiteral("singleFileCard"));
    card->setStyleSheet(QStringLiteral("#singleFileCard { background: white; border: 1px solid #%1; border-radius: 8px; }")
                            .arg(kCardBorder & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    auto* row = new QHBoxLayout(card);
    ImageUtils::Look iconLook;
    iconLook.width = 48;
    iconLook.height = 48;
    row->addWidget(ImageUtils::assetsImagePng(m_singleIcon, iconLook, card));
    auto* texts = new QVBoxLayout;
    auto* name = makePlainLabel(QString(), uiFont(14, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, card);
    name->setText(name->fontMetrics().elidedText(fileName, Qt::ElideRight, 280));
    texts->addWidget(name);
    texts->addWidget(makePlainLabel(m_params.sizeText.value_or(QString()), uiFont(12),
                                    QColor::fromRgba(kFileDetailGrey), Qt::AlignLeft | Qt::AlignVCenter,
                                    card));
    row->addLayout(texts, 1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    column->addStretch();
    return holder;
}

void SendFileDialog::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_overlayId) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*m_overlayId);
        }
    } else {
        hide();
    }
    Q_EMIT closed();
}

void SendFileDialog::cancel()
{
    if (m_params.onCancel) {
        m_params.onCancel();
    }
    close();
}

void SendFileDialog::send()
{
    if (m_params.onSend) {
        m_params.onSend(m_text);
    }
}

void SendFileDialog::deleteFile(int index)
{
    const Mode now = mode();
    if (now == Mode::picture || (now == Mode::multiFile && m_params.files->size() == 1)) {
        close();
        if (m_params.onCancel) {
            m_params.onCancel();
        }
        return;
    }
    if (now == Mode::multiFile && index >= 0 && index < m_params.files->size()) {
        m_params.files->removeAt(index);
        rebuild();
    }
}

void SendFileDialog::replaceFile(int index, const QString& path)
{
    if (!m_params.files || index < 0 || index >= m_params.files->size()) {
        return;
    }
    m_params.files->update([&](QList<QString>& list) { list[index] = path; });
    rebuild();
}

void SendFileDialog::cropFile(int index)
{
    if (!m_params.files || index < 0 || index >= m_params.files->size()) {
        return;
    }
    const PhotoDialogRelease release = beginPhotoEditing();
    // The crop reports the entry it was opened on, so a list that changed meanwhile keeps its order.
    const QString original = m_params.files->at(index);
    auto onDone = [self = QPointer<SendFileDialog>(this), index, original](const QString& path) {
        if (!self || !self->m_params.files) {
            return;
        }
        const QStringList& files = self->m_params.files->value();
        const int at = index < files.size() && files.at(index) == original ? index : int(files.indexOf(original));
        self->replaceFile(at, path);
    };
    PCCropPhotoDialog::show(original, onDone, release);
}

void SendFileDialog::editFile(int index)
{
    if (!m_params.files || index < 0 || index >= m_params.files->size()) {
        return;
    }
    const PhotoDialogRelease release = beginPhotoEditing();
    auto onDone = [self = QPointer<SendFileDialog>(this), index](const QString& path) {
        if (self) {
            self->replaceFile(index, path);
        }
    };
    EditPhotoDialog::show(m_params.files->at(index), onDone, release);
}

void SendFileDialog::pictureEdited(const QString& path)
{
    if (m_params.chat.focusInput) {
        m_params.chat.focusInput();
    }
    m_params.picturePath = path;
    if (m_params.onPictureEdited) {
        m_params.onPictureEdited(path);
    }
    rebuild();
}

PhotoDialogRelease SendFileDialog::beginPhotoEditing()
{
    if (m_params.chat.setPhotoEditing) {
        m_params.chat.setPhotoEditing(true);
    }
    return [setFlag = m_params.chat.setPhotoEditing] {
        if (setFlag) {
            setFlag(false);
        }
    };
}

std::function<void(const QString&)> SendFileDialog::pictureEditedCallback()
{
    return [self = QPointer<SendFileDialog>(this)](const QString& path) {
        if (self) {
            self->pictureEdited(path);
        }
    };
}

void SendFileDialog::cropPicture()
{
    const PhotoDialogRelease release = beginPhotoEditing();
    const auto onDone = pictureEditedCallback();
    PCCropPhotoDialog::show(m_params.picturePath.value_or(QString()), onDone, release);
}

void SendFileDialog::editPicture()
{
    const PhotoDialogRelease release = beginPhotoEditing();
    const auto onDone = pictureEditedCallback();
    EditPhotoDialog::show(m_params.picturePath.value_or(QString()), onDone, release);
}

void SendFileDialog::setPictureHover(bool hover)
{
    if (hover == m_pictureHover) {
        return;
    }
    m_pictureHover = hover;
    if (m_pictureArea && m_pictureButtons[0]) {
        m_pictureButtons[0]->parentWidget()->setVisible(hover);
    }
}

void SendFileDialog::setDragging(bool dragging)
{
    m_dragging = dragging;
    if (m_dragTip) {
        m_dragTip->setVisible(dragging);
        m_dragTip->raise();
    }
}

bool SendFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pictureArea) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            setPictureHover(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            setPictureHover(false);
        }
    } else if (watched == m_dragTip && event->type() == QEvent::Paint) {
        QPainter painter(m_dragTip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 51));
        painter.drawRoundedRect(QRectF(m_dragTip->rect()), 10, 10);
    }
    return QWidget::eventFilter(watched, event);
}

void SendFileDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void SendFileDialog::resizeEvent(QResizeEvent*)
{
    if (m_dragTip) {
        QRect tip(QPoint(0, 0), QSize(std::min(width(), 400), std::min(height(), 500)));
        tip.moveCenter(rect().center());
        m_dragTip->setGeometry(tip);
    }
}

void SendFileDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

void SendFileDialog::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void SendFileDialog::dragLeaveEvent(QDragLeaveEvent*) { setDragging(false); }

void SendFileDialog::dropEvent(QDropEvent* event)
{
    setDragging(false);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    if (!paths.isEmpty() && m_params.onDropFiles) {
        m_params.onDropFiles(paths);
    }
}

} // namespace app
