// What a row of the list names, read once when its list is loaded: the share's service, its ID,
// its code and the link as written. Drawing a row, probing it, the verdict store's key and the
// double-click all ask for it, so none of them reads the cells again or reads them otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/line_starts.h"
#include "model/share_services.h"

namespace quorvex {

enum class ShareForm : std::uint8_t {
  service,      // another service's share: `id` is its ID
  baidu_short,  // Baidu's /s/1ID: `id` is "1ID"
  baidu_surl,   // Baidu's …/init?surl=ID: `id` is "ID", the short ID without its "1"
  baidu_other,  // another Baidu share address (/share/link?shareid=N&uk=M): known by its address
};

// The parts are views into the row's line (the prefix a constant).
struct RowShare {
  ShareService service = ShareService::baidu;
  ShareForm form = ShareForm::baidu_short;
  bool askable = true;      // false for a form the service cannot be asked of (ServiceLink)
  std::string_view prefix;  // the address is prefix + rest: share_link_prefix or "https://"
  std::string_view rest;
  std::string_view id;
  // The code the link carries (?pwd=, #abcd, …), else the row's code cell when that is a code.
  std::string_view code;
};

// The share a line names, the line cut as the loader cuts it: the second piece (the first, when
// the line has no other) holds the link, the third the code. nullopt when it holds no share
// address of any service.
std::optional<RowShare> read_row_share(std::string_view line);

// The share's address, as it is fetched and opened: prefix + rest.
std::string share_address(const RowShare& share);
void share_address_into(const RowShare& share, std::string& out);
// The key the share is known by in the verdict store and across its spellings (share_id of its
// address): "1ID" for Baidu's shares by ID, "/share/link?shareid=N&uk=M" for those by number, the
// address for any other of Baidu's, "quark:ID" and the like for the other services'.
std::string share_key(const RowShare& share);
void share_key_into(const RowShare& share, std::string& out);
// The share as its service's module takes it.
ServiceLink service_link_of(const RowShare& share);

// The shares of a list's rows, kept beside its lines: a bit per row, and for each row that holds a
// share where its parts stand in the line (a dozen bytes), so that a list of a million links costs
// a few megabytes more and a text of short lines without any almost nothing.
class RowShareIndex {
 public:
  // Appends the next row: its share, views into `line`, or none.
  void push_back(std::string_view line, const std::optional<RowShare>& share);
  std::size_t size() const { return rows_; }
  // Rows that hold a share.
  std::size_t shares() const { return packed_.size(); }
  bool has(std::size_t row) const;
  // The share of a row, as views into `line`, the row's line it was pushed with.
  std::optional<RowShare> at(std::size_t row, std::string_view line) const;
  // The index of the rows whose entry in `drop` is 0 (rows past its end too).
  RowShareIndex kept(const std::vector<char>& drop) const;
  void shrink_to_fit();

 private:
  struct Packed {
    std::uint16_t rest_at = 0, rest_len = 0, id_at = 0, code_at = 0;
    std::uint8_t id_len = 0, code_len = 0;
    std::uint8_t kind = 0;    // service, form, prefix and askable (see row_share.cpp)
    std::uint8_t reread = 0;  // 1: a part lies beyond what the offsets hold; read the line again
  };
  void push_packed(const Packed& packed);
  std::size_t rank(std::size_t row) const;

  std::vector<std::uint64_t> bits_;    // which rows hold a share
  std::vector<std::uint32_t> before_;  // shares in the words before each word of bits_
  std::vector<Packed> packed_;
  std::size_t rows_ = 0;
};

// Every row's share of a text whose rows start at `lines`. Returns early (with what it has) once
// `cancelled` says so.
RowShareIndex read_row_shares(std::string_view text, const LineStarts& lines,
                              const std::function<bool()>& cancelled = {});

}  // namespace quorvex
