#include "ui/theme/Fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QHash>

namespace {

QFont sized(const QString& family, int pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // If a packaged family failed to load the text still comes out in a plain sans-serif.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

QStringList Fonts::loadAll()
{
    static QHash<QString, QStringList> loaded;
    QStringList families;
    QDirIterator it(
        QStringLiteral(":/assets/fonts"),
        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.woff"), QStringLiteral("*.woff2")},
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!loaded.contains(path)) {
            const int id = QFontDatabase::addApplicationFont(path);
            if (id < 0) {
                qWarning("Could not load the packaged font %s", qPrintable(path));
                continue;
            }
            loaded.insert(path, QFontDatabase::applicationFontFamilies(id));
        }
        for (const QString& family : loaded.value(path)) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

QFont Fonts::poppins(int pixelSize, QFont::Weight weight)
{
    return sized(poppinsFamily(), pixelSize, weight);
}

QFont Fonts::montserratAlternates(int pixelSize, QFont::Weight weight)
{
    return sized(montserratAlternatesFamily(), pixelSize, weight);
}

QFont Fonts::roboto(int pixelSize, QFont::Weight weight)
{
    return sized(robotoFamily(), pixelSize, weight);
}
