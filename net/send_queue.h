#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace vt {

// Framed messages waiting to be sent, addressed by their position in the session's whole
// outgoing traffic (64-bit, so a long session never wraps). The bytes live in chunks of
// up to 64 KB and a message never straddles two chunks, so a message's bytes are always
// contiguous. Trimming drops whole chunks that every reader has passed: it never copies,
// and appending never copies what is already queued, so the cost of both is proportional
// to the bytes appended however far apart the readers are.
class TSendQueue {
 public:
  static constexpr std::int32_t kChunkBytes = 65536;

  // Appends one message given in one or two parts (header, payload); n1 + n2 must not
  // exceed kChunkBytes.
  void Append(const void* part1, std::int32_t n1, const void* part2 = nullptr, std::int32_t n2 = 0);
  // Position of the oldest byte still held, and one past the newest.
  std::int64_t Begin() const { return chunks_.empty() ? end_ : chunks_.front().Start; }
  std::int64_t End() const { return end_; }
  // The bytes from pos (Begin <= pos < End) to the end of its chunk; contiguous gets
  // their number.
  const std::uint8_t* At(std::int64_t pos, std::int32_t& contiguous) const;
  // Forgets every byte before low (whole chunks only).
  void Trim(std::int64_t low);
  // Forgets everything and starts again at position 0.
  void Clear();
  // Bytes held, whether or not some reader still needs them.
  std::int64_t Held() const { return end_ - Begin(); }

 private:
  struct TChunk {
    std::int64_t Start = 0;
    std::vector<std::uint8_t> Bytes;
  };

  std::deque<TChunk> chunks_;
  // One emptied chunk kept for reuse, so a steady stream does not allocate per chunk.
  std::vector<std::uint8_t> spare_;
  std::int64_t end_ = 0;
};

}  // namespace vt
