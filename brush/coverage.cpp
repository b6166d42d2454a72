/*
 * Stores a coverage mask compactly as the bounding box of its non-zero pixels plus a byte code of
 * that box, read row by row, and paints it back scaled into any rectangle. Encode finds the box by
 * looking only at live tiles, then feeds each box row through TCodeWriter, which emits literals of
 * 1 to 128 bytes, short runs of 3 to 128 and long runs with a 32-bit length, and finally pads the
 * code with zeros to whole items. Valid checks a box and code against these same rules. Decode
 * calls it first because TCodeReader does no bounds checks of its own. Decode then maps each
 * target pixel back to a box pixel by nearest neighbour and writes through WriteMaskRow.
 */
#include "brush/coverage.h"

#include <algorithm>
#include <cstring>

namespace vt {

namespace {

// Op byte of a long run: four little-endian length bytes and the value follow it. Ops below 0x80
// are literals of op + 1 bytes, and the other ops are short runs of op - 0x7E pixels.
constexpr std::uint8_t kLongRun = 0xFF;
constexpr std::int32_t kMaxShort = 128;  // longest literal and longest short run

// Reads row y, columns [x, x + n), of a mask into out; missing tiles read as 0.
void ReadMaskRow(const TBlockChannel& mask, std::int32_t x, std::int32_t y, std::int32_t n,
                 std::uint8_t* out) {
  // FloorDiv and FloorMod keep the tile row and the row within the tile right for a negative y as
  // well. ForEachRowSegment hands out one piece for each tile the span crosses, with i the offset
  // into out.
  const std::int32_t row = FloorDiv(y, TBlock::TileSize), ty = FloorMod(y, TBlock::TileSize);
  TBlock::ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    const TChannel* tile = mask.TileAt(col, row);
    if (tile)
      std::memcpy(out + i, tile->Row(ty) + tx, static_cast<std::size_t>(len));
    else
      std::memset(out + i, 0, static_cast<std::size_t>(len));
  });
}

// Writes n coverage bytes into row y from column x; a missing tile is made only for a
// piece that holds a non-zero byte.
void WriteMaskRow(TBlockChannel& mask, std::int32_t x, std::int32_t y, std::int32_t n,
                  const std::uint8_t* in) {
  const std::int32_t row = FloorDiv(y, TBlock::TileSize), ty = FloorMod(y, TBlock::TileSize);
  TBlock::ForEachRowSegment(x, n, [&](std::int32_t col, std::int32_t tx, std::int32_t i, std::int32_t len) {
    TChannel* tile = mask.OwnTileAt(col, row);
    if (!tile) {
      // Skipping all-zero pieces keeps empty, untouched areas free of tiles.
      if (std::all_of(in + i, in + i + len, [](std::uint8_t v) { return v == 0; })) return;
      tile = mask.EditTileAt(col, row);
      // If EditTileAt gives no tile, this piece is dropped and the rest of the row is still
      // written.
      if (!tile) return;
    }
    std::memcpy(tile->Row(ty) + tx, in + i, static_cast<std::size_t>(len));
  });
}

// Codes a sequence of coverage bytes fed in order: equal bytes are gathered into a run,
// which goes out as a run from three pixels on and otherwise joins the pending literal.
class TCodeWriter {
 public:
  explicit TCodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // A byte equal to the open run lengthens it; any other byte closes the run and starts a new run
  // of one. Runs are coded only when closed, so Finish must be called to emit the tail.
  void Put(std::uint8_t v) {
    if (runLength_ > 0 && v == runValue_) {
      ++runLength_;
      return;
    }
    EndRun();
    runValue_ = v;
    runLength_ = 1;
  }

  void Finish() {
    EndRun();
    FlushLiteral();
  }

 private:
  void EndRun() {
    if (runLength_ >= 3) {
      FlushLiteral();
      // Example: 5 equal bytes go out as 0x83 and the value, and 200 equal bytes go out as 0xFF,
      // 200, 0, 0, 0 and the value.
      if (runLength_ <= kMaxShort) {
        out_.push_back(static_cast<std::uint8_t>(0x7E + runLength_));
      } else {
        out_.push_back(kLongRun);
        for (int b = 0; b < 4; ++b) out_.push_back(static_cast<std::uint8_t>(runLength_ >> (8 * b)));
      }
      out_.push_back(runValue_);
    } else {
      // A run of one or two bytes costs no more as literal bytes. The literal is flushed at 128
      // bytes, the most its op byte of 0 to 0x7F can count.
      for (std::int64_t i = 0; i < runLength_; ++i) {
        literal_[static_cast<std::size_t>(literalLength_++)] = runValue_;
        if (literalLength_ == kMaxShort) FlushLiteral();
      }
    }
    runLength_ = 0;
  }

