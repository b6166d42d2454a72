/*
 * Implements the chunked queue. Append writes each message into the last chunk, or into a new
 * chunk that starts at end_ when it would not fit. At finds a position's chunk by binary search on
 * chunk starts. Trim and Clear drop whole chunks from the front and keep one emptied buffer as the
 * spare for the next new chunk. Positions keep growing across Trim; only Clear sets end_ back to
 * 0.
 */
#include "net/send_queue.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

void TSendQueue::Append(const void* part1, std::int32_t n1, const void* part2, std::int32_t n2) {
  n1 = std::max(n1, 0);
  // A null part2 counts as zero bytes, whatever n2 says.
  n2 = part2 != nullptr ? std::max(n2, 0) : 0;
  const std::int32_t n = n1 + n2;
  if (n == 0) return;
  // Opens a chunk when the message would overflow the last one. For example, with 65000 bytes held
  // and n = 600, 65600 > 65536, so the message starts a new chunk at end_.
  if (chunks_.empty() ||
      static_cast<std::int64_t>(chunks_.back().Bytes.size()) + n > std::max(kChunkBytes, n)) {
    TChunk chunk;
    chunk.Start = end_;
    // Reuses the spare's capacity; clear and reserve then size it for this chunk.
    chunk.Bytes = std::move(spare_);
    spare_ = {};
    chunk.Bytes.clear();
    chunk.Bytes.reserve(static_cast<std::size_t>(std::max(kChunkBytes, n)));
    chunks_.push_back(std::move(chunk));
  }
  std::vector<std::uint8_t>& bytes = chunks_.back().Bytes;
  const auto* a = static_cast<const std::uint8_t*>(part1);
  bytes.insert(bytes.end(), a, a + n1);
  if (n2 > 0) {
    const auto* b = static_cast<const std::uint8_t*>(part2);
    bytes.insert(bytes.end(), b, b + n2);
  }
  end_ += n;
}

const std::uint8_t* TSendQueue::At(std::int64_t pos, std::int32_t& contiguous) const {
  contiguous = 0;
  if (pos < Begin() || pos >= end_) return nullptr;
  // The last chunk that starts at or before pos.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), pos,
                                      [](std::int64_t p, const TChunk& c) { return p < c.Start; });
  // after is never begin(), since pos >= Begin(), which is the front chunk's Start.
  const TChunk& chunk = *(after - 1);
  const auto offset = static_cast<std::size_t>(pos - chunk.Start);
  contiguous = static_cast<std::int32_t>(chunk.Bytes.size() - offset);
  return chunk.Bytes.data() + offset;
}

void TSendQueue::Trim(std::int64_t low) {
  while (!chunks_.empty() &&
         chunks_.front().Start + static_cast<std::int64_t>(chunks_.front().Bytes.size()) <= low) {
    // Only one spare is kept; further emptied buffers are freed with their chunk.
    if (spare_.capacity() == 0) spare_ = std::move(chunks_.front().Bytes);
    chunks_.pop_front();
  }
}

void TSendQueue::Clear() {
  while (!chunks_.empty()) {
    if (spare_.capacity() == 0) spare_ = std::move(chunks_.front().Bytes);
    chunks_.pop_front();
  }
  end_ = 0;
}

}  // namespace vt
