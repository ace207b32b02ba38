// A user's locale with a decimal comma, for tests that numbers in files and cells ignore it.
#pragma once

namespace quorvel::test_support {

// Switches the whole C library (all categories) to de_DE.UTF-8, generating that locale into
// a folder under /tmp when the system has none installed. False when it cannot be had.
bool UseCommaLocale();
// Back to the "C" locale.
void UseCLocale();

}  // namespace quorvel::test_support