  void FlushLiteral() {
    if (literalLength_ == 0) return;
    out_.push_back(static_cast<std::uint8_t>(literalLength_ - 1));
    out_.insert(out_.end(), literal_, literal_ + literalLength_);
    literalLength_ = 0;
  }

  // The code is appended to this vector, which the caller owns and which must outlive the writer.
  std::vector<std::uint8_t>& out_;
  std::uint8_t literal_[kMaxShort] = {};
  std::int32_t literalLength_ = 0;
  std::uint8_t runValue_ = 0;
  std::int64_t runLength_ = 0;
};

// Walks a code that Valid accepted: Skip and Read move through its pixels in order.
class TCodeReader {
 public:
  explicit TCodeReader(const std::uint8_t* code) : p_(code) {}

  // Skip and Read share Next, so either may stop in the middle of an op and the next call resumes
  // there. In a run only left_ moves; in a literal p_ moves too.
  void Skip(std::int64_t n) {
    while (n > 0) {
      if (left_ == 0) Next();
      const std::int64_t take = std::min(left_, n);
      if (literal_) p_ += take;
      left_ -= take;
      n -= take;
    }
  }

  void Read(std::int64_t n, std::uint8_t* out) {
    while (n > 0) {
      if (left_ == 0) Next();
      const std::int64_t take = std::min(left_, n);
      if (literal_) {
        std::memcpy(out, p_, static_cast<std::size_t>(take));
        p_ += take;
      } else {
        std::memset(out, value_, static_cast<std::size_t>(take));
      }
      out += take;
      left_ -= take;
      n -= take;
    }
  }

 private:
  void Next() {
    const std::uint8_t op = *p_++;
    literal_ = op < 0x80;
    if (literal_) {
      left_ = op + 1;
    } else if (op != kLongRun) {
      left_ = op - 0x7E;
      value_ = *p_++;
    } else {
      // Four length bytes, least significant first, then the run value.
      left_ = static_cast<std::int64_t>(p_[0]) | static_cast<std::int64_t>(p_[1]) << 8 |
              static_cast<std::int64_t>(p_[2]) << 16 | static_cast<std::int64_t>(p_[3]) << 24;
      value_ = p_[4];
      p_ += 5;
    }
  }

  const std::uint8_t* p_;
  std::int64_t left_ = 0;
  bool literal_ = false;
  std::uint8_t value_ = 0;
};

}  // namespace

TCoverage TCoverage::Encode(const TBlockChannel& mask, std::int32_t width, std::int32_t height) {
  TCoverage c;
  // Only the part of the requested size that the mask covers and SideLimit allows is coded.
  width = std::clamp(std::min(width, mask.Width), 0, SideLimit);
  height = std::clamp(std::min(height, mask.Height), 0, SideLimit);
  // Tight bounds of the non-zero pixels; only live tiles can hold any.
  std::int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
  mask.ForEachLiveTile([&](std::int32_t tx, std::int32_t ty) {
    // tx and ty are pixel origins of the tile. A tile reaching past width or height is cropped,
    // and one lying wholly past them is skipped.
    const TChannel& tile = *mask.TileAt(tx / TBlock::TileSize, ty / TBlock::TileSize);
    const std::int32_t w = std::min(TBlock::TileSize, width - tx),
                       h = std::min(TBlock::TileSize, height - ty);
    if (w <= 0 || h <= 0) return;
    for (std::int32_t j = 0; j < h; ++j) {
      const std::uint8_t* row = tile.Row(j);
      std::int32_t first = 0, last = w - 1;
      while (first < w && row[first] == 0) ++first;
      if (first == w) continue;
      while (row[last] == 0) --last;
      x0 = std::min(x0, tx + first);
      x1 = std::max(x1, tx + last);
      y0 = std::min(y0, ty + j);
      y1 = std::max(y1, ty + j);
    }
  });
  // No non-zero pixel was found: the result is the default empty coverage with no code.
  if (x1 < 0) return c;
  c.x = x0;
  c.y = y0;
  c.w = x1 - x0 + 1;
  c.h = y1 - y0 + 1;
  TCodeWriter writer(c.code);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(c.w));
  for (std::int32_t y = y0; y <= y1; ++y) {
    ReadMaskRow(mask, x0, y, c.w, row.data());
    for (std::uint8_t v : row) writer.Put(v);
  }
  writer.Finish();
  // The code is rounded up to whole items with zero bytes. Valid requires this, and the reader
  // never reaches the padding.
  const std::size_t items = (c.code.size() + ItemBytes - 1) / ItemBytes;
  c.code.resize(items * ItemBytes, 0);
  return c;
}

