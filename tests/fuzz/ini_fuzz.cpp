// The INI functions on an arbitrary settings file, with arbitrary section, key and value:
// reading never crashes, and a write that succeeds keeps every other line of the file in
// order and can be read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "kit/ini.h"

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The file's lines without their breaks ("\n" or "\r\n") and the CRs ending each line,
// after a UTF-8 byte-order mark.
std::vector<std::string> Lines(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        // A last line's lone CR may become a CRLF break when a line is added after it.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = nl + 1;
    }
    return lines;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

// `after` is `before` with one line replaced, one line inserted, or two lines appended.
void CheckKept(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    size_t differ = 0;
    if (after.size() == before.size()) {
        for (size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
        if (differ > 1) Fail("a write changed more than its own line");
    } else if (after.size() == before.size() + 1) {
        size_t i = 0;
        while (i < before.size() && before[i] == after[i]) ++i;
        for (; i < before.size(); ++i)
            if (before[i] != after[i + 1]) Fail("an inserted key moved or changed other lines");
    } else if (after.size() == before.size() + 2) {
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) Fail("a new section changed other lines");
    } else {
        Fail("a write changed the number of lines unexpectedly");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string file = input.ConsumeRemainingBytesAsString();

    static const std::string path = fuzz::TempFile("settings.ini");
    if (!fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(file.data()), file.size()))
        Fail("cannot write the input");
    (void)kit::IniReadInt(path, section, key, 7);
    (void)kit::IniReadString(path, section, key, "default");

    if (!kit::IniWriteString(path, section, key, value)) {
        if (fuzz::ReadFile(path) != file) Fail("a refused write changed the file");
        return 0;
    }
    CheckKept(Lines(file), Lines(fuzz::ReadFile(path)));
    if (kit::IniReadString(path, section, key, "\x01missing") != Trim(value))
        Fail("the written value does not read back");
    return 0;
}
