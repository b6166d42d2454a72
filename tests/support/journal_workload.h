#pragma once

// A drawing made event by event, the same for every run of one seed: a new paper, then
// strokes of every brush kind and recorded commands (layers, fills, opacity, undo). The
// crash harness's child draws it through the journal; the test regenerates it to know
// what a recovery must give.
#include <cstdint>
#include <random>

#include "document/draw_document.h"
#include "tests/support/drawing.h"
#include "tests/support/sample_drawing.h"

namespace vt::test {

inline constexpr std::int32_t kJournalPaperWidth = 160;
inline constexpr std::int32_t kJournalPaperHeight = 120;

// Performs event i of the drawing of `seed` on the document, recording it in slot 0.
inline void JournalWorkloadEvent(TDrawDocument& doc, std::uint32_t seed, std::int32_t i) {
  TPaper& paper = doc.Paper;
  TEventPacket& rec = doc.StrokeStreams[0];
  TStroke& brush = doc.StrokeEngines[0];
  TEventArgs a;
  if (i == 0) {
    a.w = kJournalPaperWidth;
    a.h = kJournalPaperHeight;
    paper.Command(rec, brush, TEventKind::PaperNew, a);
    return;
  }
  std::mt19937 rng(seed * 7919u + static_cast<std::uint32_t>(i));
  const std::int32_t layers = paper.LayerManager ? paper.LayerManager->TopIndex + 1 : 1;
  switch (rng() % 10) {
    case 0:
      if (layers < 6) {
        a.layer = static_cast<std::int32_t>(rng() % 3);
        paper.Command(rec, brush, TEventKind::LayerNew, a);
        return;
      }
      [[fallthrough]];
    case 1:
      a.layer = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(layers));
      a.x = static_cast<std::int32_t>(rng() % 120);
      a.y = static_cast<std::int32_t>(rng() % 90);
      a.w = 10 + static_cast<std::int32_t>(rng() % 50);
      a.h = 10 + static_cast<std::int32_t>(rng() % 40);
      a.colour = rng() & 0xFFFFFF;
      paper.Command(rec, brush, TEventKind::RectFill, a);
      return;
    case 2:
      a.layer = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(layers));
      a.value = static_cast<std::int32_t>(64 + rng() % 192);
      paper.Command(rec, brush, TEventKind::LayerOpacity, a);
      return;
    case 3:
      paper.UndoCommand(rec, brush, static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(layers)));
      return;
    default: {
      const TBrushKind kinds[] = {TBrushKind::Pen, TBrushKind::Watercolor, TBrushKind::Blur, TBrushKind::Eraser,
                                  TBrushKind::NewBlur};
      TStroke b;
      SetSampleBrush(b, kinds[rng() % 5], rng() & 0xFFFFFF, 2.0f + static_cast<float>(rng() % 12),
                     static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(layers)));
      DrawRecordedStroke(paper, rec, b,
                         Wave(static_cast<std::int32_t>(rng() % 100), 10 + static_cast<std::int32_t>(rng() % 100),
                              8 + static_cast<std::int32_t>(rng() % 30), 2));
      return;
    }
  }
}

}  // namespace vt::test
