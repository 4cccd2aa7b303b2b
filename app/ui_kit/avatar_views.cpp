/*
 * Draws avatars, single or combined into a group picture, from web addresses, local files or
 * built-in default images. ImageLoad sorts an address into one of three sources and fills itself
 * with one content widget; AvatarView is simpler and knows web addresses and a named default.
 * AvatarGroupWidget flows up to nine AvatarViews into centred rows, while ZavezozorNineGridImage
 * computes a grid with layout(), puts ImageLoads on the member cells and paints the placeholder
 * cells itself. Sizes and contents are settled in the constructors. Both group widgets shorten the
 * caller's own address list.
 */
#include "app/ui_kit/avatar_views.h"

#include "app/service/local_files.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The picture scaled by fit into box, centred, cut to the box and clipped to corners of radius (at most
// half the shorter side, so a larger radius gives a circle).
QPixmap shaped(const QImage& image, QSize box, qreal radius, ImageFit fit)
{
    QPixmap out(box);
    out.fill(Qt::transparent);
    // A null picture still gives a transparent pixmap of the full size, so the widget keeps its
    // place.
    if (image.isNull()) {
        return out;
    }
    const Qt::AspectRatioMode mode = fit == ImageFit::fill    ? Qt::IgnoreAspectRatio
                                     : fit == ImageFit::cover ? Qt::KeepAspectRatioByExpanding
                                                              : Qt::KeepAspectRatio;
    const QImage scaled = image.scaled(box, mode, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A radius of 50 in a 40 by 40 box becomes 20, a full circle.
    const qreal r = std::min({radius, box.width() / 2.0, box.height() / 2.0});
    if (r > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(box)), r, r);
        painter.setClipPath(clip);
    }
    // With cover the offset is zero or negative, so the excess is cut equally on both sides: a 200
    // by 100 picture in a 40 by 40 box is scaled to 80 by 40 and drawn at x -20.
    painter.drawImage(QPointF((box.width() - scaled.width()) / 2.0, (box.height() - scaled.height()) / 2.0), scaled);
    return out;
}

// A picture label of exactly box, its picture shaped as above.
QLabel* shapedLabel(QLabel* label, QSize box, qreal radius)
{
    label->setPixmap(shaped(label->pixmap().toImage(), box, radius, ImageFit::fill));
    label->setFixedSize(box);
    return label;
}

// A local picture, upright by its orientation, decoded no larger than it is drawn (twice the box for sharp
// edges on dense screens).
QImage readLocal(const QString& path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    const QSize limit = box * 2;
    // The size comes from the header, before any pixels are decoded. For a 40 by 40 box the limit
    // is 80 by 80, and a picture of 4000 by 2000 is decoded at 160 by 80: expanding keeps the
    // shorter side sharp enough for cover. When the size cannot be told, the picture is decoded in
    // full.
    if (natural.isValid() && (natural.width() > limit.width() || natural.height() > limit.height())) {
        reader.setScaledSize(natural.scaled(limit, Qt::KeepAspectRatioByExpanding));
    }
    // A missing or unreadable file gives a null image, which the caller has to check.
    return reader.read();
}

// Marks the widget put up after a failed download, so that showsDefaultAvatar() can find it.
const QString kErrorName = QStringLiteral("imageLoadError");

} // namespace

// The order matters: the text "null" counts as no address, and the "http" prefix, which also
// covers https, is tested before the address is taken as a path. ownFile skips the folder check,
// so such a file may be missing; the constructor handles that as a failed load. A path outside the
// app's folders gives the default avatar without being opened.
ImageLoad::Source ImageLoad::sourceOf(const QString& address, bool ownFile)
{
    if (address.isEmpty() || address == QLatin1String("null")) {
        return Source::defaultAvatar;
    }
    if (address.startsWith(QLatin1String("http"))) {
        return Source::network;
    }
    return ownFile || liesInOwnFolders(address) ? Source::localFile : Source::defaultAvatar;
}

