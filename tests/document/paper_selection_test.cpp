// Delete and Insert through a selection: what the user sees is what every replay, file
// and peer rebuilds from the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/draw_document.h"
#include "document/event_file.h"
#include "document/native_file.h"
#include "document/paper.h"
#include "document/replay_driver.h"
#include "tests/support/coverage_cases.h"
#include "tests/support/sample_drawing.h"

namespace vt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A four-corner lasso inside the 240 by 180 paper of RecordSelectionDrawing.
const std::vector<TPointI> kLasso = {{30, 20}, {170, 45}, {140, 150}, {45, 120}};
// Overlaps the right side of kLasso.
const std::vector<TPointI> kSecond = {{150, 90}, {230, 110}, {190, 170}};
// A selection that a replaying paper or peer makes for itself. Results must not depend on it.
const std::vector<TPointI> kOther = {{0, 0}, {90, 5}, {10, 85}};
// Lies wholly past the paper's right and bottom edges, so it selects nothing on it.
const std::vector<TPointI> kOffPaper = {{300, 300}, {400, 310}, {350, 400}};

// Draws one layer's block onto a paper-sized image first filled with the block's BackColor, so
// areas the block never touched read as background. Two layers can then be compared pixel for
// pixel, whatever tiles each holds.
std::vector<std::uint32_t> LayerPixels(const TPaper& paper, std::int32_t i) {
  const TBlockImage& b = paper.LayerManager->LayerAt(i).Block();
  TPX px;
  px.SetSize(paper.Width(), paper.Height());
  px.Fill(b.BackColor);
  b.CopyToImage(px, 0, 0, paper.Width(), paper.Height(), 0, 0);
  return test::Pixels(px);
}

// Papers must match in size, layer count and every layer's pixels. Undo counts are compared too
// unless undo is false, as for papers loaded from a native file.
void ExpectSameLayers(const TPaper& a, const TPaper& b, bool undo = true) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.LayerManager->TopIndex, b.LayerManager->TopIndex);
  for (std::int32_t i = 0; i <= a.LayerManager->TopIndex; ++i) {
    EXPECT_TRUE(LayerPixels(a, i) == LayerPixels(b, i)) << "layer " << i;
    if (undo) {
      EXPECT_EQ(a.LayerManager->LayerAt(i).UndoCount, b.LayerManager->LayerAt(i).UndoCount) << i;
    }
  }
}

// Records and applies a LayerNew, with mode passed as the event's layer field.
void Layer(TPaper& paper, TEventPacket& rec, TStroke& brush, std::uint8_t mode) {
  TEventArgs a;
  a.layer = mode;
  paper.Command(rec, brush, TEventKind::LayerNew, a);
}

// Records a 9-wide pen stroke in colour on the given layer, as a wave starting at row y.
void Stroke(TPaper& paper, TEventPacket& rec, std::int32_t layer, std::uint32_t colour, std::int32_t y) {
  TStroke b;
  test::SetSampleBrush(b, TBrushKind::Pen, colour, 9.0f, layer);
  test::DrawRecordedStroke(paper, rec, b, test::Wave(10, y, 60, 4));
}

// A drawing of three layers with Delete and Insert through anti-aliased selections, an
// inverted one, one that selects nothing on the paper, and none at all.
void RecordSelectionDrawing(TDrawDocument& doc) {
  // PaperNew creates layer 0 and the two LayerNew calls add layers 1 and 2, so indices 0 to 2
  // exist for the commands below.
  TPaper& paper = doc.Paper;
  TEventPacket& rec = doc.StrokeStreams[0];
  TStroke& brush = doc.StrokeEngines[0];
  TEventArgs a;
  a.w = 240;
  a.h = 180;
  paper.Command(rec, brush, TEventKind::PaperNew, a);
  Layer(paper, rec, brush, 0);
  Layer(paper, rec, brush, 1);
  Stroke(paper, rec, 0, 0x3060C0, 60);
  Stroke(paper, rec, 1, 0xC06030, 100);
  TSelectMng& sel = *paper.Selection;
  sel.SelectPolygon(0, kLasso, 0);
  // SelectionCommand fills with the colour when its flag is true and clears the layer when it is
  // false, in both cases only through the current selection. This one fills layer 0 through the
  // lasso.
  paper.SelectionCommand(rec, brush, true, 0, 0x2050A0);
  sel.SelectPolygon(0, kSecond, 1);
  sel.GrowSelection(0);
  // Clears layer 1 through the grown second polygon. This is the drawing's one masked delete.
  paper.SelectionCommand(rec, brush, false, 1, 0);
  paper.SelectionCommand(rec, brush, true, 2, 0x404040);
  sel.InverseSelection(0);
  paper.SelectionCommand(rec, brush, true, 1, 0x00C000);
  sel.SelectPolygon(0, kOffPaper, 0);
  paper.SelectionCommand(rec, brush, true, 0, 0xFF0000);
  sel.ClearSelection(0);
  // With no selection the command falls back to the whole-layer fill record, and the following
  // undo of layer 2 removes that fill again.
  paper.SelectionCommand(rec, brush, true, 2, 0x101010);
  paper.UndoCommand(rec, brush, 2);
  // A whole-layer delete of layer 2, the drawing's one unmasked delete, before a final stroke on
  // the cleared layer.
  paper.SelectionCommand(rec, brush, false, 2, 0);
  Stroke(paper, rec, 2, 0x204080, 140);
  paper.RecompositeAll();
}

