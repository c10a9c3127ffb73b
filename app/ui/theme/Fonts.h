#pragma once

#include <QFont>
#include <QStringList>

// The typefaces packaged under :/assets/fonts/. `loadAll()` must run once after the
// QGuiApplication exists and before any page is built; the helpers below then give fonts sized in
// pixels, which is how every size of the screens is written.
class Fonts {
public:
    // Registers every font file below :/assets/fonts/ and returns the families that were added.
    // Safe to call more than once: files already registered are not added again.
    static QStringList loadAll();

    static QFont poppins(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont montserratAlternates(int pixelSize, QFont::Weight weight = QFont::Bold);
    static QFont roboto(int pixelSize, QFont::Weight weight = QFont::Bold);

    static QString poppinsFamily() { return QStringLiteral("Poppins"); }
    static QString montserratAlternatesFamily() { return QStringLiteral("Montserrat Alternates"); }
    static QString robotoFamily() { return QStringLiteral("Roboto"); }
    static QString iconFamily() { return QStringLiteral("Font Awesome 6 Free"); }
};
