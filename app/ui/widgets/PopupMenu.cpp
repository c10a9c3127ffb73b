#include "ui/widgets/PopupMenu.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(Fonts::poppins(14));
    setStyleSheet(StyleSheets::popupMenu());
}
