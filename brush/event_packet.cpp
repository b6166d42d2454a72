/*
 * Turns drawing actions into event records and back. Each Record* method appends one record to the
 * memory stream through Begin, which counts it and writes the 16-bit kind code; the private
 * writers then lay out colours, brush state, polygons and coverage in the field order that
 * ShapeOf's sizes assume. Reading is driven by the caller: PeekRecord says whether the record at
 * the read position is complete, ReadCode takes its code, and then either ReadStrokeBegin with
 * repeated ReadStrokePoint calls or ReadArgs consumes the payload, scaling coordinates and brush
 * width by scale_. A stroke is written in three steps (begin, points, end) through points_ and
 * inStroke_, which the reading side also uses to count points down. Whole streams are validated,
 * loaded and exported record by record through CheckRecord, with PayloadValid adding the coverage
 * rule for the two mask kinds.
 */
#include "brush/event_packet.h"

#include <algorithm>
#include <cmath>

#include "brush/my_file.h"
#include "brush/stroke.h"

namespace vt {

namespace {

// Coordinates beyond the 16-bit range are pinned to its ends rather than wrapped, so a
// point far off the paper never comes back on the other side.
std::int16_t Sint(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// Sizes and box edges go out as unsigned words: a negative value records 0, and anything past
// 65535 records 65535, so a width of 70000 becomes 65535.
std::uint16_t Word(std::int32_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535));
}

// trunc(value * scale) into the record's integer range; NaN records 0.
std::int32_t TruncScaled(float value, float scale, std::int32_t lo, std::int32_t hi) {
  // Truncation goes toward zero before the clamp: 0.7 * 1024 = 716.8 records 716, and -0.3 * 1024
  // = -307.2 records -307.
  const double v = static_cast<double>(value * scale);
  // NaN is the only value unequal to itself; clamping would pass it through to the integer cast.
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp<double>(std::trunc(v), lo, hi));
}

// Pressure is kept in signed 1/1024 steps: 1.0 records 1024, and anything at or beyond 32 (32 *
// 1024 = 32768) pins to 32767.
std::int16_t Pressure(float pressure) {
  return static_cast<std::int16_t>(TruncScaled(pressure, 1024.0f, -32768, 32767));
}

// Brush parameters are kept in 1/256 steps and are never negative: 1.3 * 256 = 332.8 records 332,
// which reads back as 1.296875, while a negative value records 0.
std::uint16_t Param(float value) { return static_cast<std::uint16_t>(TruncScaled(value, 256.0f, 0, 65535)); }

}  // namespace

TEventPacket::TEventPacket(std::int32_t capacity) : stream_(capacity) {}

// ---- Writing ---------------------------------------------------------------------------

void TEventPacket::Begin(TEventKind kind) {
  // Every record written through Begin counts as an event; the end marker goes through
  // RecordBareNoCount instead and is not counted here.
  eventCount_ += 1;
  stream_.WriteWord(static_cast<std::uint16_t>(kind));
}

void TEventPacket::WriteColour(std::uint32_t colour) {
  // Red goes first, then green and blue, so the high byte of 0x00RRGGBB leads; bits above 24 are
  // dropped.
  stream_.WriteByte(static_cast<std::uint8_t>(colour >> 16));
  stream_.WriteByte(static_cast<std::uint8_t>(colour >> 8));
  stream_.WriteByte(static_cast<std::uint8_t>(colour));
}

void TEventPacket::WriteParams(const TStrokeParams& p) {
  stream_.WriteByte(p.layer);
  WriteColour(p.colour);
  // The flag bits are 1 for size, 2 for transparency and 4 for edge, and ReadParams tests the same
  // bits. With the layer, three colour bytes and six words this makes the 17 bytes of brush state.
  stream_.WriteByte(
      static_cast<std::uint8_t>((p.ifSIZE ? 1 : 0) | (p.ifTRANSPARENCY ? 2 : 0) | (p.ifEDGE ? 4 : 0)));
  // The order MIN, WIDTH, GAMMA, EFFECT, ENV, SPEED is fixed; ReadParams reads the values back in
  // the same order.
  for (float v : {p.MIN, p.WIDTH, p.GAMMA, p.EFFECT, p.ENV, p.SPEED}) stream_.WriteWord(Param(v));
}

