#include "ui/theme/StyleSheets.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"

namespace StyleSheets {

QString whiteText()
{
    return QStringLiteral("color: white;");
}

QString whiteTextOnClear()
{
    return QStringLiteral("color: white; background: transparent;");
}

QString sftpTitleBar()
{
    return QStringLiteral("background: %1; color: white;").arg(AppColors::brandBlue().name().toUpper());
}

QString clearSidebarScroll()
{
    // Under the application's style sheet the viewport and the content would paint the window
    // colour over the blue panel: all three stay transparent.
    return QStringLiteral("QScrollArea, #sidebarViewport, #sidebarContent { background: transparent; }");
}

QString whiteScrollArea()
{
    return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }");
}

QString iconsPanel()
{
    return QStringLiteral("#sftpPanel { background: white; border-radius: 10px; }");
}

QString fileList()
{
    return QStringLiteral("QListWidget { background: white; border-radius: 10px; }");
}

QString fingerprintBox()
{
    return QStringLiteral("QLabel { background: #F2F4F7; border-radius: 6px; padding: 8px; }");
}

QString transferLine()
{
    return QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(AppColors::darkGrey().name().toUpper());
}

QString navbarMenuButton()
{
    return QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 24px; }"
                          "QToolButton:hover, QToolButton:focus { background: rgba(255, 255, 255, 40); }"
                          "QToolButton:pressed { background: rgba(255, 255, 255, 80); }");
}

QString dialogAction(const QColor& color)
{
    return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }"
                          "QPushButton:hover { background: rgba(0, 0, 0, 12); border-radius: 4px; }")
               .arg(color.name()) +
           FocusMark::flatButtonRule(8, 12);
}

QString deleteDialogAction(const QColor& color)
{
    return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }"
                          "QPushButton:hover { background: rgba(0, 0, 0, 10); border-radius: 4px; }")
               .arg(color.name()) +
           FocusMark::flatButtonRule(8, 12);
}

QString roleSelector()
{
    return QStringLiteral("QComboBox { border: 1px solid %1; border-radius: 4px; padding: 4px 12px;"
                          " background: white; color: %2; }")
        .arg(AppColors::blueGrey().name(), AppColors::titleText().name().toUpper());
}

QString filterSelectorRow()
{
    return QStringLiteral(
        "QComboBox { border: none; border-bottom: 1px solid #BDBDBD; padding: 6px 4px; background: transparent;"
        " color: #212121; min-width: 140px; }");
}

QString filterSelectorForm()
{
    return QStringLiteral(
        "QComboBox { border: 1px solid #9E9E9E; border-radius: 4px; padding: 10px 12px; background: white;"
        " color: #212121; }");
}

QString transferCancel()
{
    return QStringLiteral("QToolButton { color: #D32F2F; font-size: 12px; border: none; }"
                          "QToolButton:disabled { color: #9E9E9E; }");
}

QString roundGaugeButton(int radius)
{
    return QStringLiteral("QPushButton { background: white; border: none; border-radius: %1px; }").arg(radius);
}

QString popupMenu()
{
    return QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px 0 10px; }"
                          "QMenu::icon { padding-left: 10px; }");
}

QString virtualKey()
{
    return QStringLiteral(
        "QPushButton { background: #E3F2FD; color: #0A7DF3; border: 1px solid #0A7DF3; border-radius: 6px;"
        " padding: 6px 14px; }"
        "QPushButton:checked { background: #0A7DF3; color: white; }");
}

QString bareLineEdit()
{
    return QStringLiteral("QLineEdit { background: transparent; border: none; }");
}

QString demoOutput()
{
    return QStringLiteral("QListWidget { background: black; border: none; color: %1; }")
        .arg(AppColors::terminalGreen().name());
}

QString demoCommandRow()
{
    return QStringLiteral("#blankCommandRow { background: %1; }").arg(AppColors::darkGrey().name().toUpper());
}

QString demoPrompt()
{
    return QStringLiteral("color: %1;").arg(AppColors::terminalGreen().name());
}

QString demoCommandField()
{
    return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
        .arg(AppColors::terminalGreen().name());
}

QString terminalSearchBar()
{
    const auto hex = [](const QColor& color) { return color.name().toUpper(); };
    return QStringLiteral(
               "#terminalSearchBar { background: %1; border: 1px solid %2; border-radius: 4px; }"
               "#terminalSearchBar QLineEdit { background: %3; color: %4; border: 1px solid %2;"
               " border-radius: 2px; padding: 2px 4px; selection-background-color: %5; }"
               "#terminalSearchBar QLabel { color: %4; }"
               "#terminalSearchBar QToolButton { color: %4; border: none; border-radius: 2px; padding: 2px 5px; }"
               "#terminalSearchBar QToolButton:hover { background: %6; }"
               "#terminalSearchBar QToolButton:checked { background: %7; color: %8; }")
        .arg(hex(AppColors::terminalBarBackground()), hex(AppColors::terminalBarRim()),
             hex(AppColors::terminalBarField()), hex(AppColors::terminalBarText()),
             hex(AppColors::terminalBarSelection()), hex(AppColors::terminalBarHover()),
             hex(AppColors::terminalBarChecked()), hex(AppColors::terminalBarCheckedText()));
}

QString dateRangeDialog(const QColor& accent)
{
    return QStringLiteral("#DateRangeDialog { background: white; }"
                          "#DateRangeHeader { background: %1; }"
                          "#DateRangeHeader QLabel { color: white; }"
                          "QPushButton { color: %1; font-weight: 600; padding: 8px 14px; border: none; }"
                          "QPushButton:disabled { color: %2; }"
                          "QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                          "QCalendarWidget QToolButton { color: %3; background: transparent; }")
        .arg(accent.name(), AppColors::softGrey().name().toUpper(), AppColors::titleText().name().toUpper());
}

QString pagedTable(int padding)
{
    return QStringLiteral("PagedTable, QTableView { background: white; }"
                          "QTableView { border: none; }"
                          "QTableView::item { border-bottom: 1px solid %1; padding-left: %2px; }")
        .arg(AppColors::dividerGrey().name().toUpper())
        .arg(padding);
}

QString pagedTableHeading(const QColor& headingColor, int padding)
{
    return QStringLiteral("QHeaderView { background: white; }"
                          "QHeaderView::section { background: white; color: %1; border: none;"
                          " border-bottom: 1px solid %2; padding-left: %3px; }")
        .arg(headingColor.name(), AppColors::dividerGrey().name().toUpper())
        .arg(padding);
}

QString noticeButton()
{
    return QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                          " padding: 8px 8px; border-radius: 4px; }"
                          "QPushButton:hover { background: rgba(255, 255, 255, 30); }"
                          "QPushButton:pressed { background: rgba(255, 255, 255, 60); }");
}

} // namespace StyleSheets
