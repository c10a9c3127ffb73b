#include "ui/pages/PlaceholderView.h"

PlaceholderView::PlaceholderView(const QString& pageName, QWidget* parent) : QWidget(parent)
{
    setObjectName(pageName);
}
