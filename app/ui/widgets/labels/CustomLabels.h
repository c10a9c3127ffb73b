#pragma once

#include "ui/theme/TextStyle.h"

// Page heading style: Poppins 35 semi-bold in brand blue. Screens on a blue panel take it with
// another colour: CustomLabels::h1().withColor(Qt::white).
class CustomLabels {
public:
    static TextStyle h1();
};
