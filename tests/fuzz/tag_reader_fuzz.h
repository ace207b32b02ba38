// A tag plugin's readers on a damaged file: every field of the tag reader, every byte of the
// picture reader's picture and the gain reader's values. Any crash, leak or sanitizer report
// is a finding.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plugin_fuzz.h"

namespace fuzz {

inline void Touch(const char* text) {
    if (!text) std::abort();
    (void)std::strlen(text);
}

inline void ReadTags(const quorvel::TaggerRecord& tagger, const std::string& path) {
    std::unique_ptr<quorvel::TagReader> tags{tagger.create(path.c_str())};
    if (!tags) return;
    for (const char* text : {tags->type(), tags->title(), tags->artist(), tags->album(),
                             tags->genre(), tags->comment(), tags->fileName(), tags->filePath(),
                             tags->fileExtension(), tags->sha1()})
        Touch(text);
    (void)tags->trackNumber();
    (void)tags->year();
    (void)tags->bitrate();
    (void)tags->sampleRate();
    (void)tags->channels();
    (void)tags->length();
    (void)tags->fileSize();
}

inline void ReadPicture(const quorvel::PictureReaderRecord& pictures, const std::string& path) {
    std::unique_ptr<quorvel::PictureReader> picture{pictures.create(path.c_str())};
    if (!picture) return;
    const int32_t bytes = picture->size();
    const void* where = picture->data();
    if (bytes <= 0) return;
    if (!where) std::abort();
    volatile uint8_t sum = 0;
    const auto* p = static_cast<const uint8_t*>(where);
    for (int32_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + p[i]);
}

// A value a gain reader reports is NaN or within the plausible range.
inline void ReadGain(const quorvel::GainReaderRecord& gains, const std::string& path) {
    quorvel::GainTags tags{};
    if (gains.read(path.c_str(), &tags) != 1) return;
    for (double db : {tags.trackGainDb, tags.albumGainDb})
        if (!(db != db || (db >= -60 && db <= 60))) std::abort();
    for (double peak : {tags.trackPeak, tags.albumPeak})
        if (!(peak != peak || (peak > 0 && peak <= 100))) std::abort();
}

// The plugin's tag, picture and gain readers on `path`, those it has.
inline void RunTagReaders(const std::string& plugin, const std::string& path) {
    const auto& library = Library(plugin);
    if (auto* tagger = library.record<quorvel::TaggerRecord>(quorvel::kTaggerName))
        ReadTags(*tagger, path);
    if (auto* pictures = library.record<quorvel::PictureReaderRecord>(quorvel::kPictureReaderName))
        ReadPicture(*pictures, path);
    if (auto* gains = library.record<quorvel::GainReaderRecord>(quorvel::kGainReaderName))
        ReadGain(*gains, path);
}

}  // namespace fuzz
