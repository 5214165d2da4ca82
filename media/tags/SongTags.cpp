/*
 * Reads a song's tags through TagLib for display. Open wraps the file in a GuardedStream and a
 * FileRef, and TagsOf picks the file's tags other than ID3v1 in order of preference. ReadText,
 * ReadDetails and ReadPictures then draw fields or pictures from those tags. Text fields take the
 * first non-empty value across the tags and are cut to kMaxTextLength, and numbered fields keep
 * only their leading digits. A song that TagLib cannot open, or whose stream ran over its budget,
 * gives empty results.
 */
#include "media/tags/SongTags.h"

#include "media/tags/GuardedStream.h"

#include <filesystem>
#include <memory>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace kj::tags {
namespace {

// A song opened for reading only (TagLib opens a file for writing whenever it may), its tags
// parsed and its audio left alone.
struct OpenSong {
    explicit OpenSong(const std::string& path, bool audio = false)
        : stream(path, kMaxTagBytes), ref(&stream, audio, TagLib::AudioProperties::Fast) {}
    GuardedStream stream; // outlives ref, which reads through it
    TagLib::FileRef ref;
};

// The song opened for reading its tags; null for what is no regular file, has tags too large to
// read, or is of no format TagLib knows.
std::unique_ptr<OpenSong> Open(const std::string& path, bool audio = false) {
    std::error_code ec;
    // A missing path, a directory or a filesystem error all give false here, with the error put in
    // ec rather than thrown.
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    auto song = std::make_unique<OpenSong>(path, audio);
    // An overrun means TagLib parsed a cut-short file, so even an opened ref is dropped.
    return song->ref.isNull() || song->stream.overrun() ? nullptr : std::move(song);
}

// The file's tags other than ID3v1, best first: clsID3 alone reads ID3v1, through the jukebox's
// code page.
std::vector<TagLib::Tag*> TagsOf(TagLib::File* file) {
    std::vector<TagLib::Tag*> tags;
    const auto add = [&](TagLib::Tag* t) {
        if (t)
            tags.push_back(t);
    };
    // For MPEG, ID3v2 comes before APE, and for FLAC the Vorbis comment comes before ID3v2;
    // FirstOf tries them in this order. Each tag is asked for by kind, which keeps an MPEG file's
    // ID3v1 out.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file))
        add(mpeg->ID3v2Tag()), add(mpeg->APETag());
    else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file))
        add(flac->xiphComment()), add(flac->ID3v2Tag());
    else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file))
        add(ape->APETag());
    else if (auto* wavPack = dynamic_cast<TagLib::WavPack::File*>(file))
        add(wavPack->APETag());
    else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(file))
        add(mpc->APETag());
    else if (auto* trueAudio = dynamic_cast<TagLib::TrueAudio::File*>(file))
        add(trueAudio->ID3v2Tag());
    else
        add(file->tag());
    return tags;
}

QString Text(const TagLib::String& s) {
    // toCString(true) gives UTF-8, which fromUtf8 turns back; left() cuts to kMaxTextLength UTF-16
    // units.
    return QString::fromUtf8(s.toCString(true)).left(kMaxTextLength);
}

// The first non-empty value of a field across the tags.
template <class Field>
QString FirstOf(const std::vector<TagLib::Tag*>& tags, Field field) {
    for (TagLib::Tag* t : tags)
        if (QString s = Text((t->*field)()); !s.isEmpty())
            return s;
    return {};
}

QByteArray Data(const TagLib::ByteVector& v) {
    // The unsigned size is cast to Qt's signed size type for the constructor.
    return QByteArray(v.data(), qsizetype(v.size()));
}

PictureRole RoleOfType(int type) {
    // ID3v2 APIC, FLAC/Vorbis METADATA_BLOCK_PICTURE and ASF share the picture type numbers.
    constexpr int kFront = 3, kBack = 4;
    // Type 3 gives Front, 4 gives Back, and any other number, 0 included, gives Other.
    return type == kFront  ? PictureRole::Front
           : type == kBack ? PictureRole::Back
                           : PictureRole::Other;
}

void AddId3v2(TagLib::ID3v2::Tag* tag, std::vector<Picture>& out) {
    if (!tag)
        return;
    // The dynamic_cast skips any APIC frame whose object is not an AttachedPictureFrame.
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            out.push_back({RoleOfType(apic->type()), Data(apic->picture())});
}

void AddFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, std::vector<Picture>& out) {
    for (const TagLib::FLAC::Picture* p : list)
        out.push_back({RoleOfType(p->type()), Data(p->data())});
}

void AddApe(TagLib::APE::Tag* tag, std::vector<Picture>& out) {
    if (!tag)
        return;
    const auto& items = tag->itemListMap();
    // Only the front and back cover items are looked up; other binary APE items are not read.
    for (const auto& [key, role] : {std::pair{"COVER ART (FRONT)", PictureRole::Front},
                                    std::pair{"COVER ART (BACK)", PictureRole::Back}}) {
        const auto it = items.find(key);
        if (it == items.end())
            continue;
        // The item holds a file name, a NUL, then the picture.
        const TagLib::ByteVector data = it->second.binaryData();
        // find gives -1 when there is no NUL, and such an item is skipped. For "cover.jpg"
        // followed by a NUL, the NUL is at 9 and the picture starts at 10.
        const int nul = data.find('\0');
        if (nul >= 0)
            out.push_back({role, Data(data.mid(unsigned(nul) + 1))});
    }
}

