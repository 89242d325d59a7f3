#include "model/row_share.h"

#include <bit>
#include <cctype>
#include <limits>

#include "model/link_line.h"
#include "model/share_url.h"

namespace quorvex {

namespace {

bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Four letters or digits and nothing more: a code of Baidu's.
bool is_baidu_code(std::string_view code) {
  if (code.size() != 4) return false;
  for (const char c : code)
    if (!is_alnum(c)) return false;
  return true;
}

// The ID, form and code of a Baidu share address, read from the rest after its "pan" (or "yun"):
// ".baidu.com/s/1ID?pwd=abcd", ".baidu.com/share/init?surl=ID#abcd", …
void read_baidu_share(std::string_view rest, RowShare& share) {
  share.service = ShareService::baidu;
  share.form = ShareForm::baidu_other;
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return;
  std::string_view path = rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  std::string_view id;
  if (path.starts_with("/s/")) {
    id = path.substr(3);
    while (!id.empty() && id.back() == '/') id.remove_suffix(1);
    share.form = ShareForm::baidu_short;
  } else if (path == "/share/init" || path == "/share/init/" || path == "/wap/init" ||
             path == "/wap/init/") {
    if (const std::optional<std::string_view> surl = query_parameter(rest, "surl");
        surl && !surl->empty()) {
      id = *surl;
      share.form = ShareForm::baidu_surl;
    }
  }
  share.id = id;
  if (const std::optional<std::string_view> pwd = query_parameter(rest, "pwd");
      pwd && is_baidu_code(*pwd)) {
    share.code = *pwd;
    return;
  }
  // …/s/1ID#abcd: the code written right after the ID.
  if (id.empty()) return;
  const std::size_t after = static_cast<std::size_t>(id.data() - rest.data()) + id.size();
  const std::string_view tail = rest.substr(after);
  if (tail.size() >= 5 && tail[0] == '#' && is_baidu_code(tail.substr(1, 4)) &&
      (tail.size() == 5 || !is_alnum(tail[5])))
    share.code = tail.substr(1, 4);
}

}  // namespace

std::optional<RowShare> read_row_share(std::string_view line) {
  const LinePieces pieces = pieces_of_line(line);
  if (pieces.count == 0) return std::nullopt;
  const std::string_view piece = pieces.piece[pieces.count >= 2 ? 1 : 0];
  // Every share address has a path: a piece without a "/" names none (most lines of a text that
  // is no list).
  if (piece.find('/') == std::string_view::npos) return std::nullopt;
  const PieceLink link = read_piece_link(piece);
  RowShare share;
  share.prefix = link.parts.prefix;
  share.rest = link.parts.rest;
  if (link.service) {
    const ServiceLink& found = *link.service;
    share.service = found.service;
    share.form = ShareForm::service;
    share.askable = found.askable;
    share.id = piece.substr(found.id_begin, found.id.size());
    if (found.code_at != std::string_view::npos)
      share.code = piece.substr(found.code_at, found.code.size());
  } else {
    // The address is checked as a whole, as it will be fetched; most rows are one of Baidu's.
    thread_local std::string address;
    address.assign(share.prefix).append(share.rest);
    if (!is_baidu_share_url(address)) return std::nullopt;
    read_baidu_share(share.rest, share);
  }
  if (share.code.empty() && pieces.count >= 3) {
    const std::string_view cell = code_cell_of(pieces.piece[2]);
    if (!usable_share_code(cell).empty()) share.code = cell;
  }
  return share;
}

std::string share_address(const RowShare& share) {
  std::string out;
  share_address_into(share, out);
  return out;
}

void share_address_into(const RowShare& share, std::string& out) {
  out.assign(share.prefix).append(share.rest);
}

void share_key_into(const RowShare& share, std::string& out) {
  switch (share.form) {
    case ShareForm::service:
      out.assign(service_code(share.service)).append(":").append(share.id);
      return;
    case ShareForm::baidu_short:
      out.assign(share.id);
      return;
    case ShareForm::baidu_surl:
      out.assign("1").append(share.id);
      return;
    case ShareForm::baidu_other:
      out = share_id(share_address(share));
      return;
  }
}

std::string share_key(const RowShare& share) {
  std::string out;
  share_key_into(share, out);
  return out;
}

ServiceLink service_link_of(const RowShare& share) {
  ServiceLink link;
  link.service = share.service;
  link.id = std::string(share.id);
  link.code = std::string(share.code);
  link.askable = share.askable;
  std::string host(share.rest.substr(0, share.rest.find_first_of("/?#")));
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  link.url = service_share_url(share.service, host, share.id);
  return link;
}

// The index.

namespace {

// Packed::kind: the service in the low four bits, the form in the next two, then whether the
// prefix is "https://" and whether the share may be asked.
constexpr std::uint8_t kHttpsPrefix = 1u << 6;
constexpr std::uint8_t kAskable = 1u << 7;

constexpr std::string_view kHttps = "https://";

bool fits16(std::size_t value) { return value <= std::numeric_limits<std::uint16_t>::max(); }

}  // namespace

void RowShareIndex::push_packed(const Packed& packed) {
  const std::size_t word = rows_ / 64;
  if (word >= bits_.size()) {
    bits_.push_back(0);
    before_.push_back(static_cast<std::uint32_t>(packed_.size()));
  }
  bits_[word] |= std::uint64_t{1} << (rows_ % 64);
  packed_.push_back(packed);
  ++rows_;
}

void RowShareIndex::push_back(std::string_view line, const std::optional<RowShare>& share) {
  if (!share) {
    if (rows_ / 64 >= bits_.size()) {
      bits_.push_back(0);
      before_.push_back(static_cast<std::uint32_t>(packed_.size()));
    }
    ++rows_;
    return;
  }
  Packed p;
  p.kind = static_cast<std::uint8_t>(
      static_cast<unsigned>(share->service) | (static_cast<unsigned>(share->form) << 4) |
      (share->prefix == kHttps ? kHttpsPrefix : 0u) | (share->askable ? kAskable : 0u));
  const auto offset = [&](std::string_view part) {
    return part.empty() ? std::size_t{0} : static_cast<std::size_t>(part.data() - line.data());
  };
  const std::size_t rest_at = offset(share->rest), id_at = offset(share->id),
                    code_at = offset(share->code);
  if (!fits16(rest_at) || !fits16(share->rest.size()) || !fits16(id_at) || !fits16(code_at) ||
      share->id.size() > 255 || share->code.size() > 255) {
    p.reread = 1;  // a line this long is read again when asked
  } else {
    p.rest_at = static_cast<std::uint16_t>(rest_at);
    p.rest_len = static_cast<std::uint16_t>(share->rest.size());
    p.id_at = static_cast<std::uint16_t>(id_at);
    p.id_len = static_cast<std::uint8_t>(share->id.size());
    p.code_at = static_cast<std::uint16_t>(code_at);
    p.code_len = static_cast<std::uint8_t>(share->code.size());
  }
  push_packed(p);
}

bool RowShareIndex::has(std::size_t row) const {
  return row < rows_ && ((bits_[row / 64] >> (row % 64)) & 1u);
}

std::size_t RowShareIndex::rank(std::size_t row) const {
  const std::uint64_t below = bits_[row / 64] & ((std::uint64_t{1} << (row % 64)) - 1);
  return before_[row / 64] + static_cast<std::size_t>(std::popcount(below));
}

std::optional<RowShare> RowShareIndex::at(std::size_t row, std::string_view line) const {
  if (!has(row)) return std::nullopt;
  const Packed& p = packed_[rank(row)];
  if (p.reread) return read_row_share(line);
  RowShare share;
  share.service = static_cast<ShareService>(p.kind & 0x0Fu);
  share.form = static_cast<ShareForm>((p.kind >> 4) & 0x03u);
  share.prefix = (p.kind & kHttpsPrefix) ? kHttps : share_link_prefix;
  share.askable = (p.kind & kAskable) != 0;
  const auto part = [&](std::size_t at, std::size_t size) {
    return at + size <= line.size() ? line.substr(at, size) : std::string_view();
  };
  share.rest = part(p.rest_at, p.rest_len);
  share.id = part(p.id_at, p.id_len);
  share.code = part(p.code_at, p.code_len);
  return share;
}

RowShareIndex RowShareIndex::kept(const std::vector<char>& drop) const {
  RowShareIndex out;
  for (std::size_t row = 0; row < rows_; ++row) {
    if (row < drop.size() && drop[row]) continue;
    if (has(row)) {
      out.push_packed(packed_[rank(row)]);
    } else {
      out.push_back({}, std::nullopt);
    }
  }
  return out;
}

void RowShareIndex::shrink_to_fit() {
  bits_.shrink_to_fit();
  before_.shrink_to_fit();
  packed_.shrink_to_fit();
}

RowShareIndex read_row_shares(std::string_view text, const LineStarts& lines,
                              const std::function<bool()>& cancelled) {
  RowShareIndex index;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    if (cancelled && row % 4096 == 0 && cancelled()) break;
    const std::string_view line = line_at(text, lines[row]);
    index.push_back(line, read_row_share(line));
  }
  index.shrink_to_fit();
  return index;
}

}  // namespace quorvex
