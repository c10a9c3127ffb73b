#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Parameters of a matched path: ":name" segments of the pattern and query items, by name. A list
// per name because a query may repeat one.
using RouteParams = QMap<QString, QStringList>;