// The number a field starts with ("3/12", "2004-05-01"); 0 for none.
int LeadingNumber(const TagLib::String& s) {
    // to8Bit(true) gives UTF-8, and only ASCII spaces are skipped and ASCII digits read.
    const std::string text = s.to8Bit(true);
    int n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Digits stop being taken once n reaches 100000, which keeps n in int range: "3/12" gives 3,
    // "2004-05-01" gives 2004, "1234567" gives 123456, and "" or "x" gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

// A tag's fields by name: each kind of tag maps its own frames, atoms or keys to the names.
TagLib::PropertyMap PropertiesOf(const TagLib::Tag* t) {
    // Each known kind is cast to its own class so that its own properties() is called; any other
    // tag falls back to the base Tag's.
    if (const auto* id3 = dynamic_cast<const TagLib::ID3v2::Tag*>(t))
        return id3->properties();
    if (const auto* xiph = dynamic_cast<const TagLib::Ogg::XiphComment*>(t))
        return xiph->properties();
    if (const auto* ape = dynamic_cast<const TagLib::APE::Tag*>(t))
        return ape->properties();
    if (const auto* mp4 = dynamic_cast<const TagLib::MP4::Tag*>(t))
        return mp4->properties();
    if (const auto* asf = dynamic_cast<const TagLib::ASF::Tag*>(t))
        return asf->properties();
    return t->properties();
}

// The first non-empty value of a named property across the tags (ALBUMARTIST, DISCNUMBER, ...).
TagLib::String FirstProperty(const std::vector<TagLib::PropertyMap>& maps, const char* key) {
    // The maps are in the same order as the tags, so an MPEG file's ID3v2 value wins over its APE
    // value; within one key, the first non-empty value wins.
    for (const TagLib::PropertyMap& map : maps)
        if (const auto it = map.find(key); it != map.end())
            for (const TagLib::String& value : it->second)
                if (!value.isEmpty())
                    return value;
    return {};
}

} // namespace

SongDetails ReadDetails(const std::string& path) {
    // Audio is true only here, since the length is wanted; ReadText and ReadPictures leave it
    // false.
    const auto song = Open(path, true);
    if (!song)
        return {};
    const auto tags = TagsOf(song->ref.file());
    std::vector<TagLib::PropertyMap> maps;
    for (TagLib::Tag* t : tags)
        maps.push_back(PropertiesOf(t));
    SongDetails d;
    d.text = {FirstOf(tags, &TagLib::Tag::title), FirstOf(tags, &TagLib::Tag::artist),
              FirstOf(tags, &TagLib::Tag::album)};
    d.albumArtist = Text(FirstProperty(maps, "ALBUMARTIST"));
    d.genre = FirstOf(tags, &TagLib::Tag::genre);
    d.track = LeadingNumber(FirstProperty(maps, "TRACKNUMBER"));
    d.disc = LeadingNumber(FirstProperty(maps, "DISCNUMBER"));
    // DATE keeps only its leading number, so "2004-05-01" gives the year 2004.
    d.year = LeadingNumber(FirstProperty(maps, "DATE"));
    if (const TagLib::AudioProperties* audio = song->ref.audioProperties())
        d.seconds = audio->lengthInMilliseconds() / 1000.0;
    return d;
}

SongText ReadText(const std::string& path) {
    const auto song = Open(path);
    if (!song)
        return {};
    const auto tags = TagsOf(song->ref.file());
    return {FirstOf(tags, &TagLib::Tag::title), FirstOf(tags, &TagLib::Tag::artist),
            FirstOf(tags, &TagLib::Tag::album)};
}

std::vector<Picture> ReadPictures(const std::string& path) {
    const auto song = Open(path);
    if (!song)
        return {};
    // The tags are looked up by the file's class, and each format adds its pictures in the order
    // it holds them.
    TagLib::File* file = song->ref.file();
    std::vector<Picture> out;
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        AddId3v2(mpeg->ID3v2Tag(), out);
        AddApe(mpeg->APETag(), out);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // FLAC's own picture blocks come before any pictures in its ID3v2 tag.
        AddFlacPictures(flac->pictureList(), out);
        AddId3v2(flac->ID3v2Tag(), out);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        // MP4 cover art carries no picture type, so each picture is Other.
        if (TagLib::MP4::Tag* tag = mp4->tag(); tag && tag->contains("covr"))
            for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList())
                out.push_back({PictureRole::Other, Data(art.data())});
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        if (TagLib::ASF::Tag* tag = asf->tag(); tag && tag->contains("WM/Picture"))
            for (const TagLib::ASF::Attribute& a : tag->attribute("WM/Picture")) {
                const TagLib::ASF::Picture p = a.toPicture();
                // Attributes that do not decode to a valid picture are skipped.
                if (p.isValid())
                    out.push_back({RoleOfType(p.type()), Data(p.picture())});
            }
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) {
        AddApe(ape->APETag(), out);
    } else if (auto* wavPack = dynamic_cast<TagLib::WavPack::File*>(file)) {
        AddApe(wavPack->APETag(), out);
    } else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(file)) {
        AddApe(mpc->APETag(), out);
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
        AddFlacPictures(xiph->pictureList(), out); // Ogg Vorbis, Opus, Speex, Ogg FLAC
    } else if (auto* id3 = dynamic_cast<TagLib::ID3v2::Tag*>(file->tag())) {
        AddId3v2(id3, out); // AIFF
    } else if (auto* trueAudio = dynamic_cast<TagLib::TrueAudio::File*>(file)) {
        AddId3v2(trueAudio->ID3v2Tag(), out);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        AddId3v2(wav->ID3v2Tag(), out);
    }
    // An unmatched format gives an empty list, as does a format whose tags hold no pictures.
    return out;
}

} // namespace kj::tags
