#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

class ImageLoad;
class ThrottleButton;

// A picture of a URL as a page of its own: scaled to cover the whole page (the overflow cut, the picture
// centred), with a black back arrow 30 from the left and 50 from the top that closes the page. A picture
// that does not load shows the image loader's default.
class PreviewImage final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewImage(QString url, QWidget* parent = nullptr);

    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] ImageLoad* picture() const;
    [[nodiscard]] ThrottleButton* backButton() const { return m_back; }

    // Opens the picture over the current page.
    static void open(const QString& url);

    static constexpr QPoint kBackPosition{30, 50};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture();

    QString m_url;
    QPointer<ImageLoad> m_picture;
    ThrottleButton* m_back = nullptr;
};

} // namespace app
