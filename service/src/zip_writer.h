#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talvoren::service
{
// A zip archive with stored (uncompressed) entries: audio does not shrink much anyway.
std::string makeStoredZip (const std::vector<std::pair<std::string, std::string>>& entries);
} // namespace talvoren::service
