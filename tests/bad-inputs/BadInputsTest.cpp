// Runs bad-inputs.tsv: every row's input goes to the real function that handles that kind of
// input, and the reaction it shows must be the one the row expects.
#include "jukebox/core/SettingValues.h"
#include "jukebox/library/PlaylistFile.h"
#include "jukebox/library/PoolFile.h"
#include "jukebox/venue/VenueFiles.h"
#include "media/covers/CoverPictures.h"
#include "media/covers/Covers.h"
#include "media/id3/clsID3.h"
#include "media/tags/SongTags.h"
#include "platform/keys/VirtualKey.h"
#include "platform/messages/WireFormat.h"
#include "platform/profile/Profile.h"
#include "player/M3u.h"
#include "tests/support/TempTree.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace kj;

namespace {

// ---- the table's notation ----

// C-style escapes (\\ \t \n \r \0 \xHH \|), and \{N} repeating the byte before it N more times.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as a literal backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // "\x41" gives 'A'. The two hex digits are read in base 16. With fewer than two characters
        // left, the branch is skipped and the 'x' is emitted as itself.
        if (c == 'x' && i + 2 < text.size()) {
            int v = 0;
            std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
            out += char(v);
            i += 2;
        } else if (c == '{') {
            const auto close = text.find('}', i);
            std::size_t n = 0;
            std::from_chars(text.data() + i + 1, text.data() + close, n);
            if (!out.empty())
                out.append(n, out.back());
            i = close;
        } else {
            // Any other escaped character stands for itself, so "\|" gives "|" and "\\" gives "\".
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
        }
    }
    return out;
}

// Writes bytes back in the table's notation for failure messages, so Unescape(Escape(x)) equals x.
std::string Escape(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t run = 1;
        // Counts how many bytes equal to the current one follow it, including itself.
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        if (b == '\\' || b == '|')
            out += std::string("\\") + char(b);
        else if (b == '\t')
            out += "\\t";
        else if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if (b < 32 || b >= 127) {
            // Five chars: "\x", two uppercase hex digits, and the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else
            out += char(b);
        // A run of more than 8 equal bytes is shortened: 20 'A's print as "A\{19}". Shorter runs
        // are written byte by byte on the following iterations.
        if (run > 8) {
            out += "\\{" + std::to_string(run - 1) + "}";
            i += run - 1;
        }
    }
    return out;
}

