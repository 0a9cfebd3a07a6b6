#include "platform/FileIcons.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>

namespace platform {

namespace {

constexpr const char* kProbeIcon = "text-x-generic";

// Outside a desktop session the icon theme is the bare "hicolor", which has
// no pictures of file types, so every document would look alike. Then the
// first installed theme that has them (the desktop's usual default first)
// takes the bare theme's place, or else serves as the fallback theme.
void EnsureFileTypeTheme() {
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QIcon::hasThemeIcon(kProbeIcon))
        return;
    // A platform without a desktop theme searches only the built-in icons.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths.push_back(dir);
    QIcon::setThemeSearchPaths(paths);
    QStringList names{QStringLiteral("Adwaita")};
    for (const QString& base : QIcon::themeSearchPaths()) {
        const QDir dir(base);
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (!names.contains(name) && QFile::exists(dir.filePath(name + "/index.theme")))
                names.push_back(name);
    }
    const QString current = QIcon::themeName();
    for (const QString& name : names) {
        QIcon::setThemeName(name);
        const bool hasTypes = QIcon::hasThemeIcon(kProbeIcon);
        // Every theme inherits the bare one: it loses nothing when replaced.
        const bool bare = current.isEmpty() || current == QStringLiteral("hicolor");
        if (hasTypes && bare)
            return;
        QIcon::setThemeName(current);
        if (hasTypes) {
            QIcon::setFallbackThemeName(name);
            return;
        }
    }
}

} // namespace

TImage FileTypeIcon(const std::string& extension, int32_t side) {
    EnsureFileTypeTheme();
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
