// MD5, for the one service that signs its requests with it (Xunlei's captcha sign). Not for
// anything that has to be secret or unforgeable.
#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// The digest of `data` as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view data);

}  // namespace quorvex
