#include "ui/widgets/labels/MyTextSample.h"
#include "ui/theme/AppColors.h"

#include <QApplication>

namespace {

TextStyle themeText(int pixelSize, QFont::Weight weight)
{
    // The theme's text face is the application font; only size and weight differ by role.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return TextStyle{font, AppColors::bodyText()};
}

} // namespace

TextStyle MyTextSample::body1()
{
    return themeText(14, QFont::Normal);
}

TextStyle MyTextSample::title()
{
    return themeText(20, QFont::Medium);
}
