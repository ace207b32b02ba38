/*
 * Connects the window tests to the real tags plugin. One library is loaded at first use and never
 * unloaded. Its "tagger" and "apic" records become reader factories, and when a record is absent
 * the factory returns null for every path. WriteFlacWithPicture writes a 0.2 s tone and then
 * embeds a front cover with TagLib.
 */
#include "track_windows_fixture.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>

#include "plugin_library.h"

namespace track_windows_test {

namespace {

// A function-local static, so the plugin is loaded once at first call and shared by every test in
// the process.
quorvel::test_support::PluginLibrary& TagsPlugin() {
    static quorvel::test_support::PluginLibrary library(
        quorvel::test_support::PluginPath("tags"),
        quorvel::test_support::PluginLibrary::Unload::kNever);
    return library;
}

}  // namespace

std::function<quorvel::TagReader*(const char*)> RealTagReaders() {
    // The lambda keeps only the record pointer, so it stays usable because the library is never
    // unloaded.
    auto* record = TagsPlugin().record<quorvel::TaggerRecord>("tagger");
    if (!record) return [](const char*) -> quorvel::TagReader* { return nullptr; };
    return [record](const char* path) { return record->create(path); };
}

windows::PictureReaderFactory RealPictureReaders() {
    auto* record = TagsPlugin().record<quorvel::PictureReaderRecord>("apic");
    if (!record) return [](const char*) -> quorvel::PictureReader* { return nullptr; };
    return [record](const char* path) { return record->create(path); };
}

bool WriteFlacWithPicture(const std::string& path, const std::vector<uint8_t>& picture,
                          const std::string& mime) {
    fx::ToneSpec tone;
    tone.seconds = 0.2;
    if (!fx::WriteFlacTone(path, tone)) return false;
    TagLib::FLAC::File file(path.c_str());
    auto* p = new TagLib::FLAC::Picture;
    p->setType(TagLib::FLAC::Picture::FrontCover);
    p->setMimeType(mime);
    p->setData(TagLib::ByteVector(reinterpret_cast<const char*>(picture.data()),
                                  static_cast<unsigned>(picture.size())));
    file.addPicture(p);
    // The result is TagLib's save result, so a cover that cannot be written fails the helper even
    // though the tone was written.
    return file.save();
}

}  // namespace track_windows_test
