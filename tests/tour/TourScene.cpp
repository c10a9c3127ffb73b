#include "TourScene.h"

namespace {

QList<TourScene>& registry()
{
    // Function-local: scenes register from static objects in other files, whose start-up order
    // is not defined.
    static QList<TourScene> scenes;
    return scenes;
}

} // namespace

void TourRegistry::add(TourScene scene)
{
    registry().append(std::move(scene));
}

const QList<TourScene>& TourRegistry::scenes()
{
    return registry();
}