void TEventPacket::RecordStrokeBegin(std::uint16_t kind, const TStrokeParams& params, std::int32_t x,
                                     std::int32_t y, float pressure) {
  // A stroke record's code is its brush kind itself, so only 0..4 are valid and any other kind is
  // recorded as 0. Code 2 + params 17 + first point 6 puts the count word at offset 25 and gives a
  // fixed size of 27, as ShapeOf states.
  Begin(static_cast<TEventKind>(kind <= 4 ? kind : 0));
  WriteParams(params);
  stream_.WriteSmallInt(Sint(x));
  stream_.WriteSmallInt(Sint(y));
  stream_.WriteSmallInt(Pressure(pressure));
  stream_.WriteWord(0);  // point count, patched by RecordStrokeEnd
  // points_ counts only the points after the first one, so a stroke with no RecordStrokePoint call
  // keeps a count of 0.
  points_ = 0;
  inStroke_ = true;
}

// Each point takes 6 bytes (x, y, pressure), the item size of stroke records. Points belong
// between RecordStrokeBegin and RecordStrokeEnd, since only the patched count tells a reader how
// many follow.
void TEventPacket::RecordStrokePoint(std::int32_t x, std::int32_t y, float pressure) {
  stream_.WriteSmallInt(Sint(x));
  stream_.WriteSmallInt(Sint(y));
  stream_.WriteSmallInt(Pressure(pressure));
  points_ += 1;
}

void TEventPacket::RecordStrokeEnd() {
  // The placeholder lies 6 bytes per point plus its own 2 bytes behind the write position: after 3
  // points it sits 20 bytes back. Only the low 16 bits of points_ are kept.
  stream_.WriteWord(static_cast<std::uint16_t>(points_), -(6 * points_) - 2);
  inStroke_ = false;
}

// The record is the code plus one byte, the three-byte shape that RecordArgs and ReadArgs
// recognise by fixedSize == 3.
void TEventPacket::RecordLayerOp(TEventKind kind, std::uint8_t layer) {
  Begin(kind);
  stream_.WriteByte(layer);
}

void TEventPacket::RecordBare(TEventKind kind) { Begin(kind); }

// LayerNew has the layer-op shape; its one byte is the new layer's type, which ReadArgs returns in
// layer.
void TEventPacket::RecordLayerNew(std::uint8_t type) { RecordLayerOp(TEventKind::LayerNew, type); }

void TEventPacket::RecordLayerMove(std::uint8_t from, std::uint8_t to) {
  Begin(TEventKind::LayerMove);
  stream_.WriteByte(from);
  stream_.WriteByte(to);
}

void TEventPacket::RecordLayerVisible(std::uint8_t layer, bool visible) {
  Begin(TEventKind::LayerVisible);
  stream_.WriteByte(layer);
  stream_.WriteByte(visible ? 1 : 0);
}

void TEventPacket::RecordLayerOpacity(std::uint8_t layer, std::uint8_t opacity) {
  Begin(TEventKind::LayerOpacity);
  stream_.WriteByte(layer);
  stream_.WriteByte(opacity);
}

void TEventPacket::RecordLayerType(std::uint8_t layer, std::uint8_t type) {
  Begin(TEventKind::LayerType);
  stream_.WriteByte(layer);
  stream_.WriteByte(type);
}

void TEventPacket::RecordSelectionFill(std::uint8_t layer, std::uint32_t colour) {
  Begin(TEventKind::SelectionFill);
  stream_.WriteByte(layer);
  WriteColour(colour);
}

void TEventPacket::WriteCoverage(const TCoverage& coverage) {
  static const TCoverage empty;
  // A coverage that fails Valid is written as the static empty one: box (0, 0, 0, 0) and a count
  // of 0, which PayloadValid accepts.
  const TCoverage& c = coverage.Valid() ? coverage : empty;
  // The four box words come right before the count, which is where PayloadValid finds them, at
  // countOffset - 8.
  for (std::int32_t v : {c.x, c.y, c.w, c.h}) stream_.WriteWord(Word(v));
  // A valid code is made of whole items, so the division is exact: 1024 bytes give a count of 2.
  stream_.WriteWord(static_cast<std::uint16_t>(c.code.size() / TCoverage::ItemBytes));
  stream_.WriteBytes(c.code.data(), static_cast<std::int32_t>(c.code.size()));
}