Bytes ExportOf(TEventPacket& stream) {
  Bytes out;
  EXPECT_TRUE(ExportEventStream(stream, out));
  return out;
}

// Kind codes of the records of a stream, strokes included.
std::vector<std::uint16_t> Kinds(const Bytes& file) {
  // Steps record by record with CheckRecord's length and stops at the first record that is not
  // complete. A truncated tail therefore just ends the list.
  std::vector<std::uint16_t> kinds;
  std::size_t at = 0;
  while (at < file.size()) {
    const TRecordSpan r = CheckRecord(file.data() + at, file.size() - at);
    if (r.check != TRecordCheck::Complete) break;
    kinds.push_back(r.code);
    at += r.length;
  }
  return kinds;
}

TEST(PaperSelection, DeleteAndInsertChangeExactlyWhatTheSelectionCovers) {
  TDrawDocument doc;
  TPaper& paper = doc.Paper;
  TEventPacket& rec = doc.StrokeStreams[0];
  TStroke& brush = doc.StrokeEngines[0];
  // A 200 by 160 paper with layer 1 added by hand and a stroke on it. The selection mask is taken
  // from the live selection and reused to build the expected pixels.
  paper.Init("x", 200, 160);
  paper.LayerManager->AddLayer(0);
  Stroke(paper, rec, 1, 0x3060C0, 60);
  paper.Selection->SelectPolygon(0, kLasso, 0);
  const TBlockChannel& mask = *paper.Selection->SelectionInfo().Mask;
  TLayerMng& m = *paper.LayerManager;

  struct TCase {
    bool fill;
    std::uint32_t colour;
    std::uint16_t kind;
  };
  // The fill case must write record kind 0x0133 and the delete case 0x0132.
  for (const TCase& t : {TCase{true, 0x2050A0, 0x0133}, TCase{false, 0, 0x0132}}) {
    SCOPED_TRACE(t.kind);
    // What the user sees: the layer through the selection mask, anti-aliased edges and all.
    TPaper expected;
    expected.Init("y", 200, 160);
    expected.LayerManager->AddLayer(0);
    m.LayerAt(1).Block().CloneTo(expected.LayerManager->LayerAt(1).Block());
    const std::vector<std::uint32_t> before = LayerPixels(paper, 1);
    expected.LayerManager->LayerAt(1).Block().MaskFill(
        mask, (t.fill ? t.colour : m.LayerAt(1).Block().BackColor) | 0xFF000000u, 0, 0, 200, 160);
    const std::int32_t undo = m.LayerAt(1).UndoCount;
    // The stream size before the command marks where its record starts, so the kind can be read
    // from its first two bytes, low byte first.
    const std::int32_t at = rec.Stream().Size();

    paper.SelectionCommand(rec, brush, t.fill, 1, t.colour);
    EXPECT_TRUE(LayerPixels(paper, 1) == LayerPixels(expected, 1));
    EXPECT_NE(LayerPixels(paper, 1), before);
    EXPECT_EQ(m.LayerAt(1).UndoCount, undo + 1);
    EXPECT_EQ(rec.Stream().Memory()[at] | rec.Stream().Memory()[at + 1] << 8, t.kind);
    // Undoing restores the layer, so the second case starts from the same pixels as the first.
    paper.UndoCommand(rec, brush, 1);
    EXPECT_EQ(LayerPixels(paper, 1), before);
  }

  // Without a selection the records of before: the whole layer, byte for byte.
  paper.Selection->ClearSelection(0);
  std::int32_t at = rec.Stream().Size();
  // With no selection the command writes the unmasked record. The colour's top byte is dropped, so
  // the layer becomes 0x123456 everywhere.
  paper.SelectionCommand(rec, brush, true, 1, 0xFF123456);
  EXPECT_EQ(Bytes(rec.Stream().Memory() + at, rec.Stream().Memory() + rec.Stream().Size()),
            (Bytes{0x25, 0x01, 1, 0x12, 0x34, 0x56}));
  EXPECT_EQ(LayerPixels(paper, 1), std::vector<std::uint32_t>(200 * 160, 0x123456));
  at = rec.Stream().Size();
  paper.SelectionCommand(rec, brush, false, 1, 0);
  EXPECT_EQ(Bytes(rec.Stream().Memory() + at, rec.Stream().Memory() + rec.Stream().Size()),
            (Bytes{0x24, 0x01, 1}));

  // Nothing for a layer outside the stack or inside a stroke.
  at = rec.Stream().Size();
  paper.SelectionCommand(rec, brush, true, 2, 0);
  paper.SelectionCommand(rec, brush, true, 257, 0);
  // Layer 2 does not exist on this two-layer paper and 257 is beyond any stack. A stroke is then
  // left open, so the next command falls inside it.
  rec.RecordStrokeBegin(brush, 1, 1, 0.5f);
  const std::int32_t inStroke = rec.Stream().Size();
  paper.SelectionCommand(rec, brush, true, 0, 0);
  EXPECT_EQ(rec.Stream().Size(), inStroke);
  // The 27 bytes are expected to come from the stroke begin alone, which means the commands for
  // layers 2 and 257 wrote nothing either.
  EXPECT_EQ(inStroke - at, 27);
}

