// qtr synth: makes a recording to order. The 92-byte header (title, signature and three text
// fields), big-endian sample words of a chosen signal at 88,200 bytes per second, and the
// 32-byte tail. --bytes sets the exact file size (the header and tail are cut short when it is
// smaller than them, and it may be one byte over the largest file the viewers open); --sparse
// leaves the sample data as a hole of zeros, so that very large files cost no disk.
//
// The file is written as every file of the project is (recording::WriteFileSafely): an existing
// OUT is replaced only by the complete new recording, and a failure or a kill leaves the old
// file or nothing.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "recording/RecordingFormat.h"
#include "recording/SafeWrite.h"
#include "tools/qtr/Commands.h"
#include "tools/qtr/Input.h"

namespace qtr {
namespace {

using recording::WriteAll;

using recording::BytesPerSecond;
using recording::HeaderSize;
using recording::MaxFileSize;
using recording::TailSize;

constexpr double WordsPerSecond = BytesPerSecond / 2.0;
constexpr double DefaultSeconds = 30.0;
constexpr double HighestFrequency = WordsPerSecond / 2;  // 22,050 Hz
// The sample data goes to the file in pieces of this size: few system calls, little memory.
constexpr std::size_t WriteBlock = std::size_t{1} << 20;

enum class Kind { Sine, Sweep, Noise, Square, Ramp, Silence, Mix };

struct KindName {
  const char* Name;
  Kind Value;
};
constexpr KindName Kinds[] = {{"sine", Kind::Sine},     {"sweep", Kind::Sweep},     {"noise", Kind::Noise},
                              {"square", Kind::Square}, {"ramp", Kind::Ramp},       {"silence", Kind::Silence},
                              {"mix", Kind::Mix}};

Kind KindOf(const std::string& name) {
  for (const KindName& k : Kinds)
    if (name == k.Name) return k.Value;
  return Kind::Sine;  // not reached: the command line admits only the names above
}

struct Options {
  double Seconds = DefaultSeconds;
  int64_t Bytes = -1;  // -1: the size follows from Seconds
  std::string Title = "Synthetic recording";
  std::string Signature = recording::SignatureText;
  std::string Signal = "sine";
  double Frequency = 50.0;
  uint64_t Seed = 1;
  bool Sparse = false;
  std::string Out;
};

// The sample level (0..8191) of word n: centred on level 2000, the border's mid-height.
class Signal {
 public:
  Signal(const Options& o, int64_t words)
      : kind_(KindOf(o.Signal)), frequency_(o.Frequency), words_(words > 0 ? words : 1), state_(o.Seed != 0 ? o.Seed : 1) {}

  int Level(int64_t n) {
    const double t = static_cast<double>(n) / WordsPerSecond;
    double v = 0.0;  // -1..1
    switch (kind_ == Kind::Mix ? MixKind(t) : kind_) {
      case Kind::Sine: v = std::sin(2 * std::numbers::pi * frequency_ * t); break;
      case Kind::Sweep: {
        // Exponential sweep from 1 Hz to 2 kHz over the whole recording.
        const double total = static_cast<double>(words_) / WordsPerSecond;
        const double f0 = 1.0, f1 = 2000.0, k = std::log(f1 / f0) / total;
        v = std::sin(2 * std::numbers::pi * f0 * std::expm1(k * t) / k);
        break;
      }
      case Kind::Noise:
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        v = static_cast<double>(state_ % 20001) / 10000.0 - 1.0;
        break;
      case Kind::Square: v = std::sin(2 * std::numbers::pi * frequency_ * t) >= 0 ? 0.8 : -0.8; break;
      case Kind::Ramp: v = 2.0 * (frequency_ * t - std::floor(frequency_ * t)) - 1.0; break;
      case Kind::Silence:
      case Kind::Mix: break;
    }
    return static_cast<int>(std::lround(2000.0 + 1800.0 * v));
  }

 private:
  // mix: the kinds in turn, ten seconds each.
  static Kind MixKind(double t) {
    static constexpr Kind Turns[] = {Kind::Sine, Kind::Square, Kind::Noise, Kind::Ramp, Kind::Sweep, Kind::Silence};
    return Turns[static_cast<std::size_t>(t / 10.0) % std::size(Turns)];
  }

