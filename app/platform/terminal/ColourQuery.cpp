#include "platform/terminal/ColourQuery.h"

#include <QList>

namespace {

// Four hex digits a channel, as xterm writes them.
QByteArray xtermColour(QRgb colour)
{
    const auto channel = [](int value) { return QByteArray::number(value * 0x101, 16).rightJustified(4, '0'); };
    return "rgb:" + channel(qRed(colour)) + '/' + channel(qGreen(colour)) + '/' + channel(qBlue(colour));
}

// The answers end with ST, which every reader of these queries takes (BEL too, but not all).
QByteArray reply(const QByteArray& body)
{
    return "\x1b]" + body + "\x1b\\";
}

} // namespace

std::optional<QByteArray> ColourQuery::answer(const QByteArray& command, const TerminalPalette& palette)
{
    const QList<QByteArray> fields = command.split(';');
    bool isNumber = false;
    const int code = fields.first().toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    QByteArray out;
    if (code == 4) { // pairs of index and colour
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
            bool ok = false;
            const int index = fields[i].toInt(&ok);
            if (ok && fields[i + 1] == "?" && index >= 0 && index <= 255)
                out += reply("4;" + fields[i] + ';' + xtermColour(palette.indexed(index)));
        }
        return out;
    }
    if (code >= 10 && code <= 12) { // text, background, cursor; each further value is the next one
        const QRgb colours[] = {palette.foreground, palette.background, palette.cursor};
        for (qsizetype i = 1; i < fields.size() && code + i - 1 <= 12; ++i) {
            const int which = code + static_cast<int>(i) - 1;
            if (fields[i] == "?")
                out += reply(QByteArray::number(which) + ';' + xtermColour(colours[which - 10]));
        }
        return out;
    }
    return std::nullopt;
}