void TEventPacket::RecordSelectionClearMask(std::uint8_t layer, const TCoverage& coverage) {
  // Code 2, layer 1 and box 8 put the count at offset 11, giving a fixed size of 13 and 512 bytes
  // per item.
  Begin(TEventKind::SelectionClearMask);
  stream_.WriteByte(layer);
  WriteCoverage(coverage);
}

void TEventPacket::RecordSelectionFillMask(std::uint8_t layer, std::uint32_t colour,
                                           const TCoverage& coverage) {
  // The three colour bytes move the count to offset 14 and the fixed size to 16.
  Begin(TEventKind::SelectionFillMask);
  stream_.WriteByte(layer);
  WriteColour(colour);
  WriteCoverage(coverage);
}

void TEventPacket::RecordLayerOffset(std::uint8_t layer, std::int32_t dx, std::int32_t dy) {
  Begin(TEventKind::LayerOffset);
  stream_.WriteByte(layer);
  // Code, layer and two signed words make up the 7-byte record; the offsets are pinned to the
  // 16-bit range.
  stream_.WriteSmallInt(Sint(dx));
  stream_.WriteSmallInt(Sint(dy));
}

void TEventPacket::RecordRectClear(std::uint8_t layer, std::int32_t left, std::int32_t top, std::int32_t w,
                                   std::int32_t h) {
  Begin(TEventKind::RectClear);
  stream_.WriteByte(layer);
  // Origin and size are written signed, so a rectangle that starts left of or above the paper
  // keeps its negative origin.
  for (std::int32_t v : {left, top, w, h}) stream_.WriteSmallInt(Sint(v));
}

void TEventPacket::RecordRectFill(std::uint8_t layer, std::int32_t left, std::int32_t top, std::int32_t w,
                                  std::int32_t h, std::uint32_t colour) {
  Begin(TEventKind::RectFill);
  stream_.WriteByte(layer);
  for (std::int32_t v : {left, top, w, h}) stream_.WriteSmallInt(Sint(v));
  WriteColour(colour);
}

void TEventPacket::WritePolygon(std::span<const TPointI> vertices) {
  // The count is one word, so at most 65535 vertices of 4 bytes each follow.
  const std::size_t n = std::min<std::size_t>(vertices.size(), 65535);
  stream_.WriteWord(static_cast<std::uint16_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    stream_.WriteSmallInt(Sint(vertices[i].x));
    stream_.WriteSmallInt(Sint(vertices[i].y));
  }
}

void TEventPacket::RecordPolygonClear(std::uint8_t layer, std::span<const TPointI> vertices) {
  Begin(TEventKind::PolygonClear);
  stream_.WriteByte(layer);
  WritePolygon(vertices);
}

void TEventPacket::RecordPolygonFill(std::uint8_t layer, std::uint32_t colour,
                                     std::span<const TPointI> vertices) {
  Begin(TEventKind::PolygonFill);
  stream_.WriteByte(layer);
  WriteColour(colour);
  WritePolygon(vertices);
}

void TEventPacket::RecordStraightLine(const TStrokeParams& params, std::uint16_t kind, std::int32_t x1,
                                      std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Code 2, params 17, brush-kind word 2, then x1, y1, x2, y2 as four signed words: 29 bytes in
  // all.
  Begin(TEventKind::StraightLine);
  WriteParams(params);
  // Here the brush kind is a payload word, not the record code, but it is limited to 0..4 in the
  // same way.
  stream_.WriteWord(kind <= 4 ? kind : 0);
  for (std::int32_t v : {x1, y1, x2, y2}) stream_.WriteSmallInt(Sint(v));
}

void TEventPacket::RecordPaperNew(std::int32_t width, std::int32_t height) {
  Begin(TEventKind::PaperNew);
  // Paper sizes are unsigned words; ReadArgs scales them like coordinates.
  stream_.WriteWord(Word(width));
  stream_.WriteWord(Word(height));
}

void TEventPacket::RecordPaperColour(std::uint32_t colour) {
  Begin(TEventKind::PaperColour);
  WriteColour(colour);
}

void TEventPacket::RecordPaperResize(std::int32_t width, std::int32_t height, std::uint8_t anchor) {
  Begin(TEventKind::PaperResize);
  stream_.WriteWord(Word(width));
  stream_.WriteWord(Word(height));
  // The anchor is one byte after the two size words; ReadArgs returns it in value.
  stream_.WriteByte(anchor);
}