TEST(PaperSelection, ReplaysFilesAndOtherSelectionsRebuildEveryPixel) {
  TDrawDocument live;
  RecordSelectionDrawing(live);
  const Bytes file = ExportOf(live.StrokeStreams[0]);
  const std::vector<std::uint16_t> kinds = Kinds(file);
  // Four masked fills, one masked delete, one whole-layer fill and one whole-layer delete,
  // matching the calls in RecordSelectionDrawing.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0x0133), 4);  // one of them selects nothing
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0x0132), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0x0125), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0x0124), 1);
  EXPECT_TRUE(test::SeedMatches("replay", "valid_selection_masks.wpe", file));
  EXPECT_TRUE(test::SeedMatches("events", "selection_masks.wpe", file));

  // A fresh paper, whose selection is empty.
  TDrawDocument replayed;
  // A headless replay at scale 1 must rebuild every layer, the undo counts and the composite, and
  // re-exporting it must give the same bytes.
  ASSERT_TRUE(ReplayHeadless(replayed, file.data(), file.size(), 1.0f));
  ExpectSameLayers(live.Paper, replayed.Paper);
  EXPECT_EQ(test::Pixels(replayed.Paper.Composite), test::Pixels(live.Paper.Composite));
  EXPECT_EQ(ExportOf(replayed.StrokeStreams[0]), file);

  // A paper with a selection of its own, stepped as the window replays.
  TDrawDocument other;
  TEventPacket& stream = other.StrokeStreams[0];
  // Only the first event is applied before the paper makes its own selection, so the paper already
  // exists when kOther is selected. The rest is then stepped as the window would, and the layers
  // must still match the live paper.
  ASSERT_TRUE(stream.LoadEventBytes(file.data(), file.size()));
  other.Paper.ApplyEvent(stream, other.StrokeEngines[0]);
  other.Paper.Selection->SelectPolygon(0, kOther, 0);
  test::ReplayAll(other.Paper, stream, other.StrokeEngines[0]);
  ExpectSameLayers(live.Paper, other.Paper);

  // The native file keeps the pixels and a history that replays to them.
  Bytes native;
  ASSERT_TRUE(EncodeNative(live.Paper, live.StrokeStreams[0], native));
  EXPECT_TRUE(test::SeedMatches("native", "valid_selection_masks.wpb", native));
  TDrawDocument loaded;
  ASSERT_EQ(DecodeNative(native, loaded.Paper, loaded.StrokeStreams[0], "a.wpb"), TLoadOutcome::Ok);
  // The native file keeps pixels but not undo steps, so undo counts are not compared.
  ExpectSameLayers(live.Paper, loaded.Paper, false);
  // The history stored inside the native file must itself replay to the same layers.
  const Bytes history = ExportOf(loaded.StrokeStreams[0]);
  TDrawDocument fromHistory;
  ASSERT_TRUE(ReplayHeadless(fromHistory, history.data(), history.size(), 1.0f));
  ExpectSameLayers(live.Paper, fromHistory.Paper, false);

  // A history whose mask record was spoilt is broken: the pixels load, the history not.
  Bytes spoilt = native;
  TNativeLayout layout;
  ASSERT_TRUE(ParseNativeLayout(spoilt, layout));
  // Walks the history section record by record to the first masked fill, then sets its last byte
  // to 1. That byte is expected to be zero padding.
  std::size_t at = layout.historyOffset;
  while (true) {
    const TRecordSpan r = CheckRecord(spoilt.data() + at, spoilt.size() - at);
    ASSERT_EQ(r.check, TRecordCheck::Complete);
    if (r.code == 0x0133) {
      spoilt[at + r.length - 1] = 1;  // padding that is not zero
      break;
    }
    at += r.length;
  }
  TDrawDocument broken;
  // The spoilt padding makes DecodeNative report a broken history while still loading the pixels,
  // and export stays blocked.
  EXPECT_EQ(DecodeNative(spoilt, broken.Paper, broken.StrokeStreams[0], "b.wpb"),
            TLoadOutcome::BrokenHistory);
  EXPECT_TRUE(broken.Paper.ExportBlocked);
  EXPECT_TRUE(test::SeedMatches("native", "broken_history_bad_mask.wpb", spoilt));
}

