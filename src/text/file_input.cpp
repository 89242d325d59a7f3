#include "text/file_input.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/big_buffers.h"
#include "base/charset.h"
#include "base/platform.h"
#include "base/text_ops.h"

namespace quorvex {

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

bool has_high_byte(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Takes every NUL out: an editor or a copy that put them there leaves the rest of the text as
// it was, and cutting the text at the first one would lose every line after it.
std::size_t drop_nuls(std::string& s) {
  const std::size_t before = s.size();
  std::erase(s, '\0');
  return before - s.size();
}

// Bytes that reading the text as GBK leaves unexplained: a 0x80 or 0xFF, and a lead byte without
// a trail byte after it.
std::size_t gbk_bad_bytes(std::string_view bytes) {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) continue;
    const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (c >= 0x81 && c <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F) {
      ++i;
      continue;
    }
    ++bad;
  }
  return bad;
}

// Well-formed UTF-8 characters of three or four bytes: Chinese, its punctuation, emoji. A GBK
// text forms a two-byte one often (about one common character in five, "学" among them), a
// longer one only where two of its characters meet just so.
std::size_t wide_utf8_characters(std::string_view bytes) {
  std::size_t wide = 0;
  const auto continuation = [&](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0) continue;
    bool whole = true;
    for (std::size_t k = 1; k < length && whole; ++k) whole = continuation(i + k);
    if (!whole) continue;
    ++wide;
    i += length - 1;
  }
  return wide;
}

// Whether a text with bytes that are no UTF-8 is UTF-8 still (one that something else touched),
// by which reading explains its bytes. Chinese in UTF-8 is three-byte characters, which a GBK
// text rarely forms while it leaves a bad byte or two for most of its characters: three of them
// for every byte UTF-8 cannot read is far beyond chance, however short the text. And a text that
// GBK explains worse than UTF-8 is no GBK text.
bool explained_as_utf8(std::string_view bytes, const Utf8Tally& tally) {
  if (tally.characters == 0) return false;
  if (wide_utf8_characters(bytes) >= 3 * tally.bad_bytes) return true;
  return gbk_bad_bytes(bytes) > tally.bad_bytes;
}

}  // namespace

std::string decode_input_bytes(std::string bytes, DecodeNotes* notes) {
  return normalize_line_ends(decode_charset(std::move(bytes), notes));
}

std::string decode_charset(std::string bytes, DecodeNotes* notes) {
  DecodeNotes local;
  DecodeNotes& told = notes ? *notes : local;
  told = {};
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
    told.nul_bytes = drop_nuls(bytes);
    told.bad_bytes = tally_utf8(bytes).bad_bytes;
    return convert_charset(bytes, "UTF-8", "GBK");
  }
  if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::string text =
        convert_charset(std::string_view(bytes).substr(2), little ? "UTF-16LE" : "UTF-16BE", "GBK");
    told.nul_bytes = drop_nuls(text);
    return text;
  }
  told.nul_bytes = drop_nuls(bytes);
  if (!has_high_byte(bytes)) return bytes;
  const Utf8Tally tally = tally_utf8(bytes);
  if (tally.bad_bytes == 0 || explained_as_utf8(bytes, tally)) {
    told.bad_bytes = tally.bad_bytes;
    return convert_charset(bytes, "UTF-8", "GBK");
  }
  return bytes;
}

namespace {

// Reads the stream to its end after the bytes already read, within the limit, and decodes it all.
InputFile read_rest(std::FILE* stream, std::size_t limit, std::string bytes) {
  InputFile result;
  char buf[1 << 16];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, stream)) > 0) {
    if (bytes.size() + got > limit) {
      result.status = InputFile::Status::too_large;
      return result;
    }
    bytes.append(buf, got);
  }
  if (std::ferror(stream)) {
    result.status = InputFile::Status::unreadable;
    result.reason = std::strerror(errno);
    return result;
  }
  result.text = decode_input_bytes(std::move(bytes), &result.notes);
  return result;
}

}  // namespace

InputFile read_input_stream(std::FILE* stream, std::size_t limit) {
  return read_rest(stream, limit, {});
}

InputFile read_input_file(const std::string& path, std::size_t limit) {
  if (path == "-") return read_input_stream(stdin, limit);
  InputFile result;
  const PathInfo info = path_info(path);
  if (!info.exists) {
    result.status =
        info.error == ENOENT ? InputFile::Status::missing : InputFile::Status::unreadable;
    result.reason = std::strerror(info.error);
    return result;
  }
  if (info.folder) {
    result.status = InputFile::Status::not_a_file;
    result.reason = std::strerror(EISDIR);
    return result;
  }
  if (info.regular && info.size > limit) {
    result.status = InputFile::Status::too_large;
    return result;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_file(path, "rb"), &std::fclose);
  if (!file) {
    result.status = InputFile::Status::unreadable;
    result.reason = std::strerror(errno);
    return result;
  }
  if (info.regular) {
    // One read of the known size avoids growing the buffer step by step on large files; the
    // reads go on to the end, as some files (/proc, a file still being written) hold more than
    // their size says.
    std::string bytes;
    reserve_big(bytes, static_cast<std::size_t>(info.size));
    bytes.resize(static_cast<std::size_t>(info.size));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got != bytes.size() && std::ferror(file.get())) {
      result.status = InputFile::Status::unreadable;
      result.reason = std::strerror(errno);
      return result;
    }
    bytes.resize(got);
    return read_rest(file.get(), limit, std::move(bytes));
  }
  return read_input_stream(file.get(), limit);
}

}  // namespace quorvex