void TEventPacket::RecordPaperResolution(std::int32_t width, std::int32_t height) {
  Begin(TEventKind::PaperResolution);
  stream_.WriteWord(Word(width));
  stream_.WriteWord(Word(height));
}

void TEventPacket::RecordArgs(std::uint16_t code, const TEventArgs& a) {
  // This mirrors ReadArgs field for field: LayerMove takes its target from value, StraightLine its
  // end point from w and h, and the paper kinds their size from w and h.
  switch (static_cast<TEventKind>(code)) {
    case TEventKind::LayerNew: RecordLayerNew(a.layer); break;
    case TEventKind::LayerMove: RecordLayerMove(a.layer, a.value); break;
    case TEventKind::LayerVisible: RecordLayerVisible(a.layer, a.value != 0); break;
    case TEventKind::LayerOpacity: RecordLayerOpacity(a.layer, a.value); break;
    case TEventKind::LayerType: RecordLayerType(a.layer, a.value); break;
    case TEventKind::SelectionFill: RecordSelectionFill(a.layer, a.colour); break;
    case TEventKind::SelectionClearMask:
      RecordSelectionClearMask(a.layer, a.coverage);
      break;
    case TEventKind::SelectionFillMask:
      RecordSelectionFillMask(a.layer, a.colour, a.coverage);
      break;
    case TEventKind::LayerOffset: RecordLayerOffset(a.layer, a.x, a.y); break;
    case TEventKind::RectClear: RecordRectClear(a.layer, a.x, a.y, a.w, a.h); break;
    case TEventKind::RectFill: RecordRectFill(a.layer, a.x, a.y, a.w, a.h, a.colour); break;
    case TEventKind::PolygonClear: RecordPolygonClear(a.layer, a.points); break;
    case TEventKind::PolygonFill: RecordPolygonFill(a.layer, a.colour, a.points); break;
    case TEventKind::StraightLine: RecordStraightLine(a.params, a.brushKind, a.x, a.y, a.w, a.h); break;
    case TEventKind::PaperNew: RecordPaperNew(a.w, a.h); break;
    case TEventKind::PaperColour: RecordPaperColour(a.colour); break;
    case TEventKind::PaperResize: RecordPaperResize(a.w, a.h, a.value); break;
    case TEventKind::PaperResolution: RecordPaperResolution(a.w, a.h); break;
    default: {
      const TRecordShape shape = ShapeOf(code);
      // Nothing is written for unknown codes, for stroke codes (TEventArgs holds no points) or for
      // the end marker.
      if (!shape.known || IsStrokeCode(code) || code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
      // Of the kinds left, a fixed size of 3 means code plus layer; all others are written as the
      // bare code.
      if (shape.fixedSize == 3)
        RecordLayerOp(static_cast<TEventKind>(code), a.layer);
      else
        RecordBare(static_cast<TEventKind>(code));
      break;
    }
  }
}

void TEventPacket::ResetPacket() {
  // The bytes, the event count and the stroke state are reset together; scale_ keeps its value.
  stream_.Clear();
  eventCount_ = 0;
  inStroke_ = false;
  points_ = 0;
}

// ---- Reading ---------------------------------------------------------------------------

TRecordSpan TEventPacket::PeekRecord() const {
  const std::int32_t remaining = stream_.Remaining();
  // An exhausted stream gives the default span (Incomplete, length 0), so a reader waits for more
  // bytes.
  if (remaining <= 0) return {};
  return CheckRecord(stream_.Memory() + stream_.ReadPosition(), static_cast<std::size_t>(remaining));
}

std::int32_t TEventPacket::Scaled(std::int32_t v) const {
  // This truncates toward zero: at scale 1.5, 3 gives 4 and -3 gives -4.
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(v) * static_cast<double>(scale_)));
}

std::uint32_t TEventPacket::ReadColour() {
  const std::uint32_t r = stream_.ReadByte(), g = stream_.ReadByte(), b = stream_.ReadByte();
  return r * 65536 + g * 256 + b;
}

TEventPoint TEventPacket::ReadPoint() {
  TEventPoint p;
  p.x = Scaled(stream_.ReadSmallInt());
  p.y = Scaled(stream_.ReadSmallInt());
  // Pressure is not scaled, only the coordinates are; 512 reads back as 0.5.
  p.pressure = static_cast<float>(stream_.ReadSmallInt()) / 1024.0f;
  return p;
}

