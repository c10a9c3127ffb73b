#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// One picture of the screenshot tour: a widget built at a window size, optionally prepared
// after it is on screen (focus a field, hover a link, show a notice), then saved as
// "<name>-<width>.png".
//
// Every area registers its scenes from its own file under tests/tour/scenes/, with no central
// list to edit:
//
//   static TourSceneRegistrar filledButton({
//       .name = QStringLiteral("controls-filled-button"),
//       .build = [](QSize) -> QWidget* { return new CustomFilledButton(...); },
//   });
struct TourScene {
    QString name;
    // Builds the top-level widget of the picture; the tour owns it and sizes it to the window.
    std::function<QWidget*(QSize window)> build;
    // Runs once the widget is on screen and laid out (may be empty).
    std::function<void(QWidget* root)> afterShow;
    // Window widths to take, each with `height`.
    QList<int> widths{500, 1000};
    int height = 700;
    // Device pixel ratios to take each width at; a picture at another ratio than 1 is saved as
    // "<name>-<width>@<ratio>x.png".
    QList<qreal> scales{1};
    // Time to let animations and timers run before the picture is taken.
    int settleMs = 50;
};

class TourRegistry {
public:
    static void add(TourScene scene);
    static const QList<TourScene>& scenes();
};

struct TourSceneRegistrar {
    explicit TourSceneRegistrar(TourScene scene) { TourRegistry::add(std::move(scene)); }
};
