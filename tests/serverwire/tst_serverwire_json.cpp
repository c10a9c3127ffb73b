// Answers written straight to text must be the very bytes the JSON library would have written for
// the same values: the desktop client, and every answer not written this way, use that text.

#include "http/JsonShapes.h"
#include "http/JsonWriter.h"
#include "TimeText.h"

#include <QTest>

#include <ctime>
#include <limits>
#include <string>

using namespace server;
using Json = nlohmann::ordered_json;

namespace {

// The reference text: compact, with non-ASCII characters left as UTF-8. The `replace` handler
// turns invalid UTF-8 into U+FFFD; the default handler would throw on the awkward texts.
std::string libraryDump(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every single byte, ASCII escapes and control characters, UTF-8 that is valid, cut short,
// overlong, a surrogate, or past U+10FFFF, each alone and between plain text.
std::vector<std::string> awkwardTexts()
{
    // The text with a NUL is given its length, 12, because building it from the bare literal would
    // stop after `nul `.
    std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        "tab\tnew line\ncarriage\rform\fback\b",
        std::string("nul \0 inside", 12),
        "\x01\x1f\x7f",
        "a\u00f1o espa\u00f1ol \u20ac \U0001F600",
        "\xc3",
        "cut \xe2\x82 short",
        "overlong \xc0\xaf",
        "surrogate \xed\xa0\x80",
        "too high \xf4\x90\x80\x80",
        "lone \x80 continuation",
        "\xff\xfe",
        "mixed \"\xc3\xb1\" \\ \x01 \xff end",
    };
    // Adds 512 texts. Between `x` and `y` a UTF-8 lead byte is cut short by a plain letter, while
    // alone it is cut short by the end of the text; both paths need checking.
    for (int byte = 0; byte < 256; ++byte) {
        texts.push_back(std::string(1, static_cast<char>(byte)));
        texts.push_back("x" + std::string(1, static_cast<char>(byte)) + "y");
    }
    return texts;
}

// Only the name varies; everything else is fixed, so a difference between two outputs comes from
// the name or from what the caller changes. The sign-in methods are left for the caller to set.
HostRecord sampleHost(const std::string& nombre)
{
    HostRecord host;
    host.id = "65a1b2c3d4e5f60718293a4b";
    host.owner = "65a1b2c3d4e5f60718293a4c";
    host.fields.nombre = nombre;
    host.fields.usuario = "deploy";
    host.fields.direccionip = "192.0.2.10";
    host.fields.port = 2222;
    host.fields.img = "assets/icons/server.svg";
    host.estado = false;
    host.createdAtMs = 1709634030123;
    host.version = 3;
    return host;
}

// The civil date of `epochMs` as the C library writes it, milliseconds added by hand.
std::string referenceIso(std::int64_t epochMs)
{
    // Division truncates towards zero, so times before 1970 need the correction below: -1 gives 0
    // seconds and -1 ms, which becomes -1 seconds and 999 ms, that is 23:59:59.999 of the day
    // before.
    std::int64_t seconds = epochMs / 1000;
    std::int64_t millis = epochMs % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char full[80];
    // Three padded digits: 7 ms must come out as `.007`, not `.7`.
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(millis));
    return full;
}

} // namespace

// Holds the hand-written JSON output to what nlohmann's dump gives for the same values, from
// single strings up to a whole host record. Texts are compared as bytes, not as parsed JSON, so a
// different escape or key order also fails. The date formatter is checked here as well, against
// fixed values and the C library.
class TestServerWireJson : public QObject {
    Q_OBJECT

private slots:
    void stringsAsTheLibraryWritesThem()
    {
        for (const std::string& text : awkwardTexts()) {
            std::string written;
            // appendString has to add the surrounding quotes itself, since the library's dump of a
            // string includes them.
            JsonWriter::appendString(written, text);
            QCOMPARE(QByteArray::fromStdString(written), QByteArray::fromStdString(libraryDump(Json(text))));
        }
    }

    void documentsAsTheLibraryWritesThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty object") << "{}";
        QTest::newRow("empty array") << "[]";
        QTest::newRow("nested") << "nested";
        QTest::newRow("numbers") << "numbers";
        QTest::newRow("awkward keys") << "keys";
    }
    void documentsAsTheLibraryWritesThem()
    {
        QFETCH(QString, name);
        // Starts as null; the named branches below build the document, and the last one serves the
        // row `keys`.
        Json json;
        if (name == "{}") {
            json = Json::object();
        } else if (name == "[]") {
            json = Json::array();
        } else if (name == "nested") {
            json["a"] = Json::array({1, "dos", true, false, nullptr, Json::object(), Json::array()});
            // Indexing a null value turns it into an object, so this one line makes three nested
            // levels. The text ends in an invalid byte, which must be replaced at any depth.
            json["b"]["c"]["d"] = "\xc3\xb1\xff";
            json["e"] = Json::array({Json::array({Json::array()})});
        } else if (name == "numbers") {
            json["min"] = std::numeric_limits<std::int64_t>::min();
            json["max"] = std::numeric_limits<std::int64_t>::max();
            // This value does not fit a signed 64-bit integer; a writer that took the signed path
            // would print -1.
            json["umax"] = std::numeric_limits<std::uint64_t>::max();
            json["zero"] = 0;
            json["negative"] = -42;
            json["float"] = 0.1;
            json["big float"] = 1e300;
            // Must keep its fraction and be written as `3.0`; printing `3` would turn it into an
            // integer for the reader.
            json["whole float"] = 3.0;
        } else {
            for (const std::string& text : awkwardTexts()) {
                // Keys go through the same escaping as values. The lone `\xc3` occurs twice in the
                // list, but the second assignment only overwrites the same size.
                json[text] = text.size();
            }
        }
        QCOMPARE(QByteArray::fromStdString(JsonWriter::dump(json)), QByteArray::fromStdString(libraryDump(json)));
    }

    void writerPlacesCommasAndColons()
    {
        std::string text;
        JsonWriter out(text);
        out.beginObject();
        out.key("total");
        out.value(std::size_t{2});
        out.key("list");
        out.beginArray();
        out.value(true);
        // Empty containers sit between other elements on purpose: opening and closing one must
        // leave the outer array knowing that the next element needs a comma.
        out.beginObject();
        out.endObject();
        out.beginArray();
        out.value(std::int64_t{-1});
        out.value("x");
        out.endArray();
        // A finished document passed in the middle of streamed output has to get its comma like
        // any scalar.
        out.value(Json{{"k", Json::array({1, 2})}});
        out.endArray();
        out.key("last");
        out.value(std::string("\"q\""));
        out.endObject();

        // The ordered type keeps keys as inserted, so they must be assigned in the order the
        // writer emitted them.
        Json expected;
        expected["total"] = 2;
        expected["list"] =
            Json::array({true, Json::object(), Json::array({-1, "x"}), Json{{"k", Json::array({1, 2})}}});
        expected["last"] = "\"q\"";
        QCOMPARE(QByteArray::fromStdString(text), QByteArray::fromStdString(libraryDump(expected)));
    }

    // The host list writes each host directly; a single host is still built as a document.
    void hostWrittenDirectlyEqualsHostDocument()
    {
        for (const std::string& nombre :
             {std::string("web-1"), std::string("caf\xc3\xa9 \"1\""), std::string("\xff")}) {
            // With and without the optional sign-in methods (left out entirely when there are none).
            for (const std::vector<std::string>& methods :
                 {std::vector<std::string>{}, std::vector<std::string>{"publickey", "password"}}) {
                HostRecord host = sampleHost(nombre);
                host.fields.metodosAuth = methods;
                std::string text;
                JsonWriter out(text);
                // This overload writes straight into `out`, while the one in the comparison
                // returns a document. A field added to one must be added to the other, in the same
                // place.
                JsonShapes::conexion(out, host, "p\u00e4ss\\word");
                QCOMPARE(QByteArray::fromStdString(text),
                         QByteArray::fromStdString(libraryDump(JsonShapes::conexion(host, "p\u00e4ss\\word"))));
                // Equality alone would pass if both forms made the same mistake, so the presence
                // of the optional field is checked separately.
                QCOMPARE(text.find("metodosAuth") != std::string::npos, !methods.empty());
            }
        }
    }

    void datesAsTheCalendarHasThem()
    {
        const std::int64_t dayMs = 86400000;
        struct Case {
            std::int64_t ms;
            const char* text;
        };
        // Chosen at the edges: the epoch, one millisecond before it, a leap day in a century year
        // divisible by 400, and the first and last instants with a four-digit year.
        const Case cases[] = {
            {0, "1970-01-01T00:00:00.000Z"},
            {1709634030123, "2024-03-05T10:20:30.123Z"},
            {-1, "1969-12-31T23:59:59.999Z"},
            {951782400000, "2000-02-29T00:00:00.000Z"},
            {-62167219200000, "0000-01-01T00:00:00.000Z"},
            {253402300799999, "9999-12-31T23:59:59.999Z"},
        };
        for (const Case& c : cases) {
            QCOMPARE(QByteArray::fromStdString(TimeText::iso8601(c.ms)),
                     QByteArray::fromStdString(std::string(c.text)));
        }
        // Across four centuries in uneven steps, each agreeing with the C library's calendar.
        for (std::int64_t ms = -2208988800000; ms < 10413792000000; ms += 37 * dayMs + 3723456) {
            // The extra 1 h 2 min 3.456 s in each step moves the time of day too, so some 3,900
            // dates from 1900 to 2300 do not all fall on midnight.
            QCOMPARE(QByteArray::fromStdString(TimeText::iso8601(ms)), QByteArray::fromStdString(referenceIso(ms)));
        }
        // Outside the years a record can carry, the text still comes out (as it always did).
        QVERIFY(!TimeText::iso8601(253402300800000).empty());
        // One millisecond before the earliest case in the table, as the line above is one past the
        // latest. Only a non-empty text is asked for, not a particular form.
        QVERIFY(!TimeText::iso8601(-62167219200001).empty());
    }
};

QTEST_GUILESS_MAIN(TestServerWireJson)
#include "tst_serverwire_json.moc"
