#include "comma_locale.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quorvel::test_support {

namespace {

constexpr char kLocale[] = "de_DE.UTF-8";

bool CommaActive() {
    return std::setlocale(LC_ALL, kLocale) != nullptr &&
           std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

// Compiles the locale into `folder` once. Tests running at the same time each compile into
// a folder of their own and rename it into place, so none sees half a locale.
bool GenerateInto(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string target = folder + "/" + kLocale;
    if (fs::exists(target + "/LC_NUMERIC")) return true;
    fs::create_directories(folder);
    const std::string temp = target + ".tmp" + std::to_string(::getpid());
    const std::string command = "localedef -i de_DE -f UTF-8 '" + temp + "' >/dev/null 2>&1";
    // localedef reports warnings with a non-zero status while still writing the locale.
    (void)std::system(command.c_str());
    std::error_code error;
    if (!fs::exists(temp + "/LC_NUMERIC")) return false;
    fs::rename(temp, target, error);
    fs::remove_all(temp, error);
    return fs::exists(target + "/LC_NUMERIC");
}

}  // namespace

bool UseCommaLocale() {
    if (CommaActive()) return true;
    const std::string folder = "/tmp/quorvel-test-locales-" + std::to_string(::getuid());
    if (!GenerateInto(folder)) return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    return CommaActive();
}

void UseCLocale() {
    std::setlocale(LC_ALL, "C");
}

}  // namespace quorvel::test_support
