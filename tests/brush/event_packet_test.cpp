/*
 * Tests for TEventPacket, which appends little-endian event records to its stream and reads them
 * back with ReadCode followed by ReadArgs, or ReadStrokeBegin followed by ReadStrokePoint. Reading
 * multiplies coordinates, box edges and WIDTH by the SetScale factor and leaves every other field
 * as stored. CheckRecord, PeekRecord and RecordComplete decide whether the bytes hold a whole
 * record. LoadEventBytes accepts a whole file ending in the 0xFFFF marker, and on refusal the
 * packet keeps its previous stream. Export requires that marker, and DropEnd removes it so
 * recording can continue.
 */
#include "brush/event_packet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/coverage_cases.h"

namespace vt {
namespace {

// Copies the stream from its start up to Size, so bytes already read are still included.
std::vector<std::uint8_t> Bytes(const TEventPacket& p) {
  const TMyMemory& s = p.Stream();
  return {s.Memory(), s.Memory() + s.Size()};
}

// WIDTH and MIN are stored as value times 256 in 16 bits: 12.7 gives 3251.2, stored as 3251. MIN
// 75 gives 19200, which reads back exactly as 75.
TStrokeParams Params() {
  TStrokeParams p;
  p.layer = 2;
  p.colour = 0x123456;
  p.ifSIZE = true;
  p.ifEDGE = true;
  p.MIN = 75;
  p.WIDTH = 12.7f;
  p.GAMMA = 1;
  p.EFFECT = 65;
  p.ENV = 40;
  p.SPEED = 30;
  return p;
}

// The begin record is 27 bytes: a 2-byte code, layer, 3 colour bytes, the flag byte, the scaled
// parameters, the first point's x, y and pressure at bytes 19 to 24, and a 2-byte point count.
// Each later point adds 6 bytes, so 27 + 3 × 6 = 45.
TEST(EventPacket, StrokeRecordLayout) {
  TEventPacket p;
  // The first argument becomes the record's code, read here from bytes 0 and 1.
  p.RecordStrokeBegin(1, Params(), 10, -3, 1.0f);
  p.RecordStrokePoint(11, 4, 0.9999f);
  p.RecordStrokePoint(12, 5, 0.5f);
  p.RecordStrokePoint(13, 6, 0.0f);
  p.RecordStrokeEnd();
  const std::vector<std::uint8_t> b = Bytes(p);
  ASSERT_EQ(b.size(), 45u);
  EXPECT_EQ(b[0] | b[1] << 8, 1);
  EXPECT_EQ(b[2], 2);  // layer
  EXPECT_EQ(b[3], 0x12);
  EXPECT_EQ(b[4], 0x34);
  EXPECT_EQ(b[5], 0x56);
  // With ifSIZE and ifEDGE set and no other flags, the flag byte is 5.
  EXPECT_EQ(b[6], 1 | 4);
  EXPECT_EQ(b[9] | b[10] << 8, 3251);  // WIDTH 12.7 * 256, truncated
  EXPECT_EQ(static_cast<std::int16_t>(b[21] | b[22] << 8), -3);
  EXPECT_EQ(b[23] | b[24] << 8, 1024);  // pressure 1.0
  EXPECT_EQ(b[25] | b[26] << 8, 3);     // N
  // Pressure is stored as value times 1024, truncated: 0.9999 × 1024 = 1023.9, stored as 1023.
  EXPECT_EQ(b[31] | b[32] << 8, 1023);  // pressure 0.9999
  EXPECT_EQ(p.EventCount(), 1);
  EXPECT_FALSE(p.InStroke());
}

// At scale 2, x -3 reads as -6 and WIDTH 3251 / 256 × 2 reads as 25.3984375. MIN, pressure and
// colour come back as stored.
TEST(EventPacket, ReadingScalesCoordinatesAndWidthOnly) {
  TEventPacket p;
  p.RecordStrokeBegin(0, Params(), -3, 7, 0.5f);
  p.RecordStrokePoint(100, 200, 0.25f);
  p.RecordStrokeEnd();
  p.SetScale(2.0f);
  ASSERT_TRUE(p.RecordComplete());
  EXPECT_EQ(p.ReadCode(), 0);
  TStrokeParams params;
  TEventPoint first;
  // ReadStrokeBegin opens the stroke when the point count is above zero. The stroke stays open
  // until ReadStrokePoint returns the last point.
  p.ReadStrokeBegin(params, first);
  EXPECT_EQ(first.x, -6);
  EXPECT_EQ(first.y, 14);
  EXPECT_FLOAT_EQ(first.pressure, 0.5f);
  EXPECT_FLOAT_EQ(params.WIDTH, 25.3984375f);
  EXPECT_FLOAT_EQ(params.MIN, 75.0f);
  EXPECT_EQ(params.colour, 0x123456u);
  EXPECT_TRUE(p.InStroke());
  bool last = false;
  // The count is 1, so the first point read is also the last one, and it closes the stroke.
  const TEventPoint q = p.ReadStrokePoint(last);
  EXPECT_TRUE(last);
  EXPECT_FALSE(p.InStroke());
  EXPECT_EQ(q.x, 200);
  EXPECT_EQ(q.y, 400);
  EXPECT_FLOAT_EQ(q.pressure, 0.25f);
}

// With a count of 0, the begin record is the whole stroke, so reading it consumes all 27 bytes and
// leaves no stroke open.
TEST(EventPacket, AStrokeWithoutFurtherPointsEndsAtItsFirst) {
  TEventPacket p;
  p.RecordStrokeBegin(0, Params(), 5, 5, 0.3f);
  p.RecordStrokeEnd();
  EXPECT_EQ(p.Stream().Size(), 27);
  p.ReadCode();
  TStrokeParams params;
  TEventPoint first;
  p.ReadStrokeBegin(params, first);
  EXPECT_FALSE(p.InStroke());
  EXPECT_EQ(p.Stream().Remaining(), 0);
}

TEST(EventPacket, EveryKindRoundTrips) {
  TEventPacket w;
  const std::vector<TPointI> poly{{1, 2}, {-3, 4}, {500, -600}};
  w.RecordPaperNew(640, 480);
  w.RecordLayerNew(2);
  w.RecordLayerMove(3, 1);
  w.RecordLayerVisible(4, true);
  w.RecordLayerOpacity(5, 200);
  w.RecordLayerType(6, 3);
  w.RecordSelectionFill(7, 0xABCDEF);
  w.RecordLayerOffset(8, -10, 20);
  w.RecordRectClear(9, 1, 2, 3, 4);
  w.RecordRectFill(10, -1, -2, 30, 40, 0x010203);
  w.RecordPolygonClear(11, poly);
  w.RecordPolygonFill(12, 0xFF00FF, poly);
  w.RecordStraightLine(Params(), 9, 1, 2, 3, 4);
  w.RecordPaperColour(0x808080);
  w.RecordPaperResize(800, 600, 4);
  w.RecordPaperResolution(320, 240);
  w.RecordLayerOp(TEventKind::LayerUndo, 13);
  w.RecordBare(TEventKind::VisibleNegative);
  // WriteEnd appends the 0xFFFF marker without counting it: the writer reports 18 events, while
  // the loaded copy counts 19.
  w.WriteEnd();
  EXPECT_EQ(w.EventCount(), 18);

  TEventPacket r;
  ASSERT_TRUE(r.LoadEventBytes(w.Stream().Memory(), static_cast<std::size_t>(w.Stream().Size())));
  EXPECT_EQ(r.EventCount(), 19);
  std::vector<TEventArgs> args;
  std::vector<std::uint16_t> codes;
  // The loop reads records until the remaining bytes no longer form a whole one, which here is
  // after the end marker.
  while (r.RecordComplete()) {
    codes.push_back(r.ReadCode());
    args.push_back(r.ReadArgs(codes.back()));
  }
  ASSERT_EQ(codes.size(), 19u);
  EXPECT_EQ(codes.back(), 0xFFFF);
  EXPECT_EQ(args[0].w, 640);
  EXPECT_EQ(args[0].h, 480);
  EXPECT_EQ(args[1].layer, 2);
  EXPECT_EQ(args[2].layer, 3);
  EXPECT_EQ(args[2].value, 1);
  EXPECT_EQ(args[3].value, 1);
  EXPECT_EQ(args[4].value, 200);
  EXPECT_EQ(args[5].value, 3);
  EXPECT_EQ(args[6].colour, 0xABCDEFu);
  EXPECT_EQ(args[7].x, -10);
  EXPECT_EQ(args[7].y, 20);
  EXPECT_EQ(args[8].w, 3);
  EXPECT_EQ(args[9].colour, 0x010203u);
  EXPECT_EQ(args[9].x, -1);
  EXPECT_EQ(args[10].points, poly);
  EXPECT_EQ(args[11].points, poly);
  EXPECT_EQ(args[11].colour, 0xFF00FFu);
  EXPECT_EQ(args[12].brushKind, 0);  // kinds outside 0..4 are recorded as the pen
  EXPECT_EQ(args[12].params.layer, 2);
  EXPECT_EQ(args[12].w, 3);
  EXPECT_EQ(args[13].colour, 0x808080u);
  EXPECT_EQ(args[14].value, 4);
  EXPECT_EQ(args[15].w, 320);
  EXPECT_EQ(args[16].layer, 13);
}

// A rectangle fill is 14 bytes: a 2-byte code, a layer byte, four 16-bit values and a 3-byte
// colour. Cut after 9 bytes, it is Incomplete until the last 5 bytes arrive.
TEST(EventPacket, ARecordIsCompleteOnlyWhenWhole) {
  TEventPacket whole;
  whole.RecordRectFill(1, 2, 3, 4, 5, 0x112233);
  const std::vector<std::uint8_t> b = Bytes(whole);
  ASSERT_EQ(b.size(), 14u);
  TEventPacket net;
  net.Stream().WriteBytes(b.data(), 9);
  EXPECT_EQ(net.PeekRecord().check, TRecordCheck::Incomplete);
  net.Stream().WriteBytes(b.data() + 9, 5);
  EXPECT_TRUE(net.RecordComplete());

  TEventPacket stroke;
  stroke.RecordStrokeBegin(0, Params(), 1, 1, 1);
  stroke.RecordStrokePoint(2, 2, 1);
  stroke.RecordStrokeEnd();
  const std::vector<std::uint8_t> s = Bytes(stroke);
  // A stroke's length depends on its point count, so every prefix must fail, including cuts that
  // fall between two points.
  for (std::size_t cut = 0; cut < s.size(); ++cut)
    EXPECT_NE(CheckRecord(s.data(), cut).check, TRecordCheck::Complete) << cut;

  TEventPacket paper;
  paper.RecordPaperNew(10, 10);
  EXPECT_TRUE(paper.RecordComplete());
  // PaperNew is a 2-byte code plus two 16-bit sizes, 6 bytes.
  EXPECT_EQ(paper.PeekRecord().length, 6u);
}

// The refused inputs are: a stroke as the first record, no end marker, an unknown code, a marker
// inside a stroke, and empty input. Each one must leave the target's bytes untouched.
TEST(EventPacket, LoadingRefusesBadFilesAndKeepsTheStream) {
  TEventPacket good;
  good.RecordPaperNew(10, 10);
  good.RecordLayerNew(0);
  good.WriteEnd();
  const std::vector<std::uint8_t> valid = Bytes(good);

  TEventPacket strokeFirst;
  strokeFirst.RecordStrokeBegin(0, Params(), 1, 1, 1);
  for (int i = 0; i < 3; ++i) strokeFirst.RecordStrokePoint(i, i, 1);
  strokeFirst.RecordStrokeEnd();
  strokeFirst.WriteEnd();

  TEventPacket noEnd;
  noEnd.RecordPaperNew(10, 10);

  std::vector<std::uint8_t> unknown = valid;
  unknown[6] = 0x99;  // LayerNew's code becomes 0x0199

  std::vector<std::uint8_t> cutMidStroke = valid;
  cutMidStroke.resize(6);
  const std::vector<std::uint8_t> s = Bytes(strokeFirst);
  ASSERT_EQ(s.size(), 47u);
  // This keeps the 6-byte PaperNew and the first 30 stroke bytes, which is the 27-byte begin with
  // a count of 3 plus half a point. The FF FF bytes then land inside the stroke's points instead
  // of forming a marker.
  cutMidStroke.insert(cutMidStroke.end(), s.begin(), s.begin() + 30);
  cutMidStroke.push_back(0xFF);
  cutMidStroke.push_back(0xFF);

  TEventPacket target;
  target.RecordPaperNew(1, 1);
  const std::vector<std::uint8_t> before = Bytes(target);
  for (const auto& bad :
       {Bytes(strokeFirst), Bytes(noEnd), unknown, cutMidStroke, std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(target.LoadEventBytes(bad.data(), bad.size()));
    EXPECT_EQ(Bytes(target), before);
  }
  // Bytes after the end marker are dropped: the load succeeds, and the stream holds only PaperNew,
  // LayerNew and the marker, which makes 3 events.
  std::vector<std::uint8_t> trailing = valid;
  trailing.push_back(0x42);
  ASSERT_TRUE(target.LoadEventBytes(trailing.data(), trailing.size()));
  EXPECT_EQ(Bytes(target), valid);
  EXPECT_EQ(target.EventCount(), 3);
}

// The exported file holds PaperNew and the marker, 6 + 2 = 8 bytes. DropEnd removes the marker
// from the stream, so the 3-byte LayerNew record (code 0x0100) follows directly at offset 6.
TEST(EventPacket, ExportThenMoreDrawingLeavesNoMarkerBetween) {
  const auto path = std::filesystem::temp_directory_path() / "vt_event_packet_export.wpe";
  TEventPacket p;
  p.RecordPaperNew(8, 8);
  p.WriteEnd();
  ASSERT_TRUE(p.ExportEventFile(path.string()));
  p.DropEnd();
  p.RecordLayerNew(1);
  EXPECT_EQ(std::filesystem::file_size(path), 8u);
  const std::vector<std::uint8_t> b = Bytes(p);
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[6] | b[7] << 8, 0x0100);

  TEventPacket back;
  ASSERT_TRUE(back.LoadEventFile(path.string()));
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(back.ExportEventBytes(again));
  EXPECT_EQ(again.size(), 8u);
  std::filesystem::remove(path);

  TEventPacket unterminated;
  unterminated.RecordPaperNew(8, 8);
  // Export refuses a stream that does not end in the marker.
  EXPECT_FALSE(unterminated.ExportEventBytes(again));
}

// Out-of-range values are clamped to the field's range rather than wrapped. Coordinates are signed
// 16-bit, so -100000 becomes -32768 and 100000 and 70000 become 32767. MIN 1000 × 256 = 256000 is
// clamped to 65535, which reads back as 65535 / 256. EFFECT -4 is clamped to 0.
TEST(EventPacket, OutOfRangeValuesArePinnedNotWrapped) {
  TEventPacket p;
  p.RecordRectClear(0, -100000, 100000, 70000, -5);
  TStrokeParams params = Params();
  params.MIN = 1000;  // stored unchanged by the brush, but too large for the word
  params.EFFECT = -4;
  p.RecordStraightLine(params, 0, 0, 0, 0, 0);
  p.ReadCode();
  const TEventArgs rect = p.ReadArgs(static_cast<std::uint16_t>(TEventKind::RectClear));
  EXPECT_EQ(rect.x, -32768);
  EXPECT_EQ(rect.y, 32767);
  EXPECT_EQ(rect.w, 32767);
  EXPECT_EQ(rect.h, -5);
  p.ReadCode();
  const TEventArgs line = p.ReadArgs(static_cast<std::uint16_t>(TEventKind::StraightLine));
  EXPECT_FLOAT_EQ(line.params.MIN, 65535.0f / 256.0f);
  EXPECT_FLOAT_EQ(line.params.EFFECT, 0.0f);
}

// A 5 x 3 box at (10, 12): a literal of three pixels, then a run of twelve.
TCoverage SmallCoverage() {
  TCoverage c;
  c.x = 10;
  c.y = 12;
  c.w = 5;
  c.h = 3;
  c.code = {0x02, 10, 20, 30, 0x8A, 255};
  // The code is padded with zeros to one whole item. Here an item is 512 bytes, since the 528-byte
  // record minus its 16-byte head leaves exactly the code.
  c.code.resize(TCoverage::ItemBytes, 0);
  return c;
}

// A fill mask record has a 16-byte head: code 0x0133, layer, 3 colour bytes, the box as four
// 16-bit values, and a 16-bit item count, followed by the items. A clear mask record (0x0132) has
// no colour, so its head is 13 bytes. An empty coverage writes a zero box and a zero count with no
// items.
TEST(EventPacket, MaskRecordsCarryTheBoxAndTheCodedCoverage) {
  const TCoverage c = SmallCoverage();
  ASSERT_TRUE(c.Valid());
  TEventPacket w;
  w.RecordSelectionFillMask(3, 0x123456, c);
  w.RecordSelectionClearMask(4, c);
  w.RecordSelectionFillMask(1, 0xABCDEF, TCoverage{});
  TCoverage broken = c;
  broken.code.resize(100);  // not whole items: recorded as the empty coverage
  w.RecordSelectionClearMask(2, broken);
  const std::vector<std::uint8_t> b = Bytes(w);
  ASSERT_EQ(b.size(), 528u + 525u + 16u + 13u);
  const std::vector<std::uint8_t> fillHead = {0x33, 0x01, 3, 0x12, 0x34, 0x56, 10, 0,
                                              12,   0,    5, 0,    3,    0,    1,  0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 16), fillHead);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 16, b.begin() + 528), c.code);
  const std::vector<std::uint8_t> clearHead = {0x32, 0x01, 4, 10, 0, 12, 0, 5, 0, 3, 0, 1, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 528, b.begin() + 541), clearHead);
  const std::vector<std::uint8_t> emptyFill = {0x33, 0x01, 1, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 1053, b.begin() + 1069), emptyFill);
  const std::vector<std::uint8_t> emptyClear = {0x32, 0x01, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 1069, b.end()), emptyClear);
  // Every prefix of the 528-byte record, including the head alone, must be Incomplete, because the
  // item count sets the full length.
  for (std::size_t cut = 0; cut < 528; ++cut)
    ASSERT_EQ(CheckRecord(b.data(), cut).check, TRecordCheck::Incomplete) << cut;
  EXPECT_EQ(w.PeekRecord().length, 528u);

  // Read back at scale 1 and written again from the arguments: the same bytes.
  TEventPacket again;
  std::vector<TEventArgs> args;
  while (w.RecordComplete()) {
    const std::uint16_t code = w.ReadCode();
    args.push_back(w.ReadArgs(code));
    again.RecordArgs(code, args.back());
  }
  EXPECT_EQ(Bytes(again), b);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].layer, 3);
  EXPECT_EQ(args[0].colour, 0x123456u);
  EXPECT_EQ(args[0].coverage.code, c.code);
  EXPECT_EQ((TIntRect{args[0].x, args[0].y, args[0].w, args[0].h}), (TIntRect{10, 12, 5, 3}));
  EXPECT_EQ(args[1].layer, 4);
  EXPECT_EQ((TIntRect{args[1].coverage.x, args[1].coverage.y, args[1].coverage.w, args[1].coverage.h}),
            (TIntRect{10, 12, 5, 3}));
  EXPECT_TRUE(args[2].coverage.Empty());
  EXPECT_TRUE(args[3].coverage.Empty());

  // A scaled reader scales the box's edges and keeps the coverage as recorded.
  struct TScaleCase {
    float scale;
    TIntRect box;
  };
  // Box edges are scaled and truncated: at scale 0.5, 10, 12, 5, 3 become 5, 6, 2 (from 2.5) and 1
  // (from 1.5). The coverage keeps the box it was recorded with.
  for (const TScaleCase& t : {TScaleCase{2.0f, {20, 24, 10, 6}}, TScaleCase{0.5f, {5, 6, 2, 1}}}) {
    TEventPacket r;
    r.Stream().WriteBytes(b.data(), 528);
    r.SetScale(t.scale);
    const TEventArgs a = r.ReadArgs(r.ReadCode());
    EXPECT_EQ((TIntRect{a.x, a.y, a.w, a.h}), t.box) << t.scale;
    EXPECT_EQ((TIntRect{a.coverage.x, a.coverage.y, a.coverage.w, a.coverage.h}), (TIntRect{10, 12, 5, 3}));
    EXPECT_EQ(a.coverage.code, c.code);
  }
}