bool ImageLoad::liesInOwnFolders(const QString& path)
{
    // Turns down directories and missing files before any folder is compared.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
    if (const std::optional<QString> temp = LocalFiles::getTempDir()) {
        folders.append(*temp);
    }
    return std::any_of(folders.cbegin(), folders.cend(), [&path](const QString& folder) {
        // Qt answers an empty string when it cannot determine a location; such an entry must not
        // take part in the comparison.
        return !folder.isEmpty() && LocalFiles::liesInside(folder, path);
    });
}

ImageLoad::ImageLoad(const QString& address, ImageLoadOptions options, QWidget* parent)
    : QWidget(parent)
    , m_address(address)
    , m_source(sourceOf(address, options.ownFile))
{
    // At least 1 by 1, because a pixmap of size zero would be null and could not be painted on.
    const QSize box(std::max(1, options.width), std::max(1, options.height));
    setFixedSize(box);
    const qreal radius = options.radius;
    const bool isGroup = options.isGroup;
    // Captures copies, not the options or this, because the network view is handed the function
    // and may call it after the constructor has returned.
    const auto makeDefault = [box, radius, isGroup]() -> QWidget* {
        return shapedLabel(ImageUtils::defaultIcon(box.height(), box.width(), isGroup), box, radius);
    };

    switch (m_source) {
    case Source::defaultAvatar:
        m_content = makeDefault();
        break;
    case Source::localFile: {
        const QImage image = readLocal(address, box);
        if (image.isNull()) {
            // The source stays localFile; this flag is what tells showsDefaultAvatar() and
            // picture() that the default is shown instead.
            m_localFailed = true;
            m_content = makeDefault();
            break;
        }
        auto* label = new QLabel;
        label->setPixmap(shaped(image, box, radius, options.fit));
        m_content = label;
        break;
    }
    case Source::network: {
        NetworkImageLook look;
        look.look.fit = options.fit;
        look.look.width = box.width();
        look.look.height = box.height();
        // The same cap as in shaped(), which a downloaded picture does not pass through here.
        look.radius = std::min({radius, box.width() / 2.0, box.height() / 2.0});
        look.placeholder = makeDefault;
        look.errorWidget = [makeDefault] {
            QWidget* fallback = makeDefault();
            fallback->setObjectName(kErrorName);
            return fallback;
        };
        m_content = ImageUtils::lowMemoryNetworkImage(address, std::move(look));
        break;
    }
    }
    m_content->setParent(this);
    m_content->setGeometry(QRect(QPoint(0, 0), box));
    // setParent hides a widget, so it has to be shown explicitly.
    m_content->show();
}

bool ImageLoad::showsDefaultAvatar() const
{
    switch (m_source) {
    case Source::defaultAvatar:
        return true;
    case Source::localFile:
        return m_localFailed;
    case Source::network:
        // The failed-load widget is created later and somewhere inside the network view, so it is
        // searched for by name at each call. A placeholder during loading has no such name and
        // does not count as the default avatar.
        return findChild<QWidget*>(kErrorName) != nullptr;
    }
    return true;
}

QPixmap ImageLoad::picture() const
{
    if (m_source == Source::defaultAvatar || m_localFailed) {
        return {};
    }
    // Content that is not a QLabel gives a null pixmap.
    auto* label = qobject_cast<QLabel*>(m_content);
    return label ? label->pixmap() : QPixmap();
}

