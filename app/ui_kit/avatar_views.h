#pragma once

#include "app/service/files/image_utils.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace app {

struct ImageLoadOptions {
    // Callers pass more than half the side (88 for 48) to get a circle.
    qreal radius = 0;
    int width = 48;
    int height = 48;
    // Picks the group default picture.
    bool isGroup = false;
    ImageFit fit = ImageFit::cover;
    // The caller made or picked the file itself (the profile set-up's picked picture, the app's temporary
    // pictures), so a local path outside the app's own folders is shown too.
    bool ownFile = false;
};

// The app's one avatar loader: the default picture for "", an absent address or "null"; the cached network
// picture for an "http" address, with the default as its error picture; a local file only when the caller
// says it is its own or it lies in the app's data or temporary folders. Avatar addresses come from server
// and peer records, so any other path shows the default rather than opening what a peer named.
class ImageLoad final : public QWidget {
    Q_OBJECT
public:
    enum class Source { defaultAvatar, network, localFile };

    explicit ImageLoad(const QString& address, ImageLoadOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] static Source sourceOf(const QString& address, bool ownFile = false);
    // Whether a local path lies inside the app's data or temporary folders.
    [[nodiscard]] static bool liesInOwnFolders(const QString& path);

    [[nodiscard]] Source source() const { return m_source; }
    [[nodiscard]] QString address() const { return m_address; }
    // The default picture shows: the address calls for it, the local file cannot be read or the network
    // picture failed. While a network picture loads this is false.
    [[nodiscard]] bool showsDefaultAvatar() const;
    // The loaded picture (null while loading and for the default).
    [[nodiscard]] QPixmap picture() const;

private:
    QString m_address;
    Source m_source;
    QWidget* m_content = nullptr;
    bool m_localFailed = false;
};

// One round member avatar of the composed group avatars: the cached network picture of the address,
// 2 × radius square, showing the default asset while it loads and when it fails (or for any address that
// is no web address).
class AvatarView final : public QWidget {
    Q_OBJECT
public:
    AvatarView(const QString& address, const QString& defaultName, qreal radius, QWidget* parent = nullptr);

    [[nodiscard]] QString address() const { return m_address; }
    [[nodiscard]] QString defaultName() const { return m_defaultName; }

private:
    QString m_address;
    QString m_defaultName;
};

// A group's composed avatar: up to nine member avatars in a wrap inside a square of the given side; with
// 3 or 7 the first stands alone and centred, with 5 or 8 the first row's two are centred. A list of more
// than nine is shortened in place, as the caller's list is the one drawn.
class AvatarGroupWidget final : public QWidget {
    Q_OBJECT
public:
    AvatarGroupWidget(QStringList& addresses, qreal size, QWidget* parent = nullptr);

    [[nodiscard]] static int cellSizeFor(int count, qreal size);
    [[nodiscard]] int cellSize() const { return m_cell; }
    // Where each avatar stands, in list order.
    [[nodiscard]] QList<QRect> cellRects() const { return m_rects; }
    [[nodiscard]] QList<AvatarView*> avatars() const { return m_views; }

private:
    int m_cell = 0;
    QList<QRect> m_rects;
    QList<AvatarView*> m_views;
};

// The newer layout's group avatar, 56 square: one member as a circle, two to four in two columns, five to
// nine in three, with placeholders so that few members still make a balanced pattern. Empty addresses are
// removed from the caller's list and more than nine are cut, in place.
class ZavezozorNineGridImage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 56;

    struct Cell {
        bool placeholder = false;
        QString address;
        QRectF rect;
    };

    explicit ZavezozorNineGridImage(QStringList& addresses, QWidget* parent = nullptr);

    // The cells in reading order (avatars and placeholders) for a list already cleaned.
    [[nodiscard]] static QList<Cell> layout(const QStringList& addresses);
    [[nodiscard]] QList<Cell> cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Cell> m_cells;
};

} // namespace app
