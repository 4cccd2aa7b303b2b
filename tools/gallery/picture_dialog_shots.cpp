// The dialogs before a picture or files are sent: the photo confirmation, the send-file dialog whose
// description holds a mention typed in the conversation input, and the crop dialog in circle mode over a
// JPEG that its EXIF orientation turns upright.

#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/send_image_dialog.h"
#include "app/ui_kit/text_span_controllers.h"
#include "framework/rx.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace {

// The arrow makes a turn or mirroring visible, which a plain gradient would hide. Sizes scale with
// the picture: at 800 by 500 the shaft runs from x 160 to 640 at y 250, with a pen 25 wide, and
// both head strokes end at x 480.
QImage samplePicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(0xFF2E86DE));
    gradient.setColorAt(1, QColor(0xFF10AC84));
    painter.fillRect(picture.rect(), gradient);
    // An arrow pointing to the stored picture's right side: upright, it points down.
    painter.setPen(QPen(Qt::white, size.height() / 20.0, Qt::SolidLine, Qt::RoundCap));
    const int y = size.height() / 2;
    painter.drawLine(size.width() / 5, y, size.width() * 4 / 5, y);
    painter.drawLine(size.width() * 4 / 5, y, size.width() * 3 / 5, size.height() / 3);
    painter.drawLine(size.width() * 4 / 5, y, size.width() * 3 / 5, size.height() * 2 / 3);
    painter.end();
    return picture;
}

// JPEG bytes with an EXIF block holding only the orientation tag (Qt's writer does not write one).
QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation)
{
    // The picture is encoded first, and the orientation is then spliced into the finished bytes,
    // so the pixels themselves stay unturned.
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    // A big-endian TIFF header: "MM", the number 42 and offset 8, where the directory follows at
    // once. The explicit length is needed because the literal holds zero bytes, at which a plain C
    // string would end.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    const auto put16 = [&tiff](quint16 value) {
        tiff.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xff));
    };
    // One directory with one entry: the entry count, tag 0x0112, type 3 (a 16-bit value), a 32-bit
    // count of 1, the orientation in the first half of its four-byte field, and a next-directory
    // offset of 0. That is 18 bytes, so the TIFF part has 26.
    for (const quint16 value : {quint16(1), quint16(0x0112), quint16(3), quint16(0), quint16(1), orientation,
                                quint16(0), quint16(0), quint16(0)}) {
        put16(value);
    }
    const QByteArray app1 = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34, written
    // high byte first like the marker segments of any JPEG.
    const auto length = static_cast<quint16>(app1.size() + 2);
    QByteArray segment("\xff\xe1", 2);
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    // The first two bytes are the JPEG start marker and have to stay in front, so the segment goes
    // in directly after them.
    return plain.left(2) + segment + app1 + plain.mid(2);
}

// Replaces an existing file of that name and closes it on return, so a reader finds the whole
// content. The folder has to exist, and the path comes back even when the file could not be
// opened.
QString write(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

QByteArray png(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each block builds its dialog on the stack, so it is gone before the next one starts. The results
// are gathered with &=, which still runs the later captures after one has failed.
bool capturePictureDialogs(const QDir& out, const QDir& files,
                           const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    {
        app::SendImageDialog dialog({QStringLiteral("Ann Lee"), {}, false, {}},
                                    write(files, QStringLiteral("camera.png"), png(samplePicture({1280, 720}))),
                                    [](const QString&) {});
        dialog.setFixedWidth(app::SendImageDialog::kMaxWidth);
        // The hint is held between the dialog's own height limits, so a tall picture cannot
        // stretch the shot.
        dialog.setFixedHeight(std::clamp(dialog.sizeHint().height(), app::SendImageDialog::kMinHeight,
                                         app::SendImageDialog::kMaxHeight));
        ok &= capture(&dialog, out.filePath(QStringLiteral("send_image_dialog.png")), 300);
    }
    {
        // The dialog gets only pointers to this list and to the input below. Both are declared
        // before it and therefore outlive it.
        framework::RxList<QString> picked;
        // Three cases for the list: a picture, a text file of 2600 bytes and a file of zero bytes.
        picked.assign({write(files, QStringLiteral("site-plan.png"), png(samplePicture({900, 600}))),
                       write(files, QStringLiteral("notes.txt"), QByteArray(2'600, 'x')),
                       write(files, QStringLiteral("empty.log"), {})});
        // The conversation input as its controller holds it: "Ann" mentioned in a group.
        app::AtTextSpanController input;
        const QString text = QStringLiteral("@Ann please check these ");
        input.isAtEnabled = true;
        input.setValue(text, int(text.size()));
        // The mention covers positions 0 to 4, the four characters of "@Ann", while the whole text
        // has 24. The remembered text and index below are set to match the value just given.
        input.atList = {{0, 4, QStringLiteral("11"), QStringLiteral("Ann"), std::nullopt}};
        input.cachedText = text;
        input.oldIndex = int(text.size());
        app::SendFileDialogParams params;
        params.conversation = {QStringLiteral("Design team"), {}, true, text};
        params.files = &picked;
        params.chatInput = &input;
        // The refresh function handed over is dropped, as nothing changes the files while the
        // dialog is open.
        params.onRegisterRefresh = [](std::function<void()>) {};
        app::SendFileDialog dialog(std::move(params));
        ok &= capture(&dialog, out.filePath(QStringLiteral("send_file_dialog_mention.png")), 600);
    }
    {
        // Stored 800 by 500; orientation 6 shows it 500 by 800 with the arrow pointing down.
        const QString turned = write(files, QStringLiteral("turned.jpg"),
                                     jpegWithOrientation(samplePicture({800, 500}), 6));
        app::PCCropPhotoDialog crop(turned, [](const QString&) {});
        // The circle is set from the decoded signal, not straight away, because the editor has its
        // picture only then. The connection is made before the capture starts waiting.
        QObject::connect(crop.editor(), &app::CropEditor::decoded, crop.editor(),
                         [editor = crop.editor()] { editor->setCircle(true); });
        // Takes the larger value for each side: a hint of 700 by 600 would give 700 by 760.
        crop.resize(crop.sizeHint().expandedTo(QSize(640, 760)));
        ok &= capture(&crop, out.filePath(QStringLiteral("crop_dialog_circle.png")), 3000);
    }
    return ok;
}