TStrokeParams TEventPacket::ReadParams() {
  TStrokeParams p;
  p.layer = stream_.ReadByte();
  p.colour = ReadColour();
  const std::uint8_t flags = stream_.ReadByte();
  p.ifSIZE = flags & 1;
  p.ifTRANSPARENCY = flags & 2;
  p.ifEDGE = flags & 4;
  // Each word becomes a float in 1/256 steps, so 332 gives 1.296875.
  for (float* v : {&p.MIN, &p.WIDTH, &p.GAMMA, &p.EFFECT, &p.ENV, &p.SPEED})
    *v = static_cast<float>(stream_.ReadWord()) / 256.0f;
  // The brush size follows the replay scale like the coordinates do.
  p.WIDTH *= scale_;
  return p;
}

void TEventPacket::ReadStrokeBegin(TStrokeParams& params, TEventPoint& first) {
  params = ReadParams();
  first = ReadPoint();
  // The count covers only the points after the first; with 0 the record ends here and no
  // ReadStrokePoint call belongs to it.
  points_ = stream_.ReadWord();
  inStroke_ = points_ > 0;
}

TEventPoint TEventPacket::ReadStrokePoint(bool& last) {
  const TEventPoint p = ReadPoint();
  points_ -= 1;
  // last is set once the count reaches zero, and the caller stops reading points then.
  last = points_ <= 0;
  if (last) inStroke_ = false;
  return p;
}

TEventArgs TEventPacket::ReadArgs(std::uint16_t code) {
  TEventArgs a;
  switch (static_cast<TEventKind>(code)) {
    case TEventKind::LayerMove:
    case TEventKind::LayerVisible:
    case TEventKind::LayerOpacity:
    case TEventKind::LayerType:
      a.layer = stream_.ReadByte();
      a.value = stream_.ReadByte();
      break;
    case TEventKind::SelectionFill:
      a.layer = stream_.ReadByte();
      a.colour = ReadColour();
      break;
    case TEventKind::SelectionClearMask:
    case TEventKind::SelectionFillMask: {
      a.layer = stream_.ReadByte();
      if (code == static_cast<std::uint16_t>(TEventKind::SelectionFillMask)) a.colour = ReadColour();
      TCoverage& c = a.coverage;
      // The box words are kept unscaled in coverage so the code still matches its box; the scaled
      // box goes into x, y, w and h.
      c.x = stream_.ReadWord();
      c.y = stream_.ReadWord();
      c.w = stream_.ReadWord();
      c.h = stream_.ReadWord();
      // The items are part of the complete record, so the copy is bounded by its length.
      c.code.resize(static_cast<std::size_t>(stream_.ReadWord()) * TCoverage::ItemBytes);
      // If ReadBytes reports failure, the code is cleared rather than kept partly filled.
      if (!stream_.ReadBytes(c.code.data(), static_cast<std::int32_t>(c.code.size()))) c.code.clear();
      a.x = Scaled(c.x);
      a.y = Scaled(c.y);
      // The size comes from scaling both edges, so neighbouring boxes still meet: at scale 1.5, a
      // box at x 3 with width 3 gives x 4 and width 9 - 4 = 5, where scaling the width alone would
      // give 4.
      a.w = Scaled(c.x + c.w) - a.x;
      a.h = Scaled(c.y + c.h) - a.y;
      break;
    }
    case TEventKind::LayerOffset:
      a.layer = stream_.ReadByte();
      a.x = Scaled(stream_.ReadSmallInt());
      a.y = Scaled(stream_.ReadSmallInt());
      break;
    case TEventKind::RectClear:
    case TEventKind::RectFill:
      a.layer = stream_.ReadByte();
      a.x = Scaled(stream_.ReadSmallInt());
      a.y = Scaled(stream_.ReadSmallInt());
      a.w = Scaled(stream_.ReadSmallInt());
      a.h = Scaled(stream_.ReadSmallInt());
      if (code == static_cast<std::uint16_t>(TEventKind::RectFill)) a.colour = ReadColour();
      break;
    case TEventKind::PolygonClear:
    case TEventKind::PolygonFill: {
      a.layer = stream_.ReadByte();
      if (code == static_cast<std::uint16_t>(TEventKind::PolygonFill)) a.colour = ReadColour();
      // The vertex count is read first, then 4 bytes per vertex, with each coordinate scaled.
      const std::uint16_t n = stream_.ReadWord();
      a.points.resize(n);
      for (TPointI& p : a.points) {
        p.x = Scaled(stream_.ReadSmallInt());
        p.y = Scaled(stream_.ReadSmallInt());
      }
      break;
    }
    case TEventKind::StraightLine: {
      a.params = ReadParams();
      // x and y hold the line's start and w and h its end, all scaled like points.
      a.brushKind = stream_.ReadWord();
      a.x = Scaled(stream_.ReadSmallInt());
      a.y = Scaled(stream_.ReadSmallInt());
      a.w = Scaled(stream_.ReadSmallInt());
      a.h = Scaled(stream_.ReadSmallInt());
      break;
    }
    case TEventKind::PaperNew:
    case TEventKind::PaperNewAlt:
    case TEventKind::PaperResolution:
    case TEventKind::PaperResize:
      a.w = Scaled(stream_.ReadWord());
      a.h = Scaled(stream_.ReadWord());
      // PaperNewAlt is read with PaperNew's layout of two size words.
      if (code == static_cast<std::uint16_t>(TEventKind::PaperResize)) a.value = stream_.ReadByte();
      break;
    case TEventKind::PaperColour:
      a.colour = ReadColour();
      break;
    default: {
      // Layer-only kinds carry one byte; bare kinds nothing.
      if (ShapeOf(code).fixedSize == 3) a.layer = stream_.ReadByte();
      break;
    }
  }
  return a;
}

