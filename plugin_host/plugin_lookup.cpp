// Finding plugin objects by registration name.
#include <cmath>
#include <string>

#include "plugin_host/plugin_host.h"
#include "plugin_host/plugin_tables.h"

namespace host {

namespace {

// Asks every record registered under exactly `wanted`, in ascending record address, until
// `create` returns an object. `Record` is the record's layout; `create` picks the factory.
template <class Record, class Create>
auto ScanByName(const std::string& wanted, Create create) -> decltype(create(Record{})) {
    for (const auto& [address, name] : Registrations()) {
        if (name != wanted || address == 0) continue;
        const auto& record = *reinterpret_cast<const Record*>(address);
        if (auto* object = create(record)) return object;
    }
    return nullptr;
}

template <class Record>
auto CreateFromPath(const char* wanted, const char* path) {
    return ScanByName<Record>(
        wanted, [path](const Record& r) { return r.create ? r.create(path) : nullptr; });
}

template <class Record>
auto CreateForSystem(const char* prefix, const char* system) {
    return ScanByName<Record>(std::string(prefix) + system,
                              [](const Record& r) { return r.create ? r.create() : nullptr; });
}

}  // namespace

quorvel::PcmSource* CreatePcmSource(const char* path) {
    if (!path) return nullptr;
    // The second entry of a "pcmsrc" record is its factory.
    return CreateFromPath<quorvel::PcmSourceRecord>(quorvel::kPcmSourceName, path);
}

quorvel::TagReader* CreateTagger(const char* path) {
    if (!path) return nullptr;
    return CreateFromPath<quorvel::TaggerRecord>(quorvel::kTaggerName, path);
}

quorvel::PictureReader* CreatePictureReader(const char* path) {
    if (!path) return nullptr;
    return CreateFromPath<quorvel::PictureReaderRecord>(quorvel::kPictureReaderName, path);
}

bool ReadGainTags(const char* path, quorvel::GainTags& out) noexcept {
    const quorvel::GainTags none{NAN, NAN, NAN, NAN};
    out = none;
    if (!path) return false;
    // Plain comparisons and calls into plugins that keep their exceptions: nothing here
    // throws.
    for (const auto& [address, name] : Registrations()) {
        if (name != quorvel::kGainReaderName || address == 0) continue;
        const auto& record = *reinterpret_cast<const quorvel::GainReaderRecord*>(address);
        quorvel::GainTags tags = none;
        if (record.read && record.read(path, &tags) == 1) {
            out = tags;
            return true;
        }
    }
    return false;
}

namespace {

// One record's sheet: asks for the size, then reads. The file may change between the two
// calls; a second answer that does not fit gives up rather than asking for ever.
std::string ReadCueSheetFrom(const quorvel::CueSheetReaderRecord& record, const char* path,
                             std::size_t limit, bool& answered) {
    answered = false;
    const int needed = record.read(path, nullptr, 0);
    if (needed < 0) return {};
    answered = true;
    if (needed == 0 || static_cast<std::size_t>(needed) > limit) return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    const int written = record.read(path, text.data(), needed);
    if (written <= 0 || written > needed) return {};
    text.resize(static_cast<std::size_t>(written));
    return text;
}

}  // namespace

std::string ReadEmbeddedCueSheet(const char* path, std::size_t limit) noexcept try {
    if (!path) return {};
    for (const auto& [address, name] : Registrations()) {
        if (name != quorvel::kCueSheetReaderName || address == 0) continue;
        const auto& record = *reinterpret_cast<const quorvel::CueSheetReaderRecord*>(address);
        if (!record.read) continue;
        bool answered = false;
        std::string text = ReadCueSheetFrom(record, path, limit, answered);
        if (answered) return text;
    }
    return {};
} catch (...) {
    return {};  // out of memory for the text
}

quorvel::AudioOutput* CreateAudioStreamer(const char* systemName) {
    if (!systemName) return nullptr;
    return CreateForSystem<quorvel::AudioStreamerRecord>(quorvel::kAudioStreamerPrefix, systemName);
}

quorvel::SettingsPage* CreateAudioPropertiesPage(const char* systemName) {
    if (!systemName) return nullptr;
    return CreateForSystem<quorvel::AudioPropertiesRecord>(quorvel::kAudioPropertiesPrefix,
                                                           systemName);
}

std::vector<std::string> RegisteredNames(std::string_view prefix) {
    std::vector<std::string> names;
    for (const auto& entry : Registrations()) {
        if (std::string_view(entry.second).substr(0, prefix.size()) == prefix)
            names.push_back(entry.second);
    }
    return names;
}

}  // namespace host
