#pragma once

#include <QColor>
#include <QString>

// Every style sheet a screen puts on one of its widgets, by what it styles. Screens name the
// rule here instead of writing it, so the look is read (and changed) in one place beside the
// colours it uses.
namespace StyleSheets {

// --- text on colour ----------------------------------------------------------------------------
QString whiteText();
QString whiteTextOnClear();
QString sftpTitleBar();

// --- frames and panels -------------------------------------------------------------------------
QString clearSidebarScroll();
QString whiteScrollArea();
QString iconsPanel();
QString fileList();
QString fingerprintBox();
QString transferLine();

// --- controls ----------------------------------------------------------------------------------
QString navbarMenuButton();
// A dialog's flat text action in `color`, with its focus ring.
QString dialogAction(const QColor& color);
// The delete question's text buttons: a lighter hover than the other dialogs'.
QString deleteDialogAction(const QColor& color);
QString roleSelector();
// The users page's state filter, in its row (wide window) and in its column (narrow window).
QString filterSelectorRow();
QString filterSelectorForm();
QString transferCancel();
QString roundGaugeButton(int radius);
QString popupMenu();
QString virtualKey();
QString bareLineEdit();
// The date-range picker on white, its header and buttons in `accent`.
QString dateRangeDialog(const QColor& accent);
// A paged table on white with a rule under every row, its cells and heading padded by
// `padding`; the heading's text in `headingColor`.
QString pagedTable(int padding);
QString pagedTableHeading(const QColor& headingColor, int padding);
// A notice's flat "OK" and action buttons.
QString noticeButton();

// The terminal's search bar (named `terminalSearchBar`) and its field, labels and buttons.
QString terminalSearchBar();

// --- the demo terminal -------------------------------------------------------------------------
QString demoOutput();
QString demoCommandRow();
QString demoPrompt();
QString demoCommandField();

} // namespace StyleSheets
