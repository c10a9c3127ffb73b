#include "platform/terminal/SequenceRewriter.h"

#include <limits>
#include <optional>

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

constexpr char Esc = '\x1b';
// Real mode sequences are short; a longer run of parameters is passed on as it is.
constexpr qsizetype MaxHeld = 64;
// Titles and colour queries are short; a longer string is passed on in pieces, as it comes.
constexpr qsizetype MaxHeldString = 4096;

bool isParameterByte(char c)
{
    return (c >= '0' && c <= '9') || c == ';' || c == ':';
}

} // namespace

QByteArray SequenceRewriter::filter(const QByteArray& input)
{
    const QByteArray chunk = m_limit.filter(input);
    const QByteArray data = m_pending.isEmpty() ? chunk : m_pending + chunk;
    m_pending.clear();
    const char* s = data.constData();
    const qsizetype n = data.size();

    QByteArray out;
    bool rebuilt = false;
    qsizetype copied = 0;
    qsizetype end = n;
    qsizetype i = 0;
    while (i < n) {
        const void* found = std::memchr(s + i, Esc, static_cast<size_t>(n - i));
        if (!found)
            break;
        const qsizetype start = static_cast<const char*>(found) - s;
        if (start + 1 >= n) {
            end = start;
            break;
        }
        if (s[start + 1] == 'c') {
            out.append(s + copied, start - copied);
            out.append("\x1b[?1049l");
            copied = start;
            rebuilt = true;
            i = start + 2;
            continue;
        }
        if (s[start + 1] == ']') {
            // libvterm 0.1.4 loses a string sequence (a title, a colour query) that arrives in
            // two writes: it is held back until its end is here.
            // BEL or ST ends it, CAN or SUB cancels it, any other escape starts anew after it.
            qsizetype k = start + 2;
            while (k < n && s[k] != '\x07' && s[k] != '\x18' && s[k] != '\x1a' && s[k] != Esc)
                ++k;
            if (k >= n || (s[k] == Esc && k + 1 >= n)) {
                if (n - start <= MaxHeldString) {
                    end = start;
                    break;
                }
                i = n;
                break;
            }
            i = s[k] == Esc ? k : k + 1;
            continue;
        }
        if (s[start + 1] != '[') {
            i = start + 1;
            continue;
        }
        qsizetype k = start + 2;
        const bool dec = k < n && s[k] == '?';
        if (dec)
            ++k;
        const qsizetype parameters = k;
        while (k < n && isParameterByte(s[k]))
            ++k;
        if (k >= n) {
            if (n - start <= MaxHeld)
                end = start; // wait for the rest of the sequence
            break;
        }
        const char final = s[k];
        const bool several = std::memchr(s + parameters, ';', static_cast<size_t>(k - parameters)) != nullptr;
        if (!dec && final == '!' && k + 1 >= n) {
            end = start; // perhaps a soft reset: wait for its final byte
            break;
        }
        if (!dec && final == '!' && s[k + 1] == 'p')
            m_dim = m_concealed = false; // a soft reset (DECSTR) resets the pen, font included
        QByteArray replacement;
        if (!dec && final == 'm')
            replacement = rewriteSgr(QByteArrayView(s + parameters, k - parameters));
        else if (!dec && final == 'J' && k - parameters == 1 && s[parameters] == '3')
            replacement = QByteArray("\x1b]") + ClearScrollback + "\x1b\\";
        if (!replacement.isEmpty()) {
            out.append(s + copied, start - copied);
            out += replacement;
            copied = k + 1;
            rebuilt = true;
        } else if ((final == 'h' || final == 'l') && several) {
            out.append(s + copied, start - copied);
            for (const QByteArray& parameter : data.mid(parameters, k - parameters).split(';')) {
                if (parameter.isEmpty())
                    continue;
                out += QByteArray("\x1b[") + (dec ? "?" : "") + parameter + final;
            }
            copied = k + 1;
            rebuilt = true;
        }
        i = final == Esc ? k : k + 1;
    }

    if (end < n)
        m_pending = data.mid(end);
    if (!rebuilt && end == n)
        return data;
    out.append(s + copied, end - copied);
    return out;
}

