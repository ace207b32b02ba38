// The real tags plugin, loaded once per test process, and its two factories.
#pragma once

#include <quorvel_plugin.h>

#include <memory>
#include <string>

namespace tags_test {

std::unique_ptr<quorvel::TagReader> CreateTagReader(const std::string& path);
std::unique_ptr<quorvel::PictureReader> CreatePictureReader(const std::string& path);

}  // namespace tags_test
