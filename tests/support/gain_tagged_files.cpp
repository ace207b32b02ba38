/*
 * Writes a short tone in one of the ReplayGain tag forms. For each form, WriteGainTaggedTone picks
 * one of two routes. Either a single encode writes the fields itself (EncodeWithTags), or untagged
 * audio is written first and then a TagLib pass reopens the file to add the fields (TagFlac,
 * TagMp3, TagM4a, TagWav). Each step returns false on failure, and the && chain stops at the first
 * one, so no tagging is tried on a file that was never written. GainTagExtension gives the name
 * ending that matches each form.
 */
#include "gain_tagged_files.h"

#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace quorvel::test_support {
namespace {

namespace fx = quorvel::fixtures;

// Keys and values are read as UTF-8 bytes, because TagLib's String would otherwise take a
// std::string as Latin-1.
TagLib::String Utf8(const std::string& text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// Adds one TXXX frame per field, in order, so a repeated key gives repeated frames. The tag takes
// ownership of each frame.
void AddTxxx(TagLib::ID3v2::Tag& tag, const GainFieldList& fields) {
    for (const auto& [key, value] : fields) {
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(Utf8(key));
        frame->setText(Utf8(value));
        tag.addFrame(frame);
    }
}

bool TagFlac(const std::string& path, const GainFieldList& fields) {
    TagLib::FLAC::File file(path.c_str());
    if (!file.isValid()) return false;
    for (const auto& [key, value] : fields)
        file.xiphComment(true)->addField(Utf8(key), Utf8(value), false);
    return file.save();
}

bool TagMp3(const std::string& path, GainTagForm form, const GainFieldList& fields) {
    TagLib::MPEG::File file(path.c_str());
    if (!file.isValid()) return false;
    // Each branch fills one tag type and saves only that type.
    if (form == GainTagForm::kMp3Ape) {
        for (const auto& [key, value] : fields)
            file.APETag(true)->addValue(Utf8(key), Utf8(value), false);
        return file.save(TagLib::MPEG::File::APE);
    }
    AddTxxx(*file.ID3v2Tag(true), fields);
    return file.save(TagLib::MPEG::File::ID3v2);
}

bool TagM4a(const std::string& path, const GainFieldList& fields) {
    TagLib::MP4::File file(path.c_str());
    if (!file.isValid()) return false;
    for (const auto& [key, value] : fields) {
        // The freeform atom's name is the fixed prefix plus the key, so REPLAYGAIN_TRACK_GAIN
        // becomes "----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN". setItem replaces any earlier
        // value, so a duplicate key keeps only its last one.
        file.tag()->setItem("----:com.apple.iTunes:" + Utf8(key),
                            TagLib::MP4::Item(TagLib::StringList(Utf8(value))));
    }
    return file.save();
}

bool TagWav(const std::string& path, const GainFieldList& fields) {
    TagLib::RIFF::WAV::File file(path.c_str());
    if (!file.isValid()) return false;
    AddTxxx(*file.ID3v2Tag(), fields);
    return file.save();
}

// Passes the fields to the fixture encoder along with the tone, for the forms whose encoder keeps
// the keys itself.
bool EncodeWithTags(const std::string& path, fx::Codec codec, const fx::ToneSpec& tone,
                    const GainFieldList& fields) {
    fx::EncodeSpec encoding;
    encoding.codec = codec;
    encoding.tone = tone;
    encoding.tags = fields;
    return fx::EncodeTone(path, encoding);
}

bool Encode(const std::string& path, fx::Codec codec, const fx::ToneSpec& tone) {
    return EncodeWithTags(path, codec, tone, {});
}

}  // namespace

// Both MP3 forms share ".mp3". The "" after the switch is reached only for a value outside the
// enum.
const char* GainTagExtension(GainTagForm form) {
    switch (form) {
        case GainTagForm::kFlac:
            return ".flac";
        case GainTagForm::kOggVorbis:
            return ".ogg";
        case GainTagForm::kOpus:
            return ".opus";
        case GainTagForm::kMp3Id3v2:
        case GainTagForm::kMp3Ape:
            return ".mp3";
        case GainTagForm::kWavPack:
            return ".wv";
        case GainTagForm::kM4a:
            return ".m4a";
        case GainTagForm::kWma:
            return ".wma";
        case GainTagForm::kWavId3v2:
            return ".wav";
    }
    return "";
}

bool WriteGainTaggedTone(const std::string& path, GainTagForm form, const fx::ToneSpec& tone,
                         const GainFieldList& fields) {
    switch (form) {
        case GainTagForm::kFlac:
            return fx::WriteFlacTone(path, tone) && TagFlac(path, fields);
        case GainTagForm::kOggVorbis:
            return EncodeWithTags(path, fx::Codec::kVorbis, tone, fields);
        case GainTagForm::kOpus:
            return EncodeWithTags(path, fx::Codec::kOpus, tone, fields);
        case GainTagForm::kMp3Id3v2:
        case GainTagForm::kMp3Ape: {
            fx::Mp3Spec mp3;
            mp3.tone = tone;
            // Only the tone is set; the Mp3Spec keeps its other settings at their defaults.
            return fx::WriteMp3Tone(path, mp3) && TagMp3(path, form, fields);
        }
        case GainTagForm::kWavPack:
            return EncodeWithTags(path, fx::Codec::kWavPack, tone, fields);
        case GainTagForm::kM4a:
            // Encoded with no fields; TagM4a adds them afterwards as freeform atoms.
            return Encode(path, fx::Codec::kAac, tone) && TagM4a(path, fields);
        case GainTagForm::kWma:
            return EncodeWithTags(path, fx::Codec::kWma, tone, fields);
        case GainTagForm::kWavId3v2:
            return fx::WriteWavTone(path, tone) && TagWav(path, fields);
    }
    // Reached only for a value outside the enum.
    return false;
}

}  // namespace quorvel::test_support