// ---- Brush state -----------------------------------------------------------------------

TStrokeParams TEventPacket::ParamsOf(const TStroke& brush) {
  TStrokeParams p;
  p.layer = static_cast<std::uint8_t>(brush.Layer());
  // Only the 24 RGB bits are kept, matching the three colour bytes a record holds.
  p.colour = brush.Colour() & 0xFFFFFFu;
  p.ifSIZE = brush.ifSIZE();
  p.ifTRANSPARENCY = brush.ifTRANSPARENCY();
  p.ifEDGE = brush.ifEDGE();
  p.MIN = brush.MIN();
  p.WIDTH = brush.WIDTH();
  p.GAMMA = brush.GAMMA();
  p.EFFECT = brush.EFFECT();
  p.ENV = brush.ENV();
  p.SPEED = brush.SPEED();
  return p;
}

TStrokeParams TEventPacket::Quantized(const TStrokeParams& params) {
  // Each value goes through the same Param conversion the writer uses, so WIDTH 2.7 becomes 691 /
  // 256 = 2.69921875, exactly what a reader at scale 1 gets back.
  TStrokeParams q = params;
  q.colour &= 0xFFFFFFu;
  for (float* v : {&q.MIN, &q.WIDTH, &q.GAMMA, &q.EFFECT, &q.ENV, &q.SPEED})
    *v = static_cast<float>(Param(*v)) / 256.0f;
  return q;
}

float TEventPacket::QuantizedPressure(float pressure) {
  // Pressure takes the same round trip: 0.7 records 716 and reads back as 0.69921875.
  return static_cast<float>(Pressure(pressure)) / 1024.0f;
}

void TEventPacket::ApplyParams(const TStrokeParams& p, TStroke& brush) {
  // The values go through the brush's setters, so any limits those setters apply also hold for
  // replayed state.
  brush.SetLayer(p.layer);
  brush.SetColour(p.colour);
  brush.SetifSIZE(p.ifSIZE);
  brush.SetifTRANSPARENCY(p.ifTRANSPARENCY);
  brush.SetifEDGE(p.ifEDGE);
  brush.SetMIN(p.MIN);
  brush.SetWIDTH(p.WIDTH);
  brush.SetGAMMA(p.GAMMA);
  brush.SetEFFECT(p.EFFECT);
  brush.SetENV(p.ENV);
  brush.SetSPEED(p.SPEED);
}

void TEventPacket::RecordStrokeBegin(const TStroke& brush, std::int32_t x, std::int32_t y, float pressure) {
  // The brush's Kind becomes the record code; the other overload records kinds outside 0..4 as 0.
  RecordStrokeBegin(static_cast<std::uint16_t>(brush.Kind()), ParamsOf(brush), x, y, pressure);
}

// ---- Files -----------------------------------------------------------------------------

