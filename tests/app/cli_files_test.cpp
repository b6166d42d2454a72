/*
 * Drives the command-line tool's render, convert, info and export-events commands against real
 * files and checks exit codes, output bytes and message shape. Cli runs RunCli with in-memory
 * streams, so each call yields the exit code and the full stdout and stderr text. The CliFiles
 * fixture gives each test a fresh temporary directory that holds a copy of the golden drawing as
 * in.wpe, and P builds paths inside it. Files written by one command are read back by the next, so
 * the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/cli_progress.h"
#include "document/draw_document.h"
#include "document/native_file.h"
#include "document/replay_driver.h"
#include "raster/bmp_codec.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

// Takes the arguments by value and passes them unchanged; stdout and stderr are captured whole, so
// tests can count lines or search the text.
CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

// Reads the whole file as raw bytes; a missing file gives an empty vector rather than an error.
Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class CliFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own directory, named from the run's random seed and the test's name, and
    // TearDown removes it with everything written there.
    dir_ = fs::temp_directory_path() /
           ("vt_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Every CliFiles test starts from this copy, so tests may overwrite or derive files freely.
    fs::copy_file(fs::path(VT_TEST_DATA_DIR) / "golden_drawing.wpe", P("in.wpe"));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Two renders of the same input must match byte for byte, and must equal a headless replay of the
// file encoded as BMP at scale 1.
TEST_F(CliFiles, RenderIsDeterministicAndShowsTheReplayedPicture) {
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("a.bmp")}).code, kExitOk);
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("b.bmp")}).code, kExitOk);
  const Bytes a = ReadBytes(P("a.bmp"));
  EXPECT_EQ(a, ReadBytes(P("b.bmp")));

  const Bytes file = ReadBytes(P("in.wpe"));
  TDrawDocument doc;
  ASSERT_TRUE(ReplayHeadless(doc, file.data(), file.size(), 1.0f));
  EXPECT_EQ(a, EncodeBMP(doc.Paper.Composite));

  // Each format is rendered twice with the options placed after and before the paths; the bytes
  // must match, and an upper-case extension must also be accepted.
  for (const char* name : {"c.png", "d.jpg", "e.JPEG"}) {
    ASSERT_EQ(Cli({"render", P("in.wpe"), P(name), "--quality", "60"}).code, kExitOk) << name;
    const Bytes once = ReadBytes(P(name));
    ASSERT_EQ(Cli({"render", "--quality", "60", P("in.wpe"), P(name)}).code, kExitOk);
    EXPECT_EQ(once, ReadBytes(P(name))) << name;
  }
  // The second byte of a PNG signature is 'P', so the .png name really produced a PNG.
  EXPECT_EQ(ReadBytes(P("c.png"))[1], 'P');

  // Scale 2.0 must double the width of the replayed paper.
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("big.bmp"), "--scale", "2.0"}).code, kExitOk);
  TPX big;
  ASSERT_TRUE(LoadBMP(big, P("big.bmp")));
  EXPECT_EQ(big.Width, 2 * doc.Paper.Width());
}

TEST_F(CliFiles, ConvertInfoAndExportEventsRoundTrip) {
  // Native-to-events export must give back the original events file byte for byte.
  ASSERT_EQ(Cli({"convert", P("in.wpe"), P("pic.wpb")}).code, kExitOk);
  ASSERT_EQ(Cli({"export-events", P("pic.wpb"), P("back.wpe")}).code, kExitOk);
  EXPECT_EQ(ReadBytes(P("back.wpe")), ReadBytes(P("in.wpe")));

  ASSERT_EQ(Cli({"render", P("in.wpe"), P("from_events.bmp")}).code, kExitOk);
  ASSERT_EQ(Cli({"render", P("pic.wpb"), P("from_native.bmp")}).code, kExitOk);
  EXPECT_EQ(ReadBytes(P("from_events.bmp")), ReadBytes(P("from_native.bmp")));

  const CliRun events = Cli({"info", P("in.wpe")});
  const CliRun native = Cli({"info", P("pic.wpb")});
  ASSERT_EQ(events.code, kExitOk);
  ASSERT_EQ(native.code, kExitOk);
  // The golden drawing's known contents; the text after "paper:" must then match between the
  // events file and the stored native file.
  EXPECT_NE(events.out.find("paper: 128 x 96\n"), std::string::npos) << events.out;
  EXPECT_NE(events.out.find("layers: 5 (current 1)\n"), std::string::npos);
  EXPECT_NE(events.out.find("  2: mode 2 (subtract), opacity 128, hidden\n"), std::string::npos);
  EXPECT_NE(events.out.find("  PaperNew: 1\n"), std::string::npos);
  EXPECT_NE(events.out.find("  LayerNew: 4\n"), std::string::npos);
  EXPECT_NE(native.out.find("format: native file\n"), std::string::npos);
  // The same layers and events, whether replayed or stored.
  EXPECT_EQ(events.out.substr(events.out.find("paper:")), native.out.substr(native.out.find("paper:")));

  const CliRun json = Cli({"info", "--json", P("pic.wpb")});
  ASSERT_EQ(json.code, kExitOk);
  // rfind with position 0 only matches at the start, so this checks that the JSON opens with these
  // exact fields.
  EXPECT_EQ(json.out.rfind("{\"format\":\"wpb\",\"width\":128,\"height\":96,", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("{\"index\":2,\"mode\":2,\"opacity\":128,\"visible\":false}"), std::string::npos);
}

// Every input in the loop, whether layered or flat, must render to exactly the bytes of the render
// made straight from the events.
TEST_F(CliFiles, OpenRasterAndPngConvertAndRenderToTheSamePicture) {
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("events.bmp")}).code, kExitOk);
  const CliRun toOra = Cli({"convert", P("in.wpe"), P("pic.ora")});
  ASSERT_EQ(toOra.code, kExitOk) << toOra.err;
  EXPECT_TRUE(toOra.err.empty());  // no progress line off a terminal
  ASSERT_EQ(Cli({"convert", P("pic.ora"), P("back.wpb")}).code, kExitOk);
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("layers.ora")}).code, kExitOk);
  ASSERT_EQ(Cli({"render", P("in.wpe"), P("flat.png")}).code, kExitOk);
  for (const char* input : {"pic.ora", "back.wpb", "layers.ora", "flat.png"}) {
    const CliRun r = Cli({"render", P(input), P("again.bmp")});
    ASSERT_EQ(r.code, kExitOk) << input << ": " << r.err;
    EXPECT_EQ(ReadBytes(P("again.bmp")), ReadBytes(P("events.bmp"))) << input;
  }
  // The layers survive the trip through OpenRaster (the top one becomes current, and a
  // picture without its history cannot export one).
  const CliRun events = Cli({"info", P("in.wpe")});
  const CliRun native = Cli({"info", P("back.wpb")});
  // Keeps the text from the line after "layers:" up to "export blocked", so only the layer lines
  // are compared.
  const auto layers = [](std::string s) {
    s = s.substr(s.find("\n", s.find("layers:")));
    return s.substr(0, s.find("export blocked"));
  };
  EXPECT_EQ(layers(native.out), layers(events.out));
  // A picture that came through OpenRaster has no history, so its info must report that export is
  // blocked.
  EXPECT_NE(native.out.find("export blocked: yes"), std::string::npos);

  // Truncated files with plausible starts must fail on conversion, like a missing file does.
  WriteBytes(P("junk.ora"), {'P', 'K', 3, 4, 0});
  WriteBytes(P("junk.png"), {0x89, 'P', 'N', 'G'});
  for (const char* bad : {"junk.ora", "junk.png", "missing.ora"}) {
    const CliRun r = Cli({"convert", P(bad), P("o.wpb")});
    EXPECT_EQ(r.code, kExitFailed) << bad;
    // A failure prints exactly one line of error and leaves no output file behind.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(P("o.wpb")));
  }
  // PNG is accepted only as a render target, so converting to it is a usage error, while info on
  // an OpenRaster file fails.
  EXPECT_EQ(Cli({"convert", P("in.wpe"), P("o.png")}).code, kExitUsage);
  EXPECT_EQ(Cli({"info", P("pic.ora")}).code, kExitFailed);
}

// Identical repeated updates are not written again; a shorter line is padded with spaces over the
// longer one, e.g. "render: writing 0%" (18 characters) gets two spaces to cover "render: reading
// 100%" (20), and the line ends with a newline when it goes out of scope.
TEST(CliProgress, OneLineRewrittenOnlyWhenEnabled) {
  std::ostringstream on, off;
  {
    TProgressLine line(on, "render", true);
    line.Show("reading", 5);
    line.Show("reading", 5);
    line.Show("reading", 100);
    line.Show("writing", 0);
    TProgressLine quiet(off, "render", false);
    quiet.Show("reading", 50);
  }
  EXPECT_EQ(on.str(), "\rrender: reading 5%\rrender: reading 100%\rrender: writing 0%  \n");
  EXPECT_TRUE(off.str().empty());
  // Under the test runner the output is not a terminal, which is why the CLI tests above see no
  // progress text.
  EXPECT_FALSE(ProgressOnTerminal());
}

TEST_F(CliFiles, InfoNamesTheSelectionMaskKinds) {
  // A corpus file holding selection-mask events; info must name each kind with its count, never
  // "Unknown", and a fractional scale render must still succeed.
  fs::copy_file(fs::path(VT_FUZZ_CORPUS_DIR) / "replay" / "valid_selection_masks.wpe", P("sel.wpe"));
  const CliRun text = Cli({"info", P("sel.wpe")});
  ASSERT_EQ(text.code, kExitOk) << text.err;
  EXPECT_NE(text.out.find("  SelectionFillMask: 4\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  SelectionClearMask: 1\n"), std::string::npos);
  EXPECT_NE(text.out.find("  SelectionFill: 1\n"), std::string::npos);
  EXPECT_EQ(text.out.find("Unknown"), std::string::npos);
  const CliRun json = Cli({"info", "--json", P("sel.wpe")});
  EXPECT_NE(json.out.find("\"SelectionFillMask\":4"), std::string::npos) << json.out;
  EXPECT_EQ(Cli({"render", P("sel.wpe"), P("sel.bmp"), "--scale", "1.5"}).code, kExitOk);
}

// Changing one byte of a valid native file gives a file whose history export is refused: failure
// code, one error line, no output file.
TEST_F(CliFiles, ExportOfABlockedHistoryIsRefused) {
  ASSERT_EQ(Cli({"convert", P("in.wpe"), P("pic.wpb")}).code, kExitOk);
  Bytes b = ReadBytes(P("pic.wpb"));
  b[22] = 1;
  WriteBytes(P("blocked.wpb"), b);
  const CliRun r = Cli({"export-events", P("blocked.wpb"), P("out.wpe")});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_FALSE(fs::exists(P("out.wpe")));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(CliFiles, BadInputFailsAndWrongUsageIsAUsageError) {
  // Short byte strings that cannot be valid inputs of either format.
  WriteBytes(P("junk.wpe"), {0x00, 0x02, 0x10, 0x00, 0x10});
  WriteBytes(P("junk.wpb"), {'W', 'P', 'B', '2', 0, 0});
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"render", P("missing.wpe"), P("o.bmp")}, kExitFailed},
      {{"render", P("junk.wpe"), P("o.bmp")}, kExitFailed},
      {{"render", P("junk.wpb"), P("o.bmp")}, kExitFailed},
      {{"info", P("junk.wpe")}, kExitFailed},
      {{"render", P("in.wpe"), P("no/such/dir/o.bmp")}, kExitFailed},
      {{"render", P("in.wpe")}, kExitUsage},
      {{"render", P("in.wpe"), P("o.gif")}, kExitUsage},
      {{"render", P("in.txt"), P("o.bmp")}, kExitFailed},
      {{"render", P("in.wpe"), P("o.bmp"), "--scale", "0"}, kExitUsage},
      {{"render", P("in.wpe"), P("o.bmp"), "--scale", "1e9"}, kExitUsage},
      {{"render", P("in.wpe"), P("o.bmp"), "--scale", "nan"}, kExitUsage},
      {{"render", P("in.wpe"), P("o.jpg"), "--quality", "101"}, kExitUsage},
      {{"render", P("in.wpe"), P("o.jpg"), "--quality"}, kExitUsage},
      {{"render", P("in.wpe"), P("o.jpg"), "--fast"}, kExitUsage},
      {{"info"}, kExitUsage},
      {{"convert", P("in.wpe"), P("o.bmp")}, kExitUsage},
      {{"export-events", P("in.wpe"), P("o.wpe")}, kExitUsage},
  };
  // Every case must leave stdout empty; only kExitFailed cases are held to exactly one error line,
  // while usage errors may print more.
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << (c.args.size() > 2 ? c.args[2] : "") << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
    if (c.code == kExitFailed) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

}  // namespace
}  // namespace vt
