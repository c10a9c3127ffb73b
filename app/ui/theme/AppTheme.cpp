#include "ui/theme/AppTheme.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>

void AppTheme::apply()
{
    // Registers the packaged families before anything else, so that later lookups by family name
    // can find them.
    Fonts::loadAll();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    // Alpha 0xDD is 221 of 255, about 87 % black, which reads as a dark grey on the light
    // backgrounds.
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0, 0xDD));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    pal.setColor(QPalette::Text, QColor(0, 0, 0, 0xDD));
    pal.setColor(QPalette::Button, QColor(0xFA, 0xFA, 0xFA));
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 0, 0xDD));
    pal.setColor(QPalette::Highlight, AppColors::brandBlue());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    pal.setColor(QPalette::ToolTipText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, AppColors::hintGrey());
    pal.setColor(QPalette::Link, AppColors::brandBlue());
    QApplication::setPalette(pal);

    qApp->setStyleSheet(scrollbarStyleSheet());
}

QString AppTheme::scrollbarStyleSheet()
{
    const QColor thumb = AppColors::scrollbarThumb();
    const QString rgba =
        QStringLiteral("rgba(%1, %2, %3, %4)").arg(thumb.red()).arg(thumb.green()).arg(thumb.blue()).arg(thumb.alpha());
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                          "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px;"
                          " margin: 1px; }"
                          "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 32px;"
                          " margin: 1px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(rgba);
}