bool TEventPacket::PayloadValid(const std::uint8_t* record, std::size_t length) {
  // Fewer than two bytes cannot hold a code, so such a record is refused.
  if (length < 2) return false;
  const auto code = static_cast<std::uint16_t>(record[0] | (record[1] << 8));
  // Only the two mask kinds carry a payload rule; any other code passes, since CheckRecord has
  // already checked its size.
  if (code != static_cast<std::uint16_t>(TEventKind::SelectionClearMask) &&
      code != static_cast<std::uint16_t>(TEventKind::SelectionFillMask))
    return true;
  const TRecordShape shape = ShapeOf(code);
  // This guards the box read below against a length shorter than the fixed part.
  if (length < shape.fixedSize) return false;
  // The box is the four words before the count.
  const std::uint8_t* box = record + shape.countOffset - 8;
  const auto word = [&](int i) { return static_cast<std::int32_t>(box[2 * i] | (box[2 * i + 1] << 8)); };
  // The code is everything after the fixed part.
  return TCoverage::Valid(word(0), word(1), word(2), word(3), record + shape.fixedSize,
                          length - shape.fixedSize);
}

bool TEventPacket::ValidateEvents(const std::uint8_t* data, std::size_t size, std::size_t& length,
                                  std::int32_t& count) {
  std::size_t at = 0;
  std::int32_t records = 0;
  while (true) {
    // at never passes size, because a Complete record fits in what remains; running out before the
    // end marker gives Incomplete and the walk fails.
    const TRecordSpan r = CheckRecord(data + at, size - at);
    if (r.check != TRecordCheck::Complete || !PayloadValid(data + at, r.length)) return false;
    // A stream whose first record is not PaperNew or PaperNewAlt is refused.
    if (records == 0 && r.code != static_cast<std::uint16_t>(TEventKind::PaperNew) &&
        r.code != static_cast<std::uint16_t>(TEventKind::PaperNewAlt))
      return false;
    // Every known shape is at least 2 bytes long, so each pass advances at.
    at += r.length;
    ++records;
    // The end marker is included both in the record count and in length.
    if (r.code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
  }
  length = at;
  count = records;
  return true;
}

bool TEventPacket::LoadEventBytes(const std::uint8_t* data, std::size_t size) {
  std::size_t length = 0;
  std::int32_t count = 0;
  if (!ValidateEvents(data, size, length, count)) return false;
  // Bytes after the end marker are not events: keeping them would put them between the
  // last record and whatever is recorded after the marker is dropped.
  stream_.Clear();
  // Validation runs first, so a refused buffer leaves the stream as it was; only the bytes through
  // the end marker are copied.
  stream_.WriteBytes(data, static_cast<std::int32_t>(length));
  stream_.RewindRead();
  // The event count becomes the validated record count, end marker included.
  eventCount_ = count;
  inStroke_ = false;
  points_ = 0;
  return true;
}

bool TEventPacket::LoadEventFile(const std::string& fileName) {
  TMyMemory file(65536);
  if (!file.LoadFromFile(fileName)) return false;
  return LoadEventBytes(file.Memory(), static_cast<std::size_t>(file.Size()));
}

bool TEventPacket::ExportEventBytes(std::vector<std::uint8_t>& out) const {
  out.clear();
  // The walk starts at the beginning of the stream, not at the read position, and stops after the
  // first end marker.
  const std::uint8_t* data = stream_.Memory();
  const std::size_t size = static_cast<std::size_t>(stream_.Size());
  std::size_t at = 0;
  while (true) {
    const TRecordSpan r = CheckRecord(data + at, size - at);
    // Any record that is not complete before the end marker fails the export, and out stays empty
    // because it was cleared first.
    if (r.check != TRecordCheck::Complete) return false;
    at += r.length;
    if (r.code == static_cast<std::uint16_t>(TEventKind::EndOfEvents)) break;
  }
  out.assign(data, data + at);
  return true;
}

bool TEventPacket::ExportEventFile(const std::string& fileName) const {
  std::vector<std::uint8_t> bytes;
  if (!ExportEventBytes(bytes)) return false;
  TMyFile file;
  if (!file.OpenWrite(fileName)) return false;
  // A short write counts as a failure.
  const bool written = file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                       static_cast<std::int32_t>(bytes.size());
  file.Close();
  // Success needs the full byte count and no failure reported by Failed after Close.
  return written && !file.Failed();
}

}  // namespace vt
