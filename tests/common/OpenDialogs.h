#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>

// For widget tests: the dialogs on screen now, as top-level windows.
inline QList<QDialog*> openDialogs()
{
    QList<QDialog*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            found << d;
    }
    return found;
}
