#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brush/event_packet.h"

namespace vt::test {

inline std::vector<std::uint8_t> StreamBytes(const TEventPacket& p) {
  const TMyMemory& s = p.Stream();
  return {s.Memory(), s.Memory() + s.Size()};
}

// A SelectionFillMask record on layer 0 in red, built from its parts without any check.
inline std::vector<std::uint8_t> FillMaskRecord(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                                std::uint16_t h, const std::vector<std::uint8_t>& code,
                                                std::uint16_t items) {
  std::vector<std::uint8_t> r = {0x33, 0x01, 0, 0xFF, 0, 0};
  for (std::uint16_t v : {x, y, w, h, items}) {
    r.push_back(static_cast<std::uint8_t>(v));
    r.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  r.insert(r.end(), code.begin(), code.end());
  r.resize(16 + std::size_t{items} * 512, 0);
  return r;
}

// A 64 x 64 paper, the record, the end marker.
inline std::vector<std::uint8_t> EventFileWith(const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> f = {0x00, 0x02, 64, 0, 64, 0};
  f.insert(f.end(), record.begin(), record.end());
  f.push_back(0xFF);
  f.push_back(0xFF);
  return f;
}

struct TBadCoverageCase {
  std::string name;  // also the seed's file name: bad_mask_<name>.wpe
  std::vector<std::uint8_t> record;
};

// Mask records whose framing is whole but whose coverage is malformed. The valid base is
// a 5 x 3 box of 15 pixels.
inline std::vector<TBadCoverageCase> BadCoverageRecords() {
  std::vector<std::uint8_t> literals;  // three literals of 128, then one of 124: 512 bytes, 508 pixels
  for (int k = 0; k < 3; ++k) {
    literals.push_back(0x7F);
    literals.insert(literals.end(), 128, 200);
  }
  literals.push_back(0x7B);
  literals.insert(literals.end(), 124, 100);
  std::vector<std::uint8_t> cutLiteral(literals.begin(), literals.end() - 125);  // 387 bytes
  cutLiteral.push_back(0x7F);                                                    // wants 128, 124 remain
  cutLiteral.resize(512, 7);
  std::vector<std::uint8_t> cutLongRun(literals.begin(), literals.begin() + 387);
  cutLongRun.resize(509, 0x80 + 0);  // runs of 2 of value 0x80: 61 runs
  cutLongRun.push_back(0xFF);        // a long run needs five more bytes, two remain
  cutLongRun.resize(512, 1);
  return {
      {"run_past_box", FillMaskRecord(10, 12, 5, 3, {0xFF, 16, 0, 0, 0, 255}, 1)},
      {"short_run_past_box", FillMaskRecord(10, 12, 5, 3, {0x8C, 255, 0x80, 9}, 1)},  // 14 + 2 pixels
      {"long_run_of_zero", FillMaskRecord(10, 12, 5, 3, {0xFF, 0, 0, 0, 0, 255, 0x8D, 255}, 1)},
      {"code_shorter_than_box", FillMaskRecord(0, 0, 1000, 1, literals, 1)},
      {"literal_cut_by_record_end", FillMaskRecord(0, 0, 1000, 1, cutLiteral, 1)},
      {"long_run_cut_by_record_end", FillMaskRecord(0, 0, 1000, 1, cutLongRun, 1)},
      {"nonzero_padding", FillMaskRecord(10, 12, 5, 3, {0x8D, 255, 0, 0, 0, 9}, 1)},
      {"extra_item", FillMaskRecord(10, 12, 5, 3, {0x8D, 255}, 2)},
      {"no_items", FillMaskRecord(10, 12, 5, 3, {}, 0)},
      {"box_beyond_largest_paper", FillMaskRecord(4990, 0, 20, 1, {0x92, 255}, 1)},
      {"empty_box_with_items", FillMaskRecord(0, 0, 0, 3, {0x8D, 255}, 1)},
      {"empty_box_not_at_origin", FillMaskRecord(7, 0, 0, 0, {}, 0)},
  };
}

// Seeds of the fuzz corpora that tests also use as fixtures. With VT_WRITE_SEEDS set in
// the environment a seed is (re)written from the fixture; otherwise it must hold exactly
// the fixture's bytes.
inline std::filesystem::path SeedPath(const std::string& corpus, const std::string& file) {
  return std::filesystem::path(VT_FUZZ_CORPUS_DIR) / corpus / file;
}

inline bool SeedMatches(const std::string& corpus, const std::string& file,
                        const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path = SeedPath(corpus, file);
  if (std::getenv("VT_WRITE_SEEDS") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  return stored == bytes;
}

}  // namespace vt::test
