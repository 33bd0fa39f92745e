// SHA-256, for the hash by which the page's own script is allowed to run under its
// content security policy (no other script may).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavlo::report {

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::string base64(const std::uint8_t* data, std::size_t size);

}  // namespace kavlo::report
