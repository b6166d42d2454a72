#pragma once

// A generated stroke as the replay benchmarks record it: a gentle curve of `points`
// points from a random place on a square paper of `side`, pressure rising in steps and
// lifted at the end, the brush values a painter's pen preset has.
#include <cmath>
#include <cstdint>
#include <random>

#include "brush/event_packet.h"

namespace vt::bench {

inline void RecordGeneratedStroke(TEventPacket& p, std::mt19937& rng, std::uint16_t kind, float width,
                                  std::uint8_t layer, int side, int points) {
  TStrokeParams params;
  params.layer = layer;
  params.colour = rng() & 0xFFFFFF;
  params.ifSIZE = params.ifTRANSPARENCY = true;
  params.MIN = 40;
  params.WIDTH = width;
  params.GAMMA = 1;
  params.EFFECT = 60;
  params.ENV = 40;
  params.SPEED = 30;
  const auto s = static_cast<std::uint32_t>(side);
  float x = static_cast<float>(rng() % s), y = static_cast<float>(rng() % s);
  const float angle = static_cast<float>(rng() % 628) / 100.0f;
  p.RecordStrokeBegin(kind, params, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0.5f);
  for (int i = 1; i < points; ++i) {
    x += 4.0f * std::cos(angle + 0.05f * static_cast<float>(i));
    y += 4.0f * std::sin(angle + 0.05f * static_cast<float>(i));
    p.RecordStrokePoint(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                        i + 1 == points ? 0.0f : 0.3f + 0.7f * static_cast<float>(i % 10) / 10.0f);
  }
  p.RecordStrokeEnd();
}

}  // namespace vt::bench