AvatarView::AvatarView(const QString& address, const QString& defaultName, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_address(address)
    , m_defaultName(defaultName)
{
    // The radius is half the side, so the rounded corners meet in a circle.
    const int side = std::max(1, qRound(2 * radius));
    const QSize box(side, side);
    setFixedSize(box);
    // The asset is named with its file suffix; the assets keep it as a PNG of that base name.
    const QString asset = QFileInfo(defaultName).completeBaseName();
    const auto makeDefault = [box, radius, asset]() -> QWidget* {
        ImageUtils::Look look;
        look.fit = ImageFit::fill;
        look.width = box.width();
        look.height = box.height();
        return shapedLabel(ImageUtils::assetsImagePng(asset, look), box, radius);
    };
    QWidget* content = nullptr;
    if (address.startsWith(QLatin1String("http"))) {
        NetworkImageLook look;
        look.look.fit = ImageFit::cover;
        look.look.width = side;
        look.look.height = side;
        look.radius = radius;
        look.placeholder = makeDefault;
        look.errorWidget = makeDefault;
        content = ImageUtils::lowMemoryNetworkImage(address, std::move(look));
    } else {
        // A local path ends here too: unlike ImageLoad, this view does not open files named by the
        // address.
        content = makeDefault();
    }
    content->setParent(this);
    content->setGeometry(QRect(QPoint(0, 0), box));
    content->show();
}

// Takes the gaps of 2 off before dividing: one gap for two columns, two gaps for three. With size
// 48, two to four avatars get 23 and five or more get 14. Rounding down keeps a full row within
// the square.
int AvatarGroupWidget::cellSizeFor(int count, qreal size)
{
    if (count <= 1) {
        return qRound(size);
    }
    if (count <= 4) {
        return static_cast<int>(std::floor((size - 2) / 2));
    }
    return static_cast<int>(std::floor((size - 4) / 3));
}

AvatarGroupWidget::AvatarGroupWidget(QStringList& addresses, qreal size, QWidget* parent)
    : QWidget(parent)
{
    const int side = std::max(1, qRound(size));
    setFixedSize(side, side);
    if (addresses.size() > 9) {
        // Changes the caller's list, not a copy.
        addresses.erase(addresses.begin() + 9, addresses.end());
    }
    const int count = static_cast<int>(addresses.size());
    if (count < 2) {
        // An empty list passes an empty address, which shows the default picture.
        auto* view = new AvatarView(count == 1 ? addresses.first() : QString(), QStringLiteral("login_avater.png"),
                                    size / 2, this);
        view->move((side - view->width()) / 2, (side - view->height()) / 2);
        m_cell = side;
        m_rects = {view->geometry()};
        m_views = {view};
        return;
    }
    m_cell = cellSizeFor(count, size);
    constexpr qreal kSpacing = 2;
    const qreal cell = m_cell;

    // Each avatar with the free space on its sides, flowed into runs no wider than the square.
    struct Item {
        qreal left = 0;
        qreal right = 0;
        [[nodiscard]] qreal width(qreal cellSide) const { return left + cellSide + right; }
    };
    QList<Item> items(count);
    // The extra space forces the row breaks. For 3 or 7 the first avatar fills a row alone: with
    // size 48 and cell 23, 12.5 + 23 + 12.5 = 48. For 5 or 8 the first two share a row: with cell
    // 14 they take 7 + 14 + 2 + 14 + 7 = 44, and a third would need 60. The rows become 1-2,
    // 1-3-3, 2-3 and 2-3-3.
    if (count == 3 || count == 7) {
        items[0].left = items[0].right = (size - cell) / 2;
    } else if (count == 5 || count == 8) {
        items[0].left = cell / 2;
        items[1].right = cell / 2;
    }
    QList<QList<int>> runs;
    QList<qreal> runWidths;
    for (int i = 0; i < count; ++i) {
        const qreal width = items[i].width(cell);
        // The small tolerance keeps floating-point error from breaking a row that fits exactly,
        // such as two cells of 23 and a gap of 2 in 48.
        if (runs.isEmpty() || runWidths.last() + kSpacing + width > size + 0.001) {
            runs.append(QList<int>{i});
            runWidths.append(width);
        } else {
            runs.last().append(i);
            runWidths.last() += kSpacing + width;
        }
    }
    const qreal blockHeight = runs.size() * cell + (runs.size() - 1) * kSpacing;
    // Centres the block vertically: seven avatars at size 48 take 3 * 14 + 2 * 2 = 46, so y starts
    // at 1.
    qreal y = (size - blockHeight) / 2;
    m_rects = QList<QRect>(count);
    for (qsizetype r = 0; r < runs.size(); ++r) {
        qreal x = (size - runWidths[r]) / 2;
        for (const int i : runs[r]) {
            x += items[i].left;
            // Only the stored rectangle is rounded; x and y stay fractional, so rounding errors do
            // not add up along a row.
            m_rects[i] = QRect(qRound(x), qRound(y), m_cell, m_cell);
            x += cell + items[i].right + kSpacing;
        }
        y += cell + kSpacing;
    }
    for (int i = 0; i < count; ++i) {
        auto* view = new AvatarView(addresses[i], QStringLiteral("br_default_avatar.webp"), cell / 2, this);
        view->move(m_rects[i].topLeft());
        m_views.append(view);
    }
}

// Expects a list already freed of empty addresses and cut to nine, as the constructor does; here
// an empty address would take up a member cell.
QList<ZavezozorNineGridImage::Cell> ZavezozorNineGridImage::layout(const QStringList& addresses)
{
    const qsizetype count = addresses.size();
    if (count <= 1) {
        return {Cell{false, count == 1 ? addresses.first() : QString(), QRectF(0, 0, kSide, kSide)}};
    }
    QList<Cell> cells;
    for (const QString& address : addresses) {
        cells.append(Cell{false, address, {}});
    }
    // Where placeholders go, inserted one after the other, so that few members still make a pattern.
    QList<int> insertAt;
    // Each position counts in the list as already grown by the earlier inserts. Five members with
    // 1, 3, 5, 7 become a checkerboard of nine cells; two become a diagonal in a 2 by 2 grid; six
    // get a middle row of placeholders, since inserting three times at 3 pushes the later members
    // down. Four and nine fill their grids without any.
    switch (count) {
    case 2:
        insertAt = {1, 2};
        break;
    case 3:
        insertAt = {2};
        break;
    case 5:
        insertAt = {1, 3, 5, 7};
        break;
    case 6:
        insertAt = {3, 3, 3};
        break;
    case 7:
        insertAt = {3, 5};
        break;
    case 8:
        insertAt = {4};
        break;
    default:
        break;
    }
    for (const int position : insertAt) {
        cells.insert(position, Cell{true, QString(), {}});
    }
    // Uses the member count, not the number of cells; both agree, since up to four members fill
    // four cells and five to nine fill nine.
    const bool twoColumns = count <= 4;
    const int columns = twoColumns ? 2 : 3;
    // Both grids come to 56 across: 2 * 80/3 + 8/3 and 3 * 164/9 + 2 * 2/3. What kSide leaves over
    // is split evenly by top and left below.
    const qreal cell = twoColumns ? 80.0 / 3 : 164.0 / 9;
    const qreal gap = twoColumns ? 8.0 / 3 : 2.0 / 3;
    const qsizetype rows = (cells.size() + columns - 1) / columns;
    const qreal top = (kSide - (rows * cell + (rows - 1) * gap)) / 2;
    const qreal left = (kSide - (columns * cell + (columns - 1) * gap)) / 2;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const qsizetype row = i / columns;
        const qsizetype column = i % columns;
        cells[i].rect = QRectF(left + column * (cell + gap), top + row * (cell + gap), cell, cell);
    }
    return cells;
}

