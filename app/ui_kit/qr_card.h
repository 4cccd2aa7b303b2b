#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class ImageLoad;

// The QR code of text at error-correction level H, so that an avatar over its centre does not stop it
// being read: black modules on white, side pixels wide with padding free on every side. A null image
// when the text cannot be encoded.
[[nodiscard]] QImage qrCodeImage(const QString& text, int side = 220, int padding = 30);

// The text the user's own QR code carries: "Torlim" + ":" + the user's IM id.
[[nodiscard]] QString userQrText(const QString& autoId);

// What the card asks of the profile and QR pages' controllers.
struct QrCardActions {
    // Renders the card as a PNG picture and shares it; the card hands itself over.
    std::function<void(QWidget* card)> capturePngAndShare;
    // Tells the QR page the card was used (its observable flag goes false).
    std::function<void()> markUsed;
    // Navigates back; the default goes back one route.
    std::function<void()> back;
};

// What the profile controller (MeController) offers the card: it captures and shares it. The settings
// subsystem registers it in framework::Registry under this type beside that controller.
class QrCardProfileSource {
public:
    virtual ~QrCardProfileSource() = default;
    virtual void capturePngAndShare(QWidget* card) = 0;
};

// What the QR page's controller (MyQrCodeController) offers the card: it learns the card was used.
class QrCardPageSource {
public:
    virtual ~QrCardPageSource() = default;
    virtual void markUsed() = 0;
};

// The given actions, their empty parts filled from the registered sources (looked up once, now); parts
// without a registered source stay empty.
[[nodiscard]] QrCardActions registeredQrCardActions(QrCardActions given = {});

// The user's own QR card: avatar ("face_url"), name ("user_name") and "user_im": id ("autoId") from the
// preferences, then a 250 by 250 square with the code and the avatar again over its centre. A click on
// the card captures and shares it; the back arrow only goes back.
class QrWidget final : public QWidget {
    Q_OBJECT
public:
    explicit QrWidget(QrCardActions actions = {}, QWidget* parent = nullptr);

    [[nodiscard]] QString qrText() const { return m_text; }
    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] QWidget* backControl() const { return m_back; }
    // The code as drawn in the card.
    [[nodiscard]] QImage codeImage() const { return m_code; }
    // Whether the avatar is the default one (no usable "face_url").
    [[nodiscard]] bool showsDefaultAvatar() const;
    // The card's avatar, drawn by ImageLoad.
    [[nodiscard]] ImageLoad* avatar() const { return m_face; }

private:
    QrCardActions m_actions;
    QString m_text;
    QImage m_code;
    ImageLoad* m_face = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
