// The real tags plugin, loaded once per test process, and its readers.
#pragma once

#include <quorvel_plugin.h>

#include <memory>
#include <optional>
#include <string>

namespace tags_test {

std::unique_ptr<quorvel::TagReader> CreateTagReader(const std::string& path);
std::unique_ptr<quorvel::PictureReader> CreatePictureReader(const std::string& path);
// The "rgain" reader's answer; nullopt when it returned 0.
std::optional<quorvel::GainTags> ReadGainTags(const std::string& path);

}  // namespace tags_test
