#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QPainter;

// Code points of the solid icon font that the screens use. Named by what they show; add a name
// here instead of writing a bare number at the call site.
namespace FaGlyph {
inline constexpr char32_t plus = 0x002B;
inline constexpr char32_t user = 0xF007;
inline constexpr char32_t check = 0xF00C;
inline constexpr char32_t xmark = 0xF00D;
inline constexpr char32_t lock = 0xF023;
inline constexpr char32_t key = 0xF084;
inline constexpr char32_t pen = 0xF304;
inline constexpr char32_t eye = 0xF06E;
inline constexpr char32_t eyeSlash = 0xF070;
inline constexpr char32_t calendar = 0xF133;
inline constexpr char32_t envelope = 0xF0E0;
inline constexpr char32_t server = 0xF233;
inline constexpr char32_t compass = 0xF14E;
inline constexpr char32_t folderOpen = 0xF07C;
inline constexpr char32_t userClock = 0xF4FD;
inline constexpr char32_t userLock = 0xF502;
inline constexpr char32_t rightToBracket = 0xF2F6;
inline constexpr char32_t rightFromBracket = 0xF2F5;
inline constexpr char32_t bars = 0xF0C9;
inline constexpr char32_t gauge = 0xF624;
inline constexpr char32_t circleExclamation = 0xF06A;
} // namespace FaGlyph

// Paints glyphs of the packaged solid icon font ("Font Awesome 6 Free", weight 900) as icons.
// The glyph is centred in a square of the requested size, the way an icon of that size is laid
// out, so icons from the font line up with drawn ones. Fonts::loadAll() must have run.
class IconFont {
public:
    static QFont font(int pixelSize);
    // A square pixmap of `size` logical pixels; `devicePixelRatio` > 1 gives a sharp high-DPI copy.
    static QPixmap pixmap(char32_t glyph, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // An icon that renders the glyph afresh at whatever size a widget asks for.
    static QIcon icon(char32_t glyph, const QColor& color);
    // Paints the glyph centred in `rect` (its height decides the glyph size).
    static void paint(QPainter& painter, const QRectF& rect, char32_t glyph, const QColor& color);
    // Whether the loaded icon font actually has the glyph.
    static bool hasGlyph(char32_t glyph);
};