TEST(PaperSelection, APeerUsesTheMaskOfTheRecordNeverItsOwnSelection) {
  // Two copies of a shared paper; the member draws on layer 2, the peer has selected
  // something else.
  TPaper member, peer;
  for (TPaper* p : {&member, &peer}) {
    p->Init("NONAME", 160, 120);
    // Three added layers give indices 0 to 3, the same on both papers. NetMode 1 puts both in
    // networking mode.
    for (int i = 0; i < 3; ++i) p->LayerManager->AddLayer(0);
    p->NetMode = 1;
  }
  peer.Selection->SelectPolygon(0, kOther, 0);
  TEventPacket own;
  TStroke brush;
  Stroke(member, own, 2, 0x806040, 50);
  member.Selection->SelectPolygon(0, kLasso, 0);
  // The member fills layer 2 and clears layer 3 through its lasso, fills layer 3 with no
  // selection, then clears layer 2 through kSecond.
  member.SelectionCommand(own, brush, true, 2, 0x2050A0);
  member.SelectionCommand(own, brush, false, 3, 0);
  member.Selection->ClearSelection(0);
  member.SelectionCommand(own, brush, true, 3, 0x00FF00);
  member.Selection->SelectPolygon(0, kSecond, 0);
  member.SelectionCommand(own, brush, false, 2, 0);

  TStroke engine;
  // The peer replays the member's records while its own kOther selection is still active. Its
  // layers must match, so every mask comes from the record.
  test::ReplayAll(peer, own, engine);
  ExpectSameLayers(member, peer);
  // The peer's own selection is left as it was.
  EXPECT_FALSE(peer.Selection->NothingSelected(0));
}

