#pragma once

#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/text_span_controllers.h"

#include "framework/rx.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

class MyButton;

// The receiving conversation as the dialog shows it.
struct SendFileConversation {
    QString name;
    // Local path of the avatar picture; without one the name's first letter is drawn.
    QString avatarPath;
    bool isGroup = false;
    // The chat input's text when the dialog opens.
    QString inputText;
};

// What the dialog asks of the open conversation's controller.
struct SendFileChatHooks {
    // Set while a crop or edit dialog is open over the send dialog.
    std::function<void(bool)> setPhotoEditing;
    // Gives the keyboard focus back to the chat input.
    std::function<void()> focusInput;
    // Each change of the description is written to the conversation's input text.
    std::function<void(const QString&)> setInputText;
};

// How the dialog is built.
struct SendFileDialogParams {
    // Called once at opening with a function that rebuilds the dialog; the conversation logic calls it
    // after it changes the file list.
    std::function<void(std::function<void()> refresh)> onRegisterRefresh;
    SendFileConversation conversation;
    std::optional<QString> fileName;
    std::optional<QString> sizeText;
    std::function<void(const QString& description)> onSend;
    std::function<void()> onCancel;
    // The picked files (local paths), shared with the conversation logic; the dialog only removes or
    // replaces entries. Must outlive the dialog.
    framework::RxList<QString>* files = nullptr;
    std::optional<QString> picturePath;
    std::function<void(const std::optional<QString>& path)> onPictureEdited;
    SendFileChatHooks chat;
    // Files dropped on the dialog go to the conversation logic like files dropped on the chat page.
    std::function<void(const QStringList& paths)> onDropFiles;
    // The text controller of the open conversation's input: the description starts from its text and
    // mentions (a copy; the input's own controller is never changed). Without it the description starts
    // from conversation.inputText.
    const AtTextSpanController* chatInput = nullptr;
};

// What the description takes over from the conversation input: the text with its caret, a copy of the
// mentions, the previous text and carets and the mention mode; not the handlers nor the just-inserted flag.
// A copy, not the same list: the description's edits must not leave the input with ranges that do not
// fit its own text.
void takeOverInput(AtTextSpanController& description, const AtTextSpanController& input);

// The caption over the receiver: "send_user" and a colon, without the space the text keeps for a name
// that follows it.
[[nodiscard]] QString receiverCaption();

// The extension written over a row's file picture: the text after the last "." of the lower-cased name,
// empty when the name holds no dot.
[[nodiscard]] QString fileRowExtension(const QString& fileName);
// Whether a row offers edit and crop: its extension is one of the picture extensions.
[[nodiscard]] bool isEditablePicture(const QString& fileName);
// The icon of the single-file card: the icon map looked up with the text after the last "." of the
// unchanged name (the whole name without a dot), else "icon_file_type_unknown".
[[nodiscard]] QString singleFileIconName(const QString& fileName);

class SendFileRow;

