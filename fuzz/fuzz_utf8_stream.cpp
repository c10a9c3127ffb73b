// The UTF-8 filter in front of the terminal: however host output is cut into chunks, the text
// that comes out is the same as from the whole in one piece, and it is the input with each
// maximal part of a character that cannot be completed replaced by one U+FFFD.
#include "platform/terminal/Utf8StreamFilter.h"

#include <QByteArray>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "%s\ninput: %s\n", what, input.toHex(' ').constData());
    std::abort();
}

// The well-formed byte sequences, column by column (the table of the Unicode standard).
struct Form {
    int length;
    unsigned char low[4];
    unsigned char high[4];
};
constexpr Form kForms[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

// What the filter must make of a whole input: each well-formed character as it is, each maximal
// part of a character that cannot be completed as one U+FFFD. `held` gets the length of a tail
// that could still become a character.
QByteArray expectedOutput(const QByteArray& input, qsizetype* held)
{
    QByteArray out;
    *held = 0;
    qsizetype i = 0;
    while (i < input.size()) {
        int longest = 0;
        bool complete = false;
        bool cutByEnd = false;
        for (const Form& form : kForms) {
            int k = 0;
            while (k < form.length && i + k < input.size()) {
                const auto b = static_cast<unsigned char>(input[i + k]);
                if (b < form.low[k] || b > form.high[k])
                    break;
                ++k;
            }
            if (k > longest) {
                longest = k;
                complete = k == form.length;
                cutByEnd = !complete && i + k == input.size();
            }
        }
        if (complete) {
            out += input.mid(i, longest);
            i += longest;
        } else if (cutByEnd) {
            *held = input.size() - i;
            break;
        } else {
            out += "\xEF\xBF\xBD";
            i += std::max(longest, 1);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // The cut points come from the end of the input, the bytes from the front.
    const int cuts = provider.ConsumeIntegralInRange<int>(0, 16);
    std::vector<std::size_t> lengths;
    for (int i = 0; i < cuts; ++i)
        lengths.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 8));
    const std::string rest = provider.ConsumeRemainingBytesAsString();
    const QByteArray input(rest.data(), static_cast<qsizetype>(rest.size()));

    Utf8StreamFilter whole;
    const QByteArray once = whole.filter(input);

    Utf8StreamFilter pieces;
    QByteArray joined;
    qsizetype at = 0;
    for (const std::size_t length : lengths) {
        const qsizetype n = std::min(static_cast<qsizetype>(length), input.size() - at);
        joined += pieces.filter(input.mid(at, n));
        at += n;
    }
    joined += pieces.filter(input.mid(at));

    if (joined != once)
        fail("chunks give other text than the whole", input);
    if (whole.hasPending() != pieces.hasPending())
        fail("chunks leave another character pending than the whole", input);
    qsizetype held = 0;
    if (once != expectedOutput(input, &held))
        fail("the output is not the input with each invalid part replaced", input);
    if (whole.hasPending() != (held > 0))
        fail("the filter holds back other bytes than an incomplete character", input);
    // The held back tail, once followed by something that cannot continue it, is one U+FFFD.
    if (held > 0 && whole.filter(QByteArray("\x01", 1)) != QByteArray("\xEF\xBF\xBD\x01"))
        fail("an incomplete character does not end as one U+FFFD", input);
    return 0;
}