  Kind kind_;
  double frequency_;
  int64_t words_;
  uint64_t state_;
};

// How a file of `size` bytes is filled: the header (cut short below 92 bytes), the sample data,
// and the tail's last bytes (all 32 from 124 bytes on).
struct Layout {
  int64_t HeaderBytes = 0, DataBytes = 0, TailBytes = 0;
};

Layout LayoutOf(int64_t size) {
  Layout layout;
  const int64_t dataEnd = std::max<int64_t>(size - TailSize, 0);
  layout.HeaderBytes = std::min<int64_t>(HeaderSize, size);
  layout.DataBytes = std::max<int64_t>(dataEnd - HeaderSize, 0);
  layout.TailBytes = size - std::max(dataEnd, layout.HeaderBytes);
  return layout;
}

int64_t FileSizeOf(const Options& o) {
  if (o.Bytes >= 0) return o.Bytes;
  int64_t data = std::llround(o.Seconds * BytesPerSecond);
  data -= data % 2;
  return std::min<int64_t>(HeaderSize + data + TailSize, MaxFileSize);
}

// A text field is NUL-padded; a text that fills it has no terminating NUL, as the format allows.
template <std::size_t N>
void SetText(std::array<unsigned char, N>& field, const std::string& text) {
  field.fill(0);
  std::copy_n(text.begin(), std::min(N, text.size()), field.begin());
}

std::array<unsigned char, HeaderSize> HeaderBytes(const Options& o) {
  recording::FileHeader header;
  SetText(header.TitleText, o.Title);
  SetText(header.InfoText1, "qtr synth");
  SetText(header.InfoText2, "v1");
  SetText(header.Signature, o.Signature);
  SetText(header.InfoText3, "signal " + o.Signal);
  std::array<unsigned char, HeaderSize> bytes{};
  std::memcpy(bytes.data(), &header, bytes.size());
  return bytes;
}

bool WriteRecording(int descriptor, const Options& o, int64_t size) {
  const Layout layout = LayoutOf(size);
  const auto header = HeaderBytes(o);
  if (!WriteAll(descriptor, header.data(), static_cast<std::size_t>(layout.HeaderBytes))) return false;

  if (o.Sparse) {
    const auto end = static_cast<off_t>(layout.HeaderBytes + layout.DataBytes);
    if (::ftruncate(descriptor, end) != 0 || ::lseek(descriptor, end, SEEK_SET) != end) return false;
  } else {
    Signal signal(o, layout.DataBytes / 2);
    std::vector<unsigned char> block(WriteBlock);
    int64_t word = 0;
    for (int64_t written = 0; written < layout.DataBytes;) {
      const auto count = static_cast<std::size_t>(std::min<int64_t>(WriteBlock, layout.DataBytes - written));
      for (std::size_t k = 0; k + 1 < count; k += 2) {
        const int value = signal.Level(word++) * 8;
        block[k] = static_cast<unsigned char>((value >> 8) & 0xFF);
        block[k + 1] = static_cast<unsigned char>(value & 0xFF);
      }
      if (count % 2 != 0) block[count - 1] = 0;  // an odd last byte of the data
      if (!WriteAll(descriptor, block.data(), count)) return false;
      written += static_cast<int64_t>(count);
    }
  }

  std::array<unsigned char, TailSize> tail{};
  const char TailText[] = "qtr synth tail";
  std::copy_n(TailText, sizeof TailText - 1, tail.begin());
  const auto tailBytes = static_cast<std::size_t>(layout.TailBytes);
  return WriteAll(descriptor, tail.data() + (tail.size() - tailBytes), tailBytes);
}

int Synth(const Options& o) {
  const int64_t size = FileSizeOf(o);
  const recording::WriteOutcome outcome = recording::WriteFileSafely(
      o.Out, recording::WriteOptions{}, [&](const recording::NewFile& file) { return WriteRecording(file.Descriptor(), o, size); });
  if (!outcome) {
    Report(o.Out, outcome.Reason());
    return ExitFileProblem;
  }
  return ExitOk;
}

// The numbers of the command line are checked here, before CLI11 converts them: only what
// converts exactly and lies in range passes.

// A number written in decimal, finite, from `low` to `high` (above `low` when `low` is excluded);
// `range` says which in words.
CLI::Validator NumberIn(double low, double high, bool lowExcluded, const std::string& range) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        const bool inRange = lowExcluded ? value > low : value >= low;
        if (error == std::errc() && stop == end && std::isfinite(value) && inRange && value <= high) return {};
        return "'" + text + "' is not a number " + range;
      },
      range);
}

// A whole number in decimal digits from 0 to `high`; handed on without leading zeros, so that the
// conversion cannot read it as octal (a transform: a check would not hand the change on).
CLI::Validator WholeNumberUpTo(uint64_t high) {
  const std::string range = "from 0 to " + std::to_string(high);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error == std::errc() && stop == end && value <= high) {
          text = std::to_string(value);
          return {};
        }
        return "'" + text + "' is not a whole number " + range;
      },
      range);
}

}  // namespace

void AddSynthCommand(CLI::App& app, Run& run) {
  auto options = std::make_shared<Options>();
  CLI::App* command = app.add_subcommand("synth", "Make a recording of a chosen signal");
  command->footer(
      "The file is written whole or not at all: an existing OUT is replaced only once the new "
      "recording is complete, and anything but a regular file is refused.");

  const double longest = static_cast<double>(MaxFileSize) / BytesPerSecond;
  CLI::Option* seconds = command->add_option("--seconds", options->Seconds, "Length of the sample data in seconds")
                             ->check(NumberIn(0, longest, false, "from 0 to " + std::to_string(static_cast<int64_t>(longest))))
                             ->capture_default_str();
  command->add_option("--bytes", options->Bytes, "The exact file size; the header and tail are cut short below 124 bytes")
      ->transform(WholeNumberUpTo(static_cast<uint64_t>(MaxFileSize) + 1))
      ->excludes(seconds);
  command->add_option("--title", options->Title, "The title line, up to 24 bytes")->capture_default_str();
  command->add_option("--signature", options->Signature, "The signature, up to 14 bytes; anything else makes a file the viewers reject")
      ->capture_default_str();
  std::vector<std::string> kinds;
  for (const KindName& k : Kinds) kinds.emplace_back(k.Name);
  command->add_option("--signal", options->Signal, "sweep: 1 Hz to 2 kHz over the whole recording; mix: the others in turn, 10 s each")
      ->check(CLI::IsMember(kinds))
      ->capture_default_str();
  command->add_option("--frequency", options->Frequency, "Frequency of sine, square and ramp in Hz")
      ->check(NumberIn(0, HighestFrequency, true, "above 0, up to " + std::to_string(static_cast<int64_t>(HighestFrequency))))
      ->capture_default_str();
  command->add_option("--seed", options->Seed, "Seed of the noise")
      ->transform(WholeNumberUpTo(UINT64_MAX))
      ->capture_default_str();
  command->add_flag("--sparse", options->Sparse, "Leave the sample data as a hole of zeros: a large file costs no disk");
  command->add_option("OUT", options->Out, "The recording to write")->required();

  command->callback([&run, options] { run = [options] { return Synth(*options); }; });
}

}  // namespace qtr