// The confirmation step before files reach a conversation: the receiver, the files with their sizes (crop,
// edit and delete of each), and "cancel" and "send (n)". It sends nothing itself: onSend's owner sends the
// files and closes the dialog.
class SendFileDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { multiFile, picture, singleFile };

    static constexpr int kMaxWidth = 427;
    static constexpr int kMinHeight = 200;
    static constexpr int kMaxHeight = 553;
    static constexpr int kRowHeight = 80;

    explicit SendFileDialog(SendFileDialogParams params, QWidget* parent = nullptr);
    ~SendFileDialog() override;

    // Opens it centred in the window's overlay, where a click outside does not close it.
    static SendFileDialog* show(SendFileDialogParams params);

    [[nodiscard]] Mode mode() const;
    [[nodiscard]] QString sendButtonText() const;
    [[nodiscard]] MyButton* sendButton() const { return m_send; }
    [[nodiscard]] MyButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QList<SendFileRow*> rows() const;
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] QWidget* dragTip() const { return m_dragTip; }
    // The mention-aware description input (built hidden) and its controller.
    [[nodiscard]] AtTextEdit* descriptionInput() const { return m_description; }
    [[nodiscard]] AtTextSpanController* descriptionController() const { return m_descriptionController.get(); }
    [[nodiscard]] std::optional<QString> picturePath() const { return m_params.picturePath; }
    // The picture-mode view and its buttons (null in the other modes).
    [[nodiscard]] QWidget* pictureArea() const { return m_pictureArea; }
    [[nodiscard]] QWidget* pictureEditButton() const { return m_pictureButtons[0]; }
    [[nodiscard]] QWidget* pictureCropButton() const { return m_pictureButtons[1]; }
    [[nodiscard]] QWidget* pictureDeleteButton() const { return m_pictureButtons[2]; }
    // The single-file card's icon name (empty in the other modes).
    [[nodiscard]] QString singleIconName() const { return m_singleIcon; }

    void rebuild();

    // The row actions.
    void deleteFile(int index);
    void cropFile(int index);
    void editFile(int index);
    void cropPicture();
    void editPicture();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();
    void cancel();
    void send();
    void setDragging(bool dragging);
    void replaceFile(int index, const QString& path);
    void pictureEdited(const QString& path);
    // Tells the chat a crop or edit dialog opens over this one; answers the release that tells it the
    // dialog has gone.
    [[nodiscard]] std::function<void()> beginPhotoEditing();
    // What a crop or edit of the picture hands its result to, safe after this dialog has gone.
    [[nodiscard]] std::function<void(const QString&)> pictureEditedCallback();
    void setPictureHover(bool hover);
    QWidget* buildFileArea();

    SendFileDialogParams m_params;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    std::unique_ptr<AtTextSpanController> m_descriptionController;
    AtTextEdit* m_description = nullptr;
    MyButton* m_cancel = nullptr;
    MyButton* m_send = nullptr;
    QWidget* m_dragTip = nullptr;
    QWidget* m_pictureArea = nullptr;
    QWidget* m_pictureButtons[3] = {};
    QString m_singleIcon;
    QString m_text;
    bool m_dragging = false;
    bool m_pictureHover = false;
    bool m_closed = false;
    std::optional<OverlayHost::Id> m_overlayId;
};

// One row of the file list: the file picture with its extension, the lower-cased name over the size, and
// the actions that show while the pointer is over it.
class SendFileRow final : public QWidget {
    Q_OBJECT
public:
    SendFileRow(QString path, int index, std::function<void()> onEdit, std::function<void()> onCrop,
                std::function<void()> onDelete, QWidget* parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] QString nameText() const;
    // Empty until the file's length has been read on a worker, and when it cannot be read.
    [[nodiscard]] QString sizeText() const { return m_sizeText; }
    // The length in bytes; -1 until read or when it cannot be read.
    [[nodiscard]] qint64 length() const { return m_length; }
    [[nodiscard]] QString extensionText() const { return m_extension; }
    [[nodiscard]] bool showHiddenWidget() const { return m_showHiddenWidget; }
    void setShowHiddenWidget(bool show);
    // Null when the row offers no such action.
    [[nodiscard]] QWidget* editButton() const { return m_edit; }
    [[nodiscard]] QWidget* cropButton() const { return m_crop; }
    [[nodiscard]] QWidget* deleteButton() const { return m_delete; }

Q_SIGNALS:
    // The length has been read, or could not be.
    void sizeRead();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_path;
    int m_index;
    void readLength();

    QString m_sizeText;
    qint64 m_length = -1;
    QString m_extension;
    QLabel* m_name = nullptr;
    QLabel* m_size = nullptr;
    QWidget* m_actions = nullptr;
    QWidget* m_edit = nullptr;
    QWidget* m_crop = nullptr;
    QWidget* m_delete = nullptr;
    bool m_showHiddenWidget = false;
};

// A size in bytes as the file dialogs show it ("1.50 KB"): the app's one size format.
[[nodiscard]] QString formatFileSize(qint64 bytes);

} // namespace app
