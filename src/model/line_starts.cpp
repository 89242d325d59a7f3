#include "model/line_starts.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/text_ops.h"

namespace quorvex {

void LineStarts::reserve(std::size_t rows) {
  steps_.reserve(rows);
  checkpoints_.reserve((rows + kStride - 1) / kStride);
}

void LineStarts::push_back(std::uint32_t start) {
  const std::size_t row = steps_.size();
  if (row % kStride == 0) {
    checkpoints_.push_back(start);
    steps_.push_back(0);
  } else if (start - last_ < kFar) {
    steps_.push_back(static_cast<std::uint8_t>(start - last_));
  } else {
    steps_.push_back(kFar);
    far_.emplace_back(static_cast<std::uint32_t>(row), start);
  }
  last_ = start;
}

std::uint32_t LineStarts::operator[](std::size_t row) const {
  const std::size_t base = row - row % kStride;
  std::uint32_t at = checkpoints_[base / kStride];
  for (std::size_t r = base + 1; r <= row; ++r) {
    const std::uint8_t step = steps_[r];
    if (step != kFar) {
      at += step;
      continue;
    }
    const auto far = std::lower_bound(far_.begin(), far_.end(), static_cast<std::uint32_t>(r),
                                      [](const std::pair<std::uint32_t, std::uint32_t>& e,
                                         std::uint32_t k) { return e.first < k; });
    at = far->second;
  }
  return at;
}

void LineStarts::shrink_to_fit() {
  checkpoints_.shrink_to_fit();
  steps_.shrink_to_fit();
  far_.shrink_to_fit();
}

LineStarts index_lines(std::string_view text, const std::function<bool()>& cancelled) {
  LineStarts lines;
  if (text.size() >= std::size_t{UINT32_MAX}) return lines;
  // Made at its final size (at most one row a line feed, and the last line): growing it would
  // hold it twice for a moment.
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  lines.reserve(feeds + 1);
  std::size_t since_check = 0;
  bool stopped = false;
  for_each_nonempty_piece(text, "\r\n", [&](std::string_view line) {
    if (stopped) return;
    if (cancelled && ++since_check >= 65536) {
      since_check = 0;
      if (cancelled()) {
        stopped = true;
        return;
      }
    }
    lines.push_back(static_cast<std::uint32_t>(line.data() - text.data()));
  });
  if (stopped) lines.shrink_to_fit();
  return lines;
}

namespace {

// Whether `at` is a character's start in a GBK text read from `start`, one: a byte below 0x80
// ends its character (it is ASCII, or a second byte), so the byte after it starts one; after a
// run of bytes of 0x80 or above, the characters of the run are counted out.
bool starts_a_character(std::string_view text, std::size_t start, std::size_t at) {
  if (at == start || static_cast<unsigned char>(text[at - 1]) < 0x80) return true;
  std::size_t from = at - 1;
  while (from > start && static_cast<unsigned char>(text[from - 1]) >= 0x80) --from;
  while (from < at) from += char_width(static_cast<unsigned char>(text[from]));
  return from == at;
}

}  // namespace

std::string_view line_at(std::string_view text, std::size_t start) {
  // The same walk the rows were cut by, from a character start: a CR LF inside a double-byte
  // character is no line end. The CRs are found at memchr's pace; only a CR after a byte of 0x80
  // or above needs the characters before it counted.
  const std::size_t n = text.size();
  for (std::size_t from = start; from < n;) {
    const void* hit = std::memchr(text.data() + from, '\r', n - from);
    if (!hit) break;
    const auto cr = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (cr + 1 < n && text[cr + 1] == '\n' && starts_a_character(text, start, cr))
      return text.substr(start, cr - start);
    from = cr + 1;
  }
  return text.substr(std::min(start, n));
}

}  // namespace quorvex
