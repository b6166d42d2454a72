/*
 * Replays an imported event stream held in the document's slot-0 packet. Import loads the stream
 * and applies the first step; Step then applies one more step on each update pass, honouring a
 * pending stop only between strokes. Apply keeps the timing and ends the replay when the stream
 * ends. CutAfterReplay and Stop trim the stream to what was replayed, so recording continues from
 * there. ReplayHeadless runs the same loop without pausing, with display deferred, and
 * recomposites once at the end.
 */
#include "document/replay_driver.h"

namespace vt {

namespace {

// Both tables are built once from the txt constants' ja and en members, and ReplayTexts returns a
// reference to one of them, valid for the whole run.
const TReplayTexts kJapanese{txt::ReplayRunning.ja, txt::ReplayFinished.ja, txt::ReplayStopped.ja};
const TReplayTexts kEnglish{txt::ReplayRunning.en, txt::ReplayFinished.en, txt::ReplayStopped.en};

}  // namespace

const TReplayTexts& ReplayTexts(TLanguage language) {
  return language == TLanguage::Japanese ? kJapanese : kEnglish;
}

void CutAfterReplay(TEventPacket& stream, const TApplyResult& result) {
  TMyMemory& m = stream.Stream();
  if (!result.kindRead) return;
  // Steps back over the two-byte kind word just read, so the cut starts at that word. With no kind
  // read, the stream keeps its size.
  m.SkipRead(-2);
  m.SetSize(m.ReadPosition());
}

TReplayDriver::TReplayDriver(TDrawDocument& document, TMsClock& clock, TLanguage language)
    : document_(document), clock_(clock), language_(language) {}

bool TReplayDriver::Import(const std::uint8_t* data, std::size_t size, float scale) {
  if (!Stream().LoadEventBytes(data, size)) return false;
  Stream().SetScale(scale);
  document_.Playing = true;
  document_.StopRequested = false;
  state_ = TState::Playing;
  const std::uint32_t now = clock_.NowMs();
  document_.LastReplayStep = now;
  Apply(now);
  // Taken after the first step, so the elapsed time shown leaves out loading and the new-paper
  // event.
  startMs_ = lastCaptionMs_ = clock_.NowMs();
  return true;
}

TReplayStep TReplayDriver::Step(bool eventWait) {
  if (!document_.Playing) return {};
  // A stop waits while a stroke is half replayed, so Stop never trims the stream inside a stroke.
  if (document_.StopRequested && !Stream().InStroke()) return Stop();
  const std::uint32_t now = clock_.NowMs();
  // Unsigned subtraction keeps the wait right across a clock wrap: a last step at 4294967290 and
  // now at 2 give 8, so the step runs.
  if (eventWait && now - document_.LastReplayStep < EventWaitMs) return {};
  return Apply(now);
}

TReplayStep TReplayDriver::Apply(std::uint32_t now) {
  TReplayStep step;
  document_.LastReplayStep = now;
  step.applied = true;
  step.result = document_.Paper.ApplyEvent(Stream(), document_.StrokeEngines[0]);
  document_.Playing = step.result.continues;
  if (!step.result.continues) {
    CutAfterReplay(Stream(), step.result);
    state_ = TState::Ended;
    endMs_ = now;
    step.finished = step.captionChanged = true;
  } else if (now - lastCaptionMs_ >= CaptionIntervalMs) {
    lastCaptionMs_ = now;
    step.captionChanged = true;
  }
  return step;
}

TReplayStep TReplayDriver::Stop() {
  // The unplayed rest is dropped: the history ends with the last replayed event.
  TMyMemory& m = Stream().Stream();
  m.SetSize(m.ReadPosition());
  document_.Playing = false;
  document_.StopRequested = false;
  state_ = TState::Stopped;
  endMs_ = clock_.NowMs();
  TReplayStep step;
  step.finished = step.captionChanged = true;
  return step;
}

void TReplayDriver::RequestStop() {
  if (document_.Playing) document_.StopRequested = true;
}

std::int32_t TReplayDriver::ProgressPercent() const {
  // ReadProgress is truncated toward zero, so 99.9 shows as 99.
  return static_cast<std::int32_t>(Stream().ReadProgress());
}

std::uint32_t TReplayDriver::ElapsedMs() const {
  // While playing, the time runs up to now; after an end or a stop it stays fixed at endMs_.
  return (state_ == TState::Playing ? clock_.NowMs() : endMs_) - startMs_;
}

std::string TReplayDriver::Caption() const {
  const TReplayTexts& t = ReplayTexts(language_);
  const std::string base = document_.Paper.CaptionText();
  switch (state_) {
    case TState::Playing:
      // In English this gives, for example, the paper caption followed by " : <Playing imported
      // file : 42[%] : 1500[ms]>".
      return base + " : <" + t.playing + " : " + std::to_string(ProgressPercent()) +
             "[%] : " + std::to_string(ElapsedMs()) + "[ms]>";
    case TState::Ended:
      return base + " : <" + t.imported + " : " + std::to_string(ElapsedMs()) + "[ms]>";
    case TState::Stopped:
      return base + " <" + t.stopped + ">";
    case TState::Idle:
      break;
  }
  return base;
}

bool ReplayHeadless(TDrawDocument& document, const std::uint8_t* data, std::size_t size, float scale,
                    const std::function<void(std::int32_t percent)>& progress) {
  TEventPacket& stream = document.StrokeStreams[0];
  if (!stream.LoadEventBytes(data, size)) return false;
  stream.SetScale(scale);
  TPaper& paper = document.Paper;
  paper.SetDeferDisplay(true);
  document.Playing = true;
  // Starts at -1 so that the first percentage, even 0, is reported.
  std::int32_t shown = -1;
  while (true) {
    if (progress) {
      const auto percent = static_cast<std::int32_t>(stream.ReadProgress());
      if (percent != shown) progress(shown = percent);
    }
    const TApplyResult r = paper.ApplyEvent(stream, document.StrokeEngines[0]);
    if (!r.continues) {
      CutAfterReplay(stream, r);
      break;
    }
    // A validated file always reaches its end marker; a step that read nothing and found
    // no whole record would otherwise repeat forever.
    if (!r.kindRead && !stream.InStroke() && !stream.RecordComplete()) break;
  }
  document.Playing = false;
  paper.SetDeferDisplay(false);
  // Display was deferred the whole time, so one full recomposite brings the composite in line with
  // the layers.
  paper.RecompositeAll();
  return true;
}

}  // namespace vt
