#pragma once

#include <QString>

// The light look of the whole application: packaged fonts, a light palette on the Fusion style
// (so the desktop's own dark theme does not leak in), translucent grey scrollbar thumbs and the
// English (United States) locale. Run once after the QApplication exists, before any widget.
class AppTheme {
public:
    static void apply();
    static QString scrollbarStyleSheet();
};
