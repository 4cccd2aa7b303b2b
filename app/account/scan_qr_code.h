#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The scan page's state: reads the QR code of a picture the user picks and goes where it leads, a user's
// card to the contact details or the add-contact page, a desktop-login code to the authorisation page.
class ScanQRCodeController final : public BaseController {
    Q_OBJECT
public:
    ScanQRCodeController();
    explicit ScanQRCodeController(RepositoryImpl& repository);

    framework::Rx<bool> scanning{false};

    QCoro::Task<> scanImage();

    // The picture picker: the gallery unless a test installs another (null restores it).
    using ImagePicker = std::function<std::optional<QString>()>;
    static void setImagePicker(ImagePicker picker);
    // The page's result for its opener: the read text when it is neither a user card nor a desktop code.
    using ResultHandler = std::function<void(const QString& text)>;
    static void setResultHandler(ResultHandler handler);

private:
    QCoro::Task<> lookUpUserCard(QString number);
    void closePage();
};

// Registers a lazily created ScanQRCodeController.
class ScanQRCodeBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The camera's picture, where the system has a camera, under the dimmed frame with its 250 by 250 cut-out.
class ScanFrame final : public QWidget {
    Q_OBJECT
public:
    explicit ScanFrame(QWidget* parent = nullptr);
    [[nodiscard]] bool hasCamera() const { return m_camera != nullptr; }
    [[nodiscard]] QRect cutOut() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_camera = nullptr;
    QWidget* m_mask = nullptr;
};

// The page of "/scan-qr-code-login".
class ScanQRCodePage final : public QWidget {
    Q_OBJECT
public:
    explicit ScanQRCodePage(QWidget* parent = nullptr);

    [[nodiscard]] ScanQRCodeController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* galleryButton() const { return m_gallery; }
    [[nodiscard]] QWidget* myCodeButton() const { return m_myCode; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] ScanFrame* frame() const { return m_frame; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ScanQRCodeController> m_controller;
    ScanFrame* m_frame = nullptr;
    QWidget* m_gallery = nullptr;
    QWidget* m_myCode = nullptr;
    QWidget* m_close = nullptr;
    QWidget* m_caption = nullptr;
    QWidget* m_row = nullptr;
};

} // namespace app
