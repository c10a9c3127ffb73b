#pragma once

#include "ui/theme/TextStyle.h"

// The light theme's own text styles, for places that take the theme's look and only change its
// colour (the host card): the body text (medium size) and the large title.
class MyTextSample {
public:
    static TextStyle body1();
    static TextStyle title();
};
