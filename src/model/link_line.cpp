#include "model/link_line.h"

#include <algorithm>

#include "base/gbk_literals.h"
#include "base/text_ops.h"
#include "model/share_url.h"

namespace quorvex {

LinePieces pieces_of_line(std::string_view line) {
  LinePieces out;
  // Pieces after the third are ignored, so the scan stops as soon as three are known.
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && out.count < 3) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n && line[i] != ' ') i += char_width(static_cast<unsigned char>(line[i]));
    out.piece[out.count++] = line.substr(start, std::min(i, n) - start);
  }
  return out;
}

std::string_view code_cell_of(std::string_view third_piece) {
  return text_after_last(third_piece, gbk::kFullColon);
}

LineCells cells_of_line(std::string_view line) {
  const LinePieces pieces = pieces_of_line(line);
  LineCells cells;
  if (pieces.count >= 1) cells.name = pieces.piece[0];
  if (pieces.count >= 2) {
    cells.has_link = true;
    const LinkParts parts = share_link_parts(pieces.piece[1]);
    cells.link_prefix = parts.prefix;
    cells.link_rest = parts.rest;
  }
  if (pieces.count >= 3) cells.code = code_cell_of(pieces.piece[2]);
  return cells;
}

void link_cell_into(const LineCells& cells, std::string& out) {
  out.clear();
  if (cells.has_link) out.append(cells.link_prefix).append(cells.link_rest);
}

}  // namespace quorvex
