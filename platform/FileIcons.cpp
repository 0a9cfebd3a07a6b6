#include "platform/FileIcons.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>

namespace platform {

TImage FileTypeIcon(const std::string& extension, int32_t side) {
    // The type follows from the name alone: the file need not exist.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QString::fromStdString("file" + extension), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        return TImage();
    const QImage picture = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return TImage();
    TImage image(picture.width(), picture.height(), TImageFormat::Argb32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            image.SetPixel(x, y, picture.pixel(x, y));
    return image;
}

} // namespace platform
