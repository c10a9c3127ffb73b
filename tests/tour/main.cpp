// The screenshot tour: renders every registered scene offscreen at its window widths and writes
// one PNG per scene and width. Usage: screenshot_tour [--out DIR] [NAME-FILTER...]
#include "TourScene.h"

#include "ui/theme/AppTheme.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

// Takes each scene through a fixed sequence for each width: build, resize, show, wait for
// exposure, afterShow, settle, then one render per scale. The widget is built anew per width and
// destroyed before the next one, so nothing set up on it carries over. A null widget or a failed
// save makes the exit code 1, while a missed exposure only logs a warning.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppTheme::apply();

    QString outDir = QStringLiteral("tour");
    QStringList filters;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // A trailing --out with no directory after it fails the second test and is taken as a name
        // filter.
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else
            filters.append(args[i]);
    }
    if (!QDir().mkpath(outDir)) {
        qCritical("Cannot create %s", qPrintable(outDir));
        return 1;
    }

    // Sorted on a copy, because the registry hands out a const list and its order across files
    // follows static start-up. Scenes that share state therefore run in name order.
    QList<TourScene> scenes = TourRegistry::scenes();
    std::sort(scenes.begin(), scenes.end(), [](const TourScene& a, const TourScene& b) { return a.name < b.name; });

    int written = 0;
    int failed = 0;
    for (const TourScene& scene : scenes) {
        if (!filters.isEmpty() &&
            std::none_of(filters.begin(), filters.end(), [&](const QString& f) { return scene.name.contains(f); }))
            continue;
        for (int width : scene.widths) {
            const QSize window(width, scene.height);
            std::unique_ptr<QWidget> root(scene.build(window));
            if (!root) {
                qWarning("Scene %s built nothing", qPrintable(scene.name));
                ++failed;
                continue;
            }
            root->resize(window);
            root->show();
            if (!QTest::qWaitForWindowExposed(root.get()))
                qWarning("Scene %s was not exposed", qPrintable(scene.name));
            QApplication::processEvents();
            if (scene.afterShow)
                scene.afterShow(root.get());
            QTest::qWait(scene.settleMs);
            for (const qreal scale : scene.scales) {
                const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
                const QString file =
                    QDir(outDir).filePath(QStringLiteral("%1-%2%3.png").arg(scene.name).arg(width).arg(suffix));
                // Logical size times scale gives the pixel size: a 500x700 window at scale 2
                // becomes a 1000x1400 pixmap, and the ratio set on it makes render() fill it at
                // double detail.
                QPixmap picture(root->size() * scale);
                picture.setDevicePixelRatio(scale);
                root->render(&picture);
                if (picture.save(file)) {
                    ++written;
                } else {
                    qWarning("Cannot write %s", qPrintable(file));
                    ++failed;
                }
            }
        }
    }
    qInfo("Tour: %d pictures written to %s", written, qPrintable(QDir(outDir).absolutePath()));
    return failed == 0 ? 0 : 1;
}
