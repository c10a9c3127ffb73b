#include "ui/widgets/Logo.h"

#include <QPixmap>

Logo::Logo(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Logo"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    const QPixmap source(QStringLiteral(":/assets/images/Logo-vertical.png"));
    if (!source.isNull())
        setPixmap(source.scaledToWidth(logoWidth, Qt::SmoothTransformation));
}
