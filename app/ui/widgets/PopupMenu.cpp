#include "ui/widgets/PopupMenu.h"

#include "ui/theme/Fonts.h"

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(Fonts::poppins(14));
    setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 10px; }"
                                 "QMenu::icon { padding-left: 10px; }"));
}
