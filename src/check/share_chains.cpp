#include "check/share_chains.h"

#include <functional>
#include <string>
#include <string_view>

#include "model/row_share.h"

namespace quorvex {

ShareChains chain_shares(const LinkTable& table) {
  ShareChains c;
  struct Share {
    std::size_t hash;
    int row;
  };
  std::vector<Share> shares;
  std::string key, other;
  table.for_each_share([&](int row, const std::optional<RowShare>& share) {
    ++c.total;
    // Rows without a share are decided apart, when the run starts.
    if (!share) {
      c.without_share.push_back(row);
      return;
    }
    share_key_into(*share, key);
    shares.push_back({std::hash<std::string_view>{}(key), row});
    c.present[service_index(share->service)] = true;
    if (share->service == ShareService::baidu) return;
    if (c.services.size() <= static_cast<std::size_t>(row))
      c.services.resize(static_cast<std::size_t>(row) + 1, 0);
    c.services[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(share->service);
  });
  RowView view;
  auto key_of = [&](int row, std::string& out) {
    table.view_row(row, view);
    if (!view.share()) return false;
    share_key_into(*view.share(), out);
    return true;
  };
  std::size_t size = 1024;
  while (size < shares.size() * 2) size *= 2;
  std::vector<int> last_of(size, -1);  // by hash: the last share (an index into shares) so far
  for (int k = 0; k < static_cast<int>(shares.size()); ++k) {
    const Share& share = shares[static_cast<std::size_t>(k)];
    for (std::size_t i = share.hash & (size - 1);; i = (i + 1) & (size - 1)) {
      const int last = last_of[i];
      if (last < 0) {
        last_of[i] = k;
        break;
      }
      const Share& before = shares[static_cast<std::size_t>(last)];
      if (before.hash != share.hash || !key_of(before.row, other) || !key_of(share.row, key) ||
          other != key)
        continue;
      c.next_rows[before.row] = share.row;
      const auto first = c.first_rows.find(before.row);
      c.first_rows[share.row] = first == c.first_rows.end() ? before.row : first->second;
      last_of[i] = k;
      break;
    }
  }
  return c;
}

}  // namespace quorvex