namespace {

// A plain decimal parameter as QByteArray::toInt() reads it; nullopt for anything else (a
// sub-parameter, a value past int).
std::optional<int> decimal(QByteArrayView p)
{
    qint64 value = 0;
    for (const char c : p) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

} // namespace

bool SequenceRewriter::sgrNeedsRewrite(QByteArrayView parameters)
{
    // Nearly every SGR a host sends (colours, bold, reset) is one libvterm takes as it is. This
    // pass finds that out without building the parameter list, keeping the pen state the full
    // rewrite would keep: without a code it rewrites, only a reset can change it.
    bool reset = false;
    int skip = 0;
    bool extended = false;
    for (qsizetype from = 0; from <= parameters.size();) {
        qsizetype to = parameters.indexOf(';', from);
        if (to < 0)
            to = parameters.size();
        const QByteArrayView p = parameters.sliced(from, to - from);
        from = to + 1;
        if (extended) { // the parameter after 38/48/58 says how many colour values follow
            extended = false;
            skip = p == "5" ? 1 : p == "2" ? 3 : 0;
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        if (p == "38" || p == "48" || p == "58") {
            extended = to < parameters.size();
            continue;
        }
        const std::optional<int> code = p.isEmpty() ? std::optional<int>(0) : decimal(p);
        if (!code)
            continue;
        if (*code == 0)
            reset = true;
        else if (*code == 2 || *code == 22 || *code == 8 || *code == 28 || (*code >= 10 && *code <= 19))
            return true;
    }
    if (reset)
        m_dim = m_concealed = false;
    return false;
}

QByteArray SequenceRewriter::rewriteSgr(QByteArrayView view)
{
    if (!sgrNeedsRewrite(view))
        return {};
    const QByteArray parameters = view.toByteArray();
    const QList<QByteArray> list = parameters.split(';');
    QList<QByteArray> kept;
    bool touched = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QByteArray& p = list[i];
        // Extended colours carry their values as further parameters ("38;5;2", "48;2;r;g;b"),
        // which are colour numbers, not attributes: they pass untouched.
        if ((p == "38" || p == "48" || p == "58") && i + 1 < list.size()) {
            const qsizetype values = list[i + 1] == "5" ? 2 : list[i + 1] == "2" ? 4 : 1;
            for (qsizetype j = i; j <= std::min(i + values, list.size() - 1); ++j)
                kept += list[j];
            i += values;
            continue;
        }
        bool number = false;
        const int code = p.isEmpty() ? 0 : p.toInt(&number);
        if (!p.isEmpty() && !number) { // sub-parameters ("4:3", "38:2::1:2:3")
            kept += p;
            continue;
        }
        if (code == 0) {
            m_dim = m_concealed = false;
        } else if (code == 2 || code == 22) {
            m_dim = code == 2;
            touched = true;
            if (code == 2)
                continue; // 22 also ends bold, which libvterm does itself
        } else if (code == 8 || code == 28) {
            m_concealed = code == 8;
            touched = true;
            continue;
        } else if (code >= 10 && code <= 19) {
            touched = true;
            continue;
        }
        kept += p.isEmpty() ? QByteArray("0") : p;
    }
    if (!touched)
        return {};
    // The guard let at most sixteen parameters through; the font must not make a seventeenth.
    if (kept.size() > LibvtermGuard::MaxSeparators)
        kept.resize(LibvtermGuard::MaxSeparators);
    const unsigned font = (m_dim ? DimFont : 0) | (m_concealed ? ConcealedFont : 0);
    kept += QByteArray::number(10 + font);
    return "\x1b[" + kept.join(';') + 'm';
}