// Splits at every "|" that is not escaped, each part unescaped.
std::vector<std::string> SplitBars(std::string_view text) {
    // Splitting comes before unescaping, so an escaped bar stays inside its part as a literal "|".
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs to i == size so that the last part is flushed: "a|b|" gives "a", "b" and "".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
            continue;
        }
        if (i == text.size() || text[i] == '|') {
            parts.push_back(Unescape(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

// A reaction: its kind (none, value, list, tag, found, taken, refused, on, off) and its texts.
struct Reaction {
    std::string kind;
    std::vector<std::string> texts;
    bool operator==(const Reaction&) const = default;
};

// The first word is the kind. Only list, tag and tags split the rest into parts, and only value
// and found keep it as one unescaped text. Every other kind drops the rest. A "list" with nothing
// after it is an empty list, while a bare "value" holds one empty string.
Reaction ParseReaction(std::string_view text) {
    const auto space = text.find(' ');
    Reaction r{std::string(text.substr(0, space)), {}};
    const std::string_view rest = space == std::string_view::npos ? "" : text.substr(space + 1);
    if (r.kind == "list" || r.kind == "tag" || r.kind == "tags")
        r.texts = rest.empty() ? std::vector<std::string>{} : SplitBars(rest);
    else if (r.kind == "value" || r.kind == "found")
        r.texts = {Unescape(rest)};
    return r;
}

// Rebuilds the table's form, such as "list a|b", so a mismatch can be pasted into the table.
std::string Show(const Reaction& r) {
    std::string out = r.kind;
    for (std::size_t i = 0; i < r.texts.size(); ++i)
        out += (i == 0 ? " " : "|") + Escape(r.texts[i]);
    return out;
}

Reaction None() {
    return {"none", {}};
}
Reaction Value(std::string text) {
    return {"value", {std::move(text)}};
}
// Numbers are compared as the text NumberToText writes, not as doubles.
Reaction Number(double v) {
    return Value(NumberToText(v));
}
Reaction Flag(bool on) {
    return {on ? "on" : "off", {}};
}
Reaction List(std::vector<std::string> entries) {
    return {"list", std::move(entries)};
}
Reaction Taken(bool taken) {
    return {taken ? "taken" : "refused", {}};
}

// ---- the areas ----

// A handler takes the input cell as written; Plain() unescapes it first.
using Handler = std::function<Reaction(const std::string& input)>;

// Handlers not wrapped this way (id3 and the frame areas) get the raw cell, because they split or
// parse escapes themselves.
Handler Plain(std::function<Reaction(const std::string&)> f) {
    return [f = std::move(f)](const std::string& cell) { return f(Unescape(cell)); };
}

// One scratch tree serves the whole run. It is created on first use, and rows reuse file names.
const test::TempTree& Scratch() {
    static const test::TempTree tree;
    return tree;
}

std::string WriteScratch(const std::string& name, const std::string& bytes) {
    const std::string path = Scratch().path(name);
    // The file is truncated, so each row's file holds exactly that row's bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// "TAG|title|artist|album|year|comment|genre": the fields padded with NULs to their widths.
std::string TagBlock(const std::string& input) {
    // The widths add up to 127 bytes. With the genre byte, the block is 128 bytes. Fields are
    // unescaped by SplitBars before their lengths are checked.
    const auto f = SplitBars(input);
    const std::size_t widths[] = {3, 30, 30, 30, 4, 30};
    // A throw here makes the row fail as "cannot be run" instead of testing the reader.
    if (f.size() != 7)
        throw std::runtime_error("a tag has 7 fields");
    std::string block;
    for (std::size_t i = 0; i < 6; ++i) {
        if (f[i].size() > widths[i])
            throw std::runtime_error("field " + std::to_string(i) + " is too long");
        block += f[i] + std::string(widths[i] - f[i].size(), '\0');
    }
    // Genre "7" becomes byte 7, and an empty genre becomes byte 0.
    return block + char(f[6].empty() ? 0 : std::stoi(f[6]));
}

Reaction TagOf(const std::string& path) {
    id3::clsID3 tag;
    tag.Filename(path);
    // A file without a recognised tag gives "none". Otherwise the six fields are listed, with the
    // genre in decimal.
    if (!tag.isActive)
        return None();
    return {"tag",
            {tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Comment(),
             std::to_string(tag.Genre())}};
}

// "EXT|BYTES": the bytes as the file "song.EXT"; the title, artist and album of its tags beyond
// ID3v1, and how many of its embedded pictures decode.
Reaction SongTagsOf(const std::string& input) {
    const auto bar = input.find('|');
    // The extension is everything before the first bar, so "mp3|..." writes song.mp3.
    const std::string path = WriteScratch("song." + input.substr(0, bar), input.substr(bar + 1));
    const tags::SongText text = tags::ReadText(path);
    int decoded = 0;
    for (const tags::Picture& p : tags::ReadPictures(path))
        decoded += !media::DecodePicture(p.data, QSize(60, 60)).isNull();
    return {"tags",
            {text.title.toStdString(), text.artist.toStdString(), text.album.toStdString(),
             std::to_string(decoded)}};
}

// Frames: "raw:<bytes>", or the header fields "magic version type message length wParam lParam"
// (magic as four letters or a number, length "=" for the payload's), then optionally
// "+<payload>" and "cut=N" to keep only the first N bytes of the packet.
std::vector<std::uint8_t> FramePacket(const std::string& input) {
    if (input.starts_with("raw:")) {
        const std::string bytes = Unescape(input.substr(4));
        return {bytes.begin(), bytes.end()};
    }
    std::istringstream in(input);
    std::string magic, length, word;
    std::uint64_t version = 0, type = 0, message = 0;
    std::int64_t w = 0, l = 0;
    in >> magic >> version >> type >> message >> length >> w >> l;
    std::string payload;
    std::size_t cut = SIZE_MAX;
    while (in >> word) {
        if (word.starts_with("+"))
            payload = Unescape(word.substr(1));
        else if (word.starts_with("cut="))
            cut = std::stoul(word.substr(4));
    }
    std::uint32_t m = 0;
    // A four-character magic that does not start with "0" is taken as its own bytes. Anything else
    // is parsed as a number with base 0, so "0x..." is read as hex.
    if (magic.size() == 4 && !magic.starts_with("0"))
        std::memcpy(&m, magic.data(), 4);
    else
        m = static_cast<std::uint32_t>(std::stoul(magic, nullptr, 0));
    // An explicit length may disagree with the payload, so the decoders can be fed a header that
    // lies.
    const auto len = length == "=" ? payload.size() : std::stoull(length, nullptr, 0);
    std::vector<std::uint8_t> p(wire::kHeaderSize + payload.size());
    // Each field is copied in host byte order at its offset: magic at 0, version at 4, type at 6,
    // message at 8, length at 12, wParam at 16, lParam at 24.
    const auto put = [&](std::size_t at, auto v) { std::memcpy(p.data() + at, &v, sizeof v); };
    put(0, m);
    put(4, std::uint16_t(version));
    put(6, std::uint16_t(type));
    put(8, std::uint32_t(message));
    put(12, std::uint32_t(len));
    put(16, w);
    put(24, l);
    std::memcpy(p.data() + wire::kHeaderSize, payload.data(), payload.size());
    // "cut=10" keeps the first 10 bytes. The default SIZE_MAX keeps the whole packet.
    p.resize(std::min(p.size(), cut));
    return p;
}

// Covers: a program folder with Albums/{Best.jpg, Sub/Inner.jpg}, "secret.jpg" beside Albums and
// "outside.jpg" above the program folder. "$ROOT" in an input stands for the scratch folder.
Reaction CoverOf(std::string album) {
    // The cover folders are built once, on the first "cover" row.
    static const std::string covers = [] {
        const auto& t = Scratch();
        t.file("prog/Albums/Best.jpg");
        t.file("prog/Albums/Sub/Inner.jpg");
        t.file("prog/secret.jpg");
        t.file("outside.jpg");
        return t.path("prog/Albums");
    }();
    // Every "$ROOT" is replaced, not just the first one.
    for (std::size_t at; (at = album.find("$ROOT")) != std::string::npos;)
        album.replace(at, 5, Scratch().path());
    const auto found = media::FindCover(covers, media::FrontCoverName(album));
    if (!found)
        return None();
    // The result is relative to Albums, such as "Sub/Inner.jpg", so rows don't depend on where the
    // scratch folder lives.
    return {"found", {std::filesystem::relative(*found, covers).string()}};
}

std::vector<std::string> PlayerM3u(const std::string& text) {
    std::vector<std::string> paths;
    for (const auto& e : player::ParseM3u(text, "/base"))
        paths.push_back(e.path);
    return paths;
}

Reaction ProfileWrite(const std::string& value) {
    const std::string before = "[S]\r\nk=old\r\nz=1\r\n";
    const std::string file = WriteScratch("write.ini", before);
    // A refused write must leave the file byte for byte as it was. Any other outcome is a value no
    // "refused" row expects.
    if (!profile::WriteString(file, "S", "k", value)) {
        std::ifstream in(file, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), {});
        return after == before ? Taken(false) : Value("refused, but the file changed");
    }
    // The written value is read back from the same section and key, with "(absent)" as the
    // default.
    return Value(profile::ReadString(file, "S", "k", "(absent)", 70000));
}

// Input is "KEY [keypad] [scan=N]". The key is read with base 0, so hex codes work.
Reaction KeyOf(const std::string& input) {
    std::istringstream in(input);
    std::string key, word;
    in >> key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    quint32 scan = 0;
    while (in >> word) {
        if (word == "keypad")
            mods |= Qt::KeypadModifier;
        else if (word.starts_with("scan="))
            scan = static_cast<quint32>(std::stoul(word.substr(5), nullptr, 0));
    }
    const int code = keys::virtualKeyCode(
        static_cast<Qt::Key>(static_cast<int>(std::stoul(key, nullptr, 0))), mods, scan);
    return Value(std::to_string(code));
}

const std::map<std::string, Handler>& Areas() {
    using S = const std::string&;
    // Maps each area name in the table to the function its inputs go to. The map is built once and
    // shared by every row.
    static const std::map<std::string, Handler> areas = {
        {"setting.colour", Plain([](S s) {
             const auto c = ColorFromText(s);
             return c ? Number(*c) : None();
         })},
        {"setting.keycode", Plain([](S s) {
             const auto k = KeyCodeFromText(s);
             return k ? Number(*k) : None();
         })},
        {"setting.shuffle", Plain([](S s) { return Flag(ShuffleFromText(s)); })},
        {"setting.visnum", Plain([](S s) { return Number(VisnumFromText(s)); })},
        {"setting.superrandom", Plain([](S s) { return Flag(SuperRandomFromText(s)); })},
        {"setting.volumestate", Plain([](S s) { return Number(VolumeFromText(s)); })},
        {"setting.visual", Plain([](S s) {
             // NaN marks an unrecognised value, so it can show as "none".
             const double v = VisualNumber(s, NAN);
             return std::isnan(v) ? None() : Number(v);
         })},
        {"setting.speed", Plain([](S s) { return Number(SweepStartFromText(s)); })},
        {"setting.count", Plain([](S s) { return Number(double(CountFromText(s, 20))); })},
        {"profile.read", Plain([](S s) {
             const std::string v =
                 profile::ReadString(WriteScratch("read.ini", s), "S", "k", "\n(absent)", 64);
             return v == "\n(absent)" ? None() : Value(v);
         })},
        {"profile.write", Plain(ProfileWrite)},
        // The tag's fields, "|" between them (escaped bytes inside each).
        {"id3",
         [](S s) {
             // 200 0xFF bytes come before the tag, so the 128-byte block is the file's tail, after
             // bytes that are not a tag.
             return TagOf(WriteScratch("song.mp3", std::string(200, '\xFF') + TagBlock(s)));
         }},
        {"id3.file", Plain([](S s) { return TagOf(WriteScratch("song.mp3", s)); })},
        {"id3.name", Plain([](S name) {
             // Here the input is the file's name. The tag is always the same valid one, so only
             // the name varies.
             return TagOf(WriteScratch(name, TagBlock("TAG|Title|Artist|Album|2000|Note|7")));
         })},
        {"playlist", Plain([](S s) {
             std::vector<std::string> list;
             library::GetM3UFile(WriteScratch("winamp.m3u", s), list);
             return List(list);
         })},
        {"player.playlist", Plain([](S s) { return List(PlayerM3u(s)); })},
        {"pool", Plain([](S s) {
             return List(library::LoadRandomPool(WriteScratch("rndbuffer.m3u", s), "1"));
         })},
        {"queue", Plain([](S s) {
             std::vector<std::string> entries;
             // The queue is resolved against a three-entry playlist that has a duplicate path. The
             // reaction lists the entry numbers it picked.
             for (const venue::Request& r : venue::LoadQueue(WriteScratch("queue.m3u", s),
                                                             {"/m/a.mp3", "/m/b.mp3", "/m/b.mp3"})
                                                .requests)
                 entries.push_back(std::to_string(r.entry));
             return List(entries);
         })},
        {"credits", Plain([](S s) {
             return Number(double(venue::LoadCredits(WriteScratch("credits.txt", s)).credits));
         })},
        {"cover", Plain(CoverOf)},
        {"songtags", Plain(SongTagsOf)},
        {"key", Plain(KeyOf)},
        // Frames in their own notation (see FramePacket).
        {"frame.request",
         [](S s) { return Taken(wire::DecodeRequest(FramePacket(s)).has_value()); }},
        {"frame.reply", [](S s) { return Taken(wire::DecodeReply(FramePacket(s)).has_value()); }},
        {"frame.hello",
         [](S s) {
             const auto h = wire::DecodeHello(FramePacket(s));
             return h ? Number(*h) : Taken(false);
         }},
    };
    return areas;
}

struct Row {
    int line = 0;
    std::string area, input, reaction, why;
};

// A file that cannot be opened is recorded as a problem and gives no rows. Lines are counted
// including blanks and comments, so row.line matches the file.
std::vector<Row> ReadTable(const std::string& path, std::vector<std::string>& problems) {
    std::ifstream in(path);
    if (!in)
        problems.push_back("cannot read " + path);
    std::vector<Row> rows;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line.starts_with("#"))
            continue;
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        // getline drops a trailing empty cell, so a line ending in a tab has one cell too few and
        // is reported.
        for (std::string cell; std::getline(cellsIn, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() != 4 || cells[3].empty()) {
            problems.push_back("line " + std::to_string(n) +
                               ": four cells separated by tabs, the last a reason");
            continue;
        }
        rows.push_back({n, cells[0], cells[1], cells[2], cells[3]});
    }
    return rows;
}

} // namespace

TEST(BadInputs, EveryRowOfTheTableGetsItsReaction) {
    std::vector<std::string> problems;
    const auto rows = ReadTable(KJ_BAD_INPUTS, problems);
    for (const auto& p : problems)
        ADD_FAILURE() << p;
    std::map<std::string, int> perArea;
    for (const Row& row : rows) {
        SCOPED_TRACE("bad-inputs.tsv:" + std::to_string(row.line) + " " + row.area + " \"" +
                     row.input.substr(0, 120) + "\"");
        const auto area = Areas().find(row.area);
        if (area == Areas().end()) {
            ADD_FAILURE() << "unknown area \"" << row.area << "\"";
            continue;
        }
        ++perArea[row.area];
        Reaction got;
        try {
            // Exceptions from the notation parsers, such as stoul or TagBlock, fail the row and
            // move on to the next.
            got = area->second(row.input);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the row cannot be run: " << e.what();
            continue;
        }
        const Reaction expected = ParseReaction(row.reaction);
        EXPECT_EQ(got, expected) << "expected: " << row.reaction << "\n     got: " << Show(got)
                                 << "\n     why: " << row.why;
    }
    std::printf("%zu rows in %zu areas\n", rows.size(), perArea.size());
    // Unknown areas are not counted, so this fails when some area of the map has no row.
    EXPECT_EQ(perArea.size(), Areas().size()) << "an area without rows";
}
