#pragma once

#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

// Presses Tab (or Shift+Tab, as a keyboard sends it) `presses` times on whatever holds the
// keyboard focus, and lists who holds it after each press (null when nobody does).
inline QList<QWidget*> tabWalk(int presses, bool forward = true)
{
    QList<QWidget*> holders;
    for (int i = 0; i < presses; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (forward)
            QTest::keyClick(focus, Qt::Key_Tab);
        else
            QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
        holders << QApplication::focusWidget();
    }
    return holders;
}

// The ring `ring` walked from its start `presses` times: what tabWalk should list when the focus
// goes round those widgets only, in that order, starting just before ring[0].
inline QList<QWidget*> expectedRing(const QList<QWidget*>& ring, int presses)
{
    QList<QWidget*> holders;
    for (int i = 0; i < presses; ++i)
        holders << ring.at(i % ring.size());
    return holders;
}

// A readable account of a list of focus holders for failure messages: class and object name.
inline QString describeHolders(const QList<QWidget*>& holders)
{
    QStringList names;
    for (const QWidget* holder : holders) {
        if (!holder)
            names << QStringLiteral("(nobody)");
        else
            names << QStringLiteral("%1#%2").arg(QString::fromLatin1(holder->metaObject()->className()),
                                                 holder->objectName());
    }
    return names.join(QStringLiteral(", "));
}