ZavezozorNineGridImage::ZavezozorNineGridImage(QStringList& addresses, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    // Empty addresses go first, so that they neither use up one of the nine places nor change the
    // pattern. The caller's list is changed.
    addresses.removeIf([](const QString& address) { return address.isEmpty(); });
    if (addresses.size() > 9) {
        addresses.erase(addresses.begin() + 9, addresses.end());
    }
    m_cells = layout(addresses);
    for (const Cell& cell : std::as_const(m_cells)) {
        if (cell.placeholder) {
            continue;
        }
        ImageLoadOptions options;
        // ImageLoad takes whole pixels, so a cell of 26.67 becomes 27 and one of 18.22 becomes 18.
        options.width = qRound(cell.rect.width());
        options.height = qRound(cell.rect.height());
        // No member left: the person default clipped with radius 4; otherwise circles.
        options.radius = addresses.isEmpty() ? 4 : cell.rect.width() / 2;
        auto* view = new ImageLoad(cell.address, options, this);
        view->move(qRound(cell.rect.x()), qRound(cell.rect.y()));
    }
}

// Paints just the placeholders, at their fractional rectangles; the member cells are child
// widgets, which Qt draws on top.
void ZavezozorNineGridImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFE0DAF2));
    for (const Cell& cell : std::as_const(m_cells)) {
        if (cell.placeholder) {
            painter.drawRoundedRect(cell.rect, cell.rect.width() / 2, cell.rect.width() / 2);
        }
    }
}

} // namespace app