bool TCoverage::Valid(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      const std::uint8_t* code, std::size_t size) {
  // An empty coverage is accepted only in its single all-zero form with no code.
  if (w == 0 || h == 0) return x == 0 && y == 0 && w == 0 && h == 0 && size == 0;
  // The bounds are written as x > SideLimit - w so that the check cannot overflow.
  if (x < 0 || y < 0 || w < 0 || h < 0 || x > SideLimit - w || y > SideLimit - h) return false;
  if (size % ItemBytes != 0 || size / ItemBytes > static_cast<std::size_t>(MaxItems)) return false;
  // The ops must cover exactly w * h pixels: an op running past the end of the box is refused, and
  // so is code that ends short.
  std::int64_t left = static_cast<std::int64_t>(w) * h;
  std::size_t at = 0;
  while (left > 0) {
    if (at >= size) return false;
    const std::uint8_t op = code[at++];
    std::int64_t n = 0;
    std::size_t bytes = 0;  // payload after the op byte
    if (op < 0x80) {
      n = op + 1;
      bytes = static_cast<std::size_t>(n);
    } else if (op != kLongRun) {
      n = op - 0x7E;
      bytes = 1;
    } else {
      if (size - at < 5) return false;
      n = static_cast<std::int64_t>(code[at]) | static_cast<std::int64_t>(code[at + 1]) << 8 |
          static_cast<std::int64_t>(code[at + 2]) << 16 | static_cast<std::int64_t>(code[at + 3]) << 24;
      bytes = 5;
      if (n == 0) return false;
    }
    if (n > left || size - at < bytes) return false;
    at += bytes;
    left -= n;
  }
  // After the last op only padding may follow, which is fewer bytes than one item and all zero.
  if (size - at >= static_cast<std::size_t>(ItemBytes)) return false;
  return std::all_of(code + at, code + size, [](std::uint8_t v) { return v == 0; });
}

bool TCoverage::Decode(TIntRect dest, TBlockChannel& target, TIntRect& written) const {
  written = {};
  // Decode relies on Valid, because the reader below trusts every op and length.
  if (!Valid()) return false;
  if (Empty() || dest.w <= 0 || dest.h <= 0) return true;
  written = Intersect(dest, {0, 0, target.Width, target.Height});
  if (written.w <= 0 || written.h <= 0) {
    written = {};
    return true;
  }
  // Box column of each written column, and box row of each written row: the centre of
  // the dest pixel taken back into the box.
  const auto source = [](std::int32_t i, std::int32_t boxSide, std::int32_t destSide) {
    // Example: a box 4 wide drawn 8 wide gives columns 0,0,1,1,2,2,3,3 (for i = 3: 7 * 4 / 16 =
    // 1), and drawn 2 wide it gives 1 and 3. The arithmetic is 64-bit so that (2i + 1) * side
    // cannot overflow.
    return static_cast<std::int32_t>((2 * std::int64_t{i} + 1) * boxSide / (2 * std::int64_t{destSide}));
  };
  std::vector<std::int32_t> columns(static_cast<std::size_t>(written.w));
  for (std::int32_t i = 0; i < written.w; ++i)
    columns[static_cast<std::size_t>(i)] = source(written.x - dest.x + i, w, dest.w);
  std::vector<std::uint8_t> boxRow(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(written.w));
  TCodeReader reader(code.data());
  // Source rows never decrease as j grows, so the reader only ever moves forward.
  std::int32_t nextRow = 0;  // the box row the reader stands at
  std::int32_t shownRow = -1;
  for (std::int32_t j = 0; j < written.h; ++j) {
    const std::int32_t r = source(written.y - dest.y + j, h, dest.h);
    // A row repeated by enlargement reuses out without touching the reader.
    if (r != shownRow) {
      // Passes over the whole box rows between the last row read and r, which occur when the box
      // is shrunk.
      reader.Skip(static_cast<std::int64_t>(r - nextRow) * w);
      reader.Read(w, boxRow.data());
      nextRow = r + 1;
      shownRow = r;
      for (std::int32_t i = 0; i < written.w; ++i)
        out[static_cast<std::size_t>(i)] =
            boxRow[static_cast<std::size_t>(columns[static_cast<std::size_t>(i)])];
    }
    // Every written row goes to the target, repeats included, each through the tile-sparing write.
    WriteMaskRow(target, written.x, written.y + j, written.w, out.data());
  }
  return true;
}

}  // namespace vt