// EventFileWith wraps the record into a loadable file that holds three events, counting the end
// marker.
TEST(EventPacket, MaskRecordsWithAMalformedCoverageAreRefused) {
  TEventPacket good;
  good.RecordSelectionFillMask(0, 0xFF0000, SmallCoverage());
  const std::vector<std::uint8_t> valid = test::EventFileWith(Bytes(good));
  TEventPacket target;
  ASSERT_TRUE(target.LoadEventBytes(valid.data(), valid.size()));
  EXPECT_EQ(target.EventCount(), 3);
  EXPECT_TRUE(test::SeedMatches("events", "valid_mask_small.wpe", valid));

  const std::vector<std::uint8_t> before = Bytes(target);
  // Each bad case passes CheckRecord's framing but fails PayloadValid. ValidateEvents and
  // LoadEventBytes must therefore refuse the whole file, and the target's bytes must stay as
  // before.
  for (const test::TBadCoverageCase& bad : test::BadCoverageRecords()) {
    // The framing is whole: only the coverage is wrong.
    const TRecordSpan span = CheckRecord(bad.record.data(), bad.record.size());
    EXPECT_EQ(span.check, TRecordCheck::Complete) << bad.name;
    EXPECT_EQ(span.length, bad.record.size()) << bad.name;
    EXPECT_FALSE(TEventPacket::PayloadValid(bad.record.data(), bad.record.size())) << bad.name;
    const std::vector<std::uint8_t> file = test::EventFileWith(bad.record);
    std::size_t length = 0;
    std::int32_t count = 0;
    EXPECT_FALSE(TEventPacket::ValidateEvents(file.data(), file.size(), length, count)) << bad.name;
    EXPECT_FALSE(target.LoadEventBytes(file.data(), file.size())) << bad.name;
    EXPECT_EQ(Bytes(target), before) << bad.name;
    for (const char* corpus : {"events", "replay"})
      EXPECT_TRUE(test::SeedMatches(corpus, "bad_mask_" + bad.name + ".wpe", file))
          << corpus << " " << bad.name;
  }
}

}  // namespace
}  // namespace vt