TEST(PaperSelection, AScaledReplayPutsEachMaskPixelOnItsBlock) {
  TDrawDocument live;
  TPaper& paper = live.Paper;
  TEventPacket& rec = live.StrokeStreams[0];
  TStroke& brush = live.StrokeEngines[0];
  TEventArgs a;
  a.w = 90;
  a.h = 70;
  paper.Command(rec, brush, TEventKind::PaperNew, a);
  Layer(paper, rec, brush, 0);
  // A 90 by 70 paper with one masked fill and one masked delete on layer 1.
  paper.Selection->SelectPolygon(0, std::vector<TPointI>{{5, 3}, {80, 20}, {40, 66}}, 0);
  paper.SelectionCommand(rec, brush, true, 1, 0x2050A0);
  paper.Selection->SelectPolygon(0, std::vector<TPointI>{{30, 10}, {70, 40}, {20, 50}}, 0);
  paper.SelectionCommand(rec, brush, false, 1, 0);
  const Bytes file = ExportOf(rec);

  TDrawDocument one;
  ASSERT_TRUE(ReplayHeadless(one, file.data(), file.size(), 1.0f));
  const std::vector<std::uint32_t> base = LayerPixels(one.Paper, 1);
  for (std::int32_t k : {2, 3}) {
    TDrawDocument scaled;
    // At scale k each replayed pixel (x, y) must equal the scale-1 pixel at (x / k, y / k). Each
    // mask pixel must cover a whole k by k block, with no smoothing or gaps. For k = 3, pixels
    // (0..2, 0..2) all come from base pixel (0, 0).
    ASSERT_TRUE(ReplayHeadless(scaled, file.data(), file.size(), static_cast<float>(k)));
    ASSERT_EQ(scaled.Paper.Width(), 90 * k);
    const std::vector<std::uint32_t> big = LayerPixels(scaled.Paper, 1);
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < 70 * k; ++y)
      for (std::int32_t x = 0; x < 90 * k; ++x)
        wrong += big[static_cast<std::size_t>(y * 90 * k + x)] !=
                 base[static_cast<std::size_t>(y / k * 90 + x / k)];
    EXPECT_EQ(wrong, 0) << k;
  }
  // A shrinking replay stays within its smaller paper.
  TDrawDocument small;
  // Scale 0.3 gives a 27 by 21 paper (90 × 0.3 and 70 × 0.3). The masks must still mark it without
  // writing past its edges.
  ASSERT_TRUE(ReplayHeadless(small, file.data(), file.size(), 0.3f));
  EXPECT_EQ(small.Paper.Width(), 27);
  EXPECT_NE(LayerPixels(small.Paper, 1), std::vector<std::uint32_t>(27 * 21, 0xFFFFFF));
}

TEST(PaperSelection, MalformedMaskRecordsChangeNothingAndBoxesAreClippedToThePaper) {
  // Each bad record makes the whole event file fail validation, so the headless replay refuses it
  // and the paper never becomes ready.
  for (const test::TBadCoverageCase& bad : test::BadCoverageRecords()) {
    SCOPED_TRACE(bad.name);
    const Bytes file = test::EventFileWith(bad.record);
    TDrawDocument doc;
    EXPECT_FALSE(ReplayHeadless(doc, file.data(), file.size(), 1.0f));
    EXPECT_FALSE(doc.Paper.Ready);
    // A stream that reaches the paper without validation: the record is read and dropped.
    TPaper paper;
    paper.Init("x", 64, 64);
    TEventPacket stream;
    // Fed straight to ApplyEvent, the same record must be consumed completely and skipped. Reading
    // continues, the white layer is untouched and no undo step is added.
    stream.Stream().WriteBytes(bad.record.data(), static_cast<std::int32_t>(bad.record.size()));
    TStroke brush;
    EXPECT_TRUE(paper.ApplyEvent(stream, brush).continues);
    EXPECT_EQ(stream.Stream().Remaining(), 0);
    EXPECT_EQ(LayerPixels(paper, 0), std::vector<std::uint32_t>(64 * 64, 0xFFFFFF));
    EXPECT_EQ(paper.LayerManager->LayerAt(0).UndoCount, 0);
  }

  // A box that reaches past this paper (but not past the largest one) fills what is on it.
  const Bytes file =
      test::EventFileWith(test::FillMaskRecord(50, 40, 40, 40, {0xFF, 0x40, 0x06, 0, 0, 255}, 1));
  EXPECT_TRUE(test::SeedMatches("replay", "valid_mask_box_past_paper.wpe", file));
  TDrawDocument doc;
  ASSERT_TRUE(ReplayHeadless(doc, file.data(), file.size(), 1.0f));
  const std::vector<std::uint32_t> px = LayerPixels(doc.Paper, 0);
  const std::uint32_t filled = px[63 * 64 + 63];
  EXPECT_NE(filled, 0xFFFFFFu);
  for (std::int32_t y = 0; y < 64; ++y)
    for (std::int32_t x = 0; x < 64; ++x)
      ASSERT_EQ(px[static_cast<std::size_t>(y * 64 + x)], x >= 50 && y >= 40 ? filled : 0xFFFFFFu)
          << x << "," << y;
  // The clipped fill still counts as one undo step on layer 0.
  EXPECT_EQ(doc.Paper.LayerManager->LayerAt(0).UndoCount, 1);
}

}  // namespace
}  // namespace vt
