/*
 * Puts the heading font and colour together afresh on each call.
 */
#include "ui/widgets/labels/CustomLabels.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

TextStyle CustomLabels::h1()
{
    return TextStyle{Fonts::poppins(35, QFont::DemiBold), AppColors::brandBlue()};
}
