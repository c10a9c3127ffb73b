// One-off generator of the two logo images. The drawings are the SVG files next to this one;
// they use Poppins, so the packaged fonts are loaded first. Run it again after editing a drawing:
//   cmake -S tools/logo -B build-logo -G Ninja && cmake --build build-logo && build-logo/make_logos .
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

static bool render(const QString& svgPath, const QString& pngPath)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        qCritical("Cannot read %s", qPrintable(svgPath));
        return false;
    }
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(pngPath)) {
        qCritical("Cannot write %s", qPrintable(pngPath));
        return false;
    }
    qInfo("%s (%dx%d)", qPrintable(pngPath), image.width(), image.height());
    return true;
}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QDir repo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDirIterator fonts(repo.filePath(QStringLiteral("assets/fonts")), {QStringLiteral("Poppins*.ttf")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());

    const QString tool = repo.filePath(QStringLiteral("tools/logo"));
    const QString images = repo.filePath(QStringLiteral("assets/images"));
    QDir().mkpath(images);
    const bool ok =
        render(tool + QStringLiteral("/logo-horizontal.svg"), images + QStringLiteral("/Logo-horizontal.png")) &&
        render(tool + QStringLiteral("/logo-vertical.svg"), images + QStringLiteral("/Logo-vertical.png"));
    return ok ? 0 : 1;
}
