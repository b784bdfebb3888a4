// qtr export: each format read back by a reader we did not write (Python's wave and csv modules,
// EDFlib's own reader and the EDF header as bytes), every level 0..8191 surviving each format,
// --from/--to, the refusals (nothing written, the input never changed) and a write failure under
// the file-size limit that leaves no partial file.
#include <edflib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestRecordings.h"
#include "tools/qtr/Commands.h"

using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadAll;
using testing_support::NamesIn;

constexpr int Levels = 8192;
// Latin-1: shown as UTF-8 in WAV's title, as plain ASCII in the EDF header.
const std::string Title = "\xC9t\xE9 levels";

// Word i (0..8191) has level i, and its three bits below the level set to i % 8, which every
// format must drop. An odd byte after the last word is no sample.
std::string EveryLevelRecording(const std::string& path) {
  return testing_support::WriteRecording(path, {.FileSize = 92 + 2 * Levels + 1 + 32, .Title = Title, .Byte = [](int64_t offset) {
                                                  const int64_t i = (offset - 92) / 2;
                                                  if (i >= Levels) return static_cast<unsigned char>(0xA5);
                                                  const int64_t word = i * 8 + i % 8;
                                                  return static_cast<unsigned char>((offset - 92) % 2 == 0 ? word >> 8 : word & 0xFF);
                                                }});
}

int Export(const std::vector<std::string>& args) {
  std::vector<std::string> line{"qtr", "export"};
  line.insert(line.end(), args.begin(), args.end());
  return qtr::RunQtr(line);
}

// Runs a Python script with `arg`; its standard output and error, and "exit N" when it fails.
std::string Python(const TempFolder& dir, const std::string& script, const std::string& arg) {
  const std::string file = dir.File("check.py");
  std::ofstream(file) << script;
  std::FILE* pipe = ::popen(("python3 " + file + " " + arg + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot start python3";
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) out += "exit " + std::to_string(status);
  return out;
}

// The levels a format holds, read back by a reader we did not write, as text: "first count
// levels..." so that a failure shows where; and the title where the format has one.
constexpr char WavReader[] = R"(
import sys, wave, struct, warnings
with wave.open(sys.argv[1]) as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype()) == (1, 2, 44100, 'NONE'), w.getparams()
    n = w.getnframes()
    pcm = struct.unpack('<%dh' % n, w.readframes(n))
bad = [s for s in pcm if (s + 32768) % 8 != 0]
assert not bad, 'not level x 8 - 32768: %r' % bad[:5]
print(' '.join(str((s + 32768) // 8) for s in pcm))
warnings.simplefilter('ignore', DeprecationWarning)
import chunk  # the standard library's RIFF chunk reader (until Python 3.12)
with open(sys.argv[1], 'rb') as f:
    f.read(12)
    while True:
        try:
            c = chunk.Chunk(f, bigendian=False)
        except EOFError:
            break
        if c.getname() == b'LIST':
            body = c.read()
            at = body.find(b'INAM')
            size = struct.unpack('<I', body[at + 4:at + 8])[0]
            print('title', body[at + 8:at + 8 + size].rstrip(b'\0').decode('utf-8'))
        c.skip()
)";

constexpr char CsvReader[] = R"(
import sys, csv
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
assert rows[0] == ['seconds', 'level'], rows[0]
levels, indices = [], []
for seconds, level in rows[1:]:
    assert len(seconds.split('.')[1]) == 6, seconds
    levels.append(int(level))
    indices.append(round(float(seconds) * 44100))
    assert abs(float(seconds) - indices[-1] / 44100) <= 0.5e-6, seconds
print(' '.join(map(str, indices)))
print(' '.join(map(str, levels)))
)";

// "i i+1 ... " for the indices and levels [first, end).
std::string Numbers(int first, int end) {
  std::string text;
  for (int i = first; i < end; ++i) text += std::to_string(i) + (i + 1 < end ? " " : "");
  return text;
}

// --- every level through each format ---

TEST(ExportFormats, WavHoldsEveryLevelAndTheTitle) {
  TempFolder dir;
  const std::string in = EveryLevelRecording(dir.File("levels.qtr"));
  const std::string out = dir.File("levels.wav");
  ASSERT_EQ(Export({in, "-o", out}), 0);
  EXPECT_EQ(Python(dir, WavReader, out), Numbers(0, Levels) + "\ntitle \xC3\x89t\xC3\xA9 levels\n");
}

TEST(ExportFormats, CsvHoldsEveryLevelAndItsTime) {
  TempFolder dir;
  const std::string in = EveryLevelRecording(dir.File("levels.qtr"));
  const std::string out = dir.File("levels.csv");
  ASSERT_EQ(Export({in, "-o", out}), 0);
  EXPECT_EQ(Python(dir, CsvReader, out), Numbers(0, Levels) + "\n" + Numbers(0, Levels) + "\n");
  const std::string text = ReadAll(out);
  const std::string head = "seconds,level\n0.000000,0\n0.000023,1\n0.000045,2\n0.000068,3\n";
  const std::string tail = "\n0.185714,8190\n0.185737,8191\n";  // 8191 / 44100 = 0.1857369...
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// The EDF+ header field by field as bytes (offsets and widths of the format), then the samples
// and the annotation through EDFlib's reader.
TEST(ExportFormats, EdfHoldsEveryLevelInWholeRecordsAndSaysWhereTheDataEnds) {
  TempFolder dir;
  const std::string in = EveryLevelRecording(dir.File("levels.qtr"));
  const std::string out = dir.File("levels.edf");
  ASSERT_EQ(Export({in, "-o", out}), 0);

  const std::string bytes = ReadAll(out);
  auto field = [&](std::size_t at, std::size_t width) { return bytes.substr(at, width); };
  auto padded = [](std::string text, std::size_t width) { return text.append(width - text.size(), ' '); };
  constexpr std::size_t Records = (Levels + 4409) / 4410;  // 2: the second one partial
  ASSERT_GE(bytes.size(), 768u);
  EXPECT_EQ(field(0, 8), padded("0", 8));
  EXPECT_EQ(field(88, 80), padded("Startdate 01-JAN-1985 X X X Ete levels", 80));
  EXPECT_EQ(field(168, 16), "01.01.8500.00.00");
  EXPECT_EQ(field(184, 8), padded("768", 8));  // a header of three 256-byte parts: file, signal, annotations
  EXPECT_EQ(field(192, 44), padded("EDF+C", 44));
  EXPECT_EQ(field(236, 8), padded(std::to_string(Records), 8));
  EXPECT_EQ(field(244, 8), padded("0.1", 8));
  EXPECT_EQ(field(252, 4), padded("2", 4));
  EXPECT_EQ(field(256, 32), padded("Signal", 16) + padded("EDF Annotations", 16));
  // The signal fields, each for both signals (the samples, then the annotations) one after the other.
  EXPECT_EQ(field(288, 80), padded("Quentral recording", 80));  // transducer
  EXPECT_EQ(field(448, 8), padded("level", 8));                 // physical dimension
  EXPECT_EQ(field(464, 8), padded("0", 8));                     // physical minimum
  EXPECT_EQ(field(480, 8), padded("8191", 8));                  // physical maximum
  EXPECT_EQ(field(496, 8), padded("0", 8));                     // digital minimum
  EXPECT_EQ(field(512, 8), padded("8191", 8));                  // digital maximum
  EXPECT_EQ(field(688, 8), padded("4410", 8));                  // samples per data record

  auto header = std::make_unique<edf_hdr_struct>();
  ASSERT_EQ(edfopen_file_readonly(out.c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS), 0);
  EXPECT_EQ(header->filetype, EDFLIB_FILETYPE_EDFPLUS);
  EXPECT_EQ(header->edfsignals, 1);
  EXPECT_EQ(header->datarecord_duration, EDFLIB_TIME_DIMENSION / 10);
  EXPECT_EQ(header->datarecords_in_file, static_cast<long long>(Records));
  const edf_param_struct& signal = header->signalparam[0];
  EXPECT_EQ(signal.smp_in_datarecord, 4410);
  EXPECT_EQ(signal.dig_min, 0);
  EXPECT_EQ(signal.dig_max, 8191);
  EXPECT_EQ(signal.phys_min, 0.0);
  EXPECT_EQ(signal.phys_max, 8191.0);
  ASSERT_EQ(signal.smp_in_file, static_cast<long long>(Records * 4410));
  std::vector<int> digital(Records * 4410);
  std::vector<double> physical(Records * 4410);
  ASSERT_EQ(edfread_digital_samples(header->handle, 0, static_cast<int>(digital.size()), digital.data()), static_cast<int>(digital.size()));
  edfseek(header->handle, 0, 0, EDFSEEK_SET);
  ASSERT_EQ(edfread_physical_samples(header->handle, 0, static_cast<int>(physical.size()), physical.data()), static_cast<int>(physical.size()));
  for (std::size_t i = 0; i < digital.size(); ++i) {
    const int level = i < Levels ? static_cast<int>(i) : Levels - 1;  // the last record filled up with the last level
    ASSERT_EQ(digital[i], level) << "sample " << i;
    ASSERT_EQ(physical[i], level) << "sample " << i;
  }
  ASSERT_EQ(header->annotations_in_file, 1);
  edf_annotation_struct end{};
  ASSERT_EQ(edf_get_annotation(header->handle, 0, &end), 0);
  EXPECT_STREQ(end.annotation, "End of data: 8192 samples");
  EXPECT_EQ(end.onset, 1857 * 1000LL);  // 8192 / 44100 s = 0.18576 s, to EDFlib's 100 microseconds
  edfclose_file(header->handle);
}

// Line `line` (from 0) of a reader's output.
std::string LineOf(const std::string& text, std::size_t line) {
  std::istringstream in(text);
  std::string found;
  for (std::size_t i = 0; i <= line && std::getline(in, found); ++i) {
  }
  return found;
}

// The first `count` levels of an EDF file, as EDFlib's reader gives them: "l0 l1 ...".
std::string EdfLevels(const std::string& path, std::size_t count) {
  auto header = std::make_unique<edf_hdr_struct>();
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) return "not readable";
  std::vector<int> samples(count);
  const int read = edfread_digital_samples(header->handle, 0, static_cast<int>(count), samples.data());
  edfclose_file(header->handle);
  std::string text;
  for (int i = 0; i < read; ++i) text += (i > 0 ? " " : "") + std::to_string(samples[static_cast<std::size_t>(i)]);
  return text;
}

// A recording of several read blocks (and a last partial one): the blocks follow each other in
// every format without a seam, a lost or repeated word.
TEST(ExportFormats, LongerThanABlockInEveryFormat) {
  TempFolder dir;
  constexpr int64_t Words = 3 * 132'300 + 1234;
  const std::string in = testing_support::WriteRecording(dir.File("long.qtr"), {.FileSize = 92 + 2 * Words + 32, .Byte = [](int64_t offset) {
                                                            const int64_t word = ((offset - 92) / 2 * 7 % Levels) * 8;
                                                            return static_cast<unsigned char>((offset - 92) % 2 == 0 ? word >> 8 : word & 0xFF);
                                                          }});
  std::string expected;
  for (int64_t i = 0; i < Words; ++i) expected += (i > 0 ? " " : "") + std::to_string(i * 7 % Levels);
  for (const char* ext : {".wav", ".csv", ".edf"}) {
    SCOPED_TRACE(ext);
    const std::string out = dir.File(std::string("long") + ext);
    ASSERT_EQ(Export({in, "-o", out}), 0);
    const std::string kind = ext;
    const std::string levels = kind == ".wav"   ? LineOf(Python(dir, WavReader, out), 0)
                               : kind == ".csv" ? LineOf(Python(dir, CsvReader, out), 1)
                                                : EdfLevels(out, static_cast<std::size_t>(Words));
    EXPECT_TRUE(levels == expected) << "the levels differ from word " << std::mismatch(levels.begin(), levels.end(), expected.begin(), expected.end()).first - levels.begin() << " of the text";
  }
}

// --- ranges ---

struct RangeCase {
  const char* Name;
  std::vector<std::string> Args;
  int First;  // the first word exported
  int End;    // the first word left out
};

const RangeCase Ranges[] = {
    {"Whole", {}, 0, Levels},
    {"FromSeconds", {"--from", "0.1"}, 4410, Levels},
    {"ToSeconds", {"--to", "0.1"}, 0, 4410},
    {"ClockTimes", {"--from", "00:00.1", "--to", "0:00:00.150"}, 4410, 6615},
    {"RoundedDown", {"--from", "0.000045", "--to", "0.0001"}, 1, 4},  // 1.98 and 4.41 words
    {"ToPastTheEnd", {"--from", "0.18", "--to", "1:00"}, 7938, Levels},
    {"OneWord", {"--from", "0.185737"}, 8191, Levels},
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.Name; }

class ExportRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ExportRange, ChoosesTheWordsAtThoseTimes) {
  const RangeCase& c = GetParam();
  TempFolder dir;
  const std::string in = EveryLevelRecording(dir.File("levels.qtr"));
  for (const char* ext : {".csv", ".wav"}) {
    const std::string out = dir.File(std::string("range") + ext);
    std::vector<std::string> args{in, "-o", out};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ASSERT_EQ(Export(args), 0) << ext;
    // CSV times count from the start of the recording's data; a WAV file starts at its first sample.
    const std::string levels = Numbers(c.First, c.End);
    EXPECT_EQ(Python(dir, ext == std::string(".csv") ? CsvReader : WavReader, out),
              ext == std::string(".csv") ? levels + "\n" + levels + "\n" : levels + "\ntitle \xC3\x89t\xC3\xA9 levels\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ExportRange, testing::ValuesIn(Ranges),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.Name); });

// --- refusals: nothing written, the input unchanged ---

struct Refusal {
  const char* Name;
  // The arguments, with IN for the input and OUT for the target (out.wav in the folder).
  std::vector<std::string> Args;
  int Status;
  const char* Prepare;  // what is at the target or input beforehand
};

const Refusal Refusals[] = {
    {"NotARecording", {"BAD", "-o", "OUT"}, 1, ""},
    {"InputAsOutput", {"IN", "-o", "IN", "--force", "--format", "wav"}, 1, ""},
    {"InputThroughASymlink", {"IN", "-o", "LINK", "--force"}, 1, "link"},
    {"InputThroughAHardLink", {"IN", "-o", "HARD", "--force"}, 1, "hard"},
    {"ExistingOutput", {"IN", "-o", "OUT"}, 1, "existing"},
    {"FifoOutput", {"IN", "-o", "OUT", "--force"}, 1, "fifo"},
    {"FolderOutput", {"IN", "-o", "OUT", "--force"}, 1, "folder"},
    {"DeviceOutput", {"IN", "-o", "/dev/null", "--force", "--format", "wav"}, 1, ""},
    {"FromPastTheEnd", {"IN", "-o", "OUT", "--from", "1"}, 1, ""},
    {"NoSampleWord", {"EMPTY", "-o", "OUT"}, 1, ""},
    {"MissingInput", {"MISSING", "-o", "OUT"}, 1, ""},
    {"FifoInput", {"FIFOIN", "-o", "OUT"}, 1, "fifo input"},
    {"ToBeforeFrom", {"IN", "-o", "OUT", "--from", "0.1", "--to", "0.05"}, 2, ""},
    {"ToAtFrom", {"IN", "-o", "OUT", "--from", "0.1", "--to", "0:00.1"}, 2, ""},
    {"NotATime", {"IN", "-o", "OUT", "--from", "1:75"}, 2, ""},
    {"NegativeTime", {"IN", "-o", "OUT", "--to", "-1"}, 2, ""},
    {"UnknownExtension", {"IN", "-o", "OUTX"}, 2, ""},
    {"UnknownFormat", {"IN", "-o", "OUT", "--format", "mp3"}, 2, ""},
    {"NoOutput", {"IN"}, 2, ""},
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.Name; }

class ExportRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(ExportRefusal, WritesNothingAndLeavesTheInput) {
  const Refusal& r = GetParam();
  TempFolder dir;
  const std::string in = EveryLevelRecording(dir.File("in.qtr"));
  const std::string bad = testing_support::WriteRecording(dir.File("bad.qtr"), {.FileSize = 20000, .Signature = "Xuentral(tm]"});
  const std::string empty = testing_support::WriteRecording(dir.File("empty.qtr"), {.FileSize = 92 + 1 + 32});
  const std::string out = dir.File("out.wav");
  const std::string prepare = r.Prepare;
  if (prepare == "link") fs::create_symlink(in, dir.File("link.wav"));
  if (prepare == "hard") fs::create_hard_link(in, dir.File("hard.wav"));
  if (prepare == "existing") std::ofstream(out) << "old content";
  if (prepare == "fifo") {
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  }
  if (prepare == "folder") fs::create_directory(out);
  if (prepare == "fifo input") {
    ASSERT_EQ(::mkfifo(dir.File("fifo.qtr").c_str(), 0600), 0);
  }
  const std::set<std::string> before = NamesIn(dir.Path());
  const std::string inBytes = ReadAll(in);

  std::vector<std::string> args;
  for (const std::string& arg : r.Args) {
    if (arg == "IN") args.push_back(in);
    else if (arg == "OUT") args.push_back(out);
    else if (arg == "OUTX") args.push_back(dir.File("out.mp3"));
    else if (arg == "BAD") args.push_back(bad);
    else if (arg == "EMPTY") args.push_back(empty);
    else if (arg == "MISSING") args.push_back(dir.File("missing.qtr"));
    else if (arg == "FIFOIN") args.push_back(dir.File("fifo.qtr"));
    else if (arg == "LINK") args.push_back(dir.File("link.wav"));
    else if (arg == "HARD") args.push_back(dir.File("hard.wav"));
    else args.push_back(arg);
  }
  EXPECT_EQ(Export(args), r.Status);
  EXPECT_EQ(NamesIn(dir.Path()), before);
  EXPECT_EQ(ReadAll(in), inBytes);
  if (prepare == "existing") {
    EXPECT_EQ(ReadAll(out), "old content");
  } else if (prepare == "fifo") {
    EXPECT_TRUE(fs::is_fifo(out));
  } else if (prepare == "folder") {
    EXPECT_TRUE(fs::is_empty(out));
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, ExportRefusal, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.Name); });

// What the refusals above allow with --force: a file whose signature is wrong is exported, and an
// existing OUT replaced; the format comes from the extension in any case, or from --format.
TEST(ExportForce, ExportsAWrongSignatureAndReplacesAnExistingFile) {
  TempFolder dir;
  const std::string bad = EveryLevelRecording(dir.File("in.qtr"));
  std::string bytes = ReadAll(bad);
  bytes[44] = 'X';
  bytes[55] = ']';
  std::ofstream(bad, std::ios::binary) << bytes;
  const std::string out = dir.File("OUT.CSV");
  std::ofstream(out) << "old content";
  ASSERT_EQ(Export({bad, "-o", out, "--force"}), 0);
  EXPECT_EQ(ReadAll(out).rfind("seconds,level\n0.000000,0\n", 0), 0u);
  const std::string named = dir.File("data.txt");
  ASSERT_EQ(Export({bad, "-o", named, "--force", "--format", "WAV"}), 0);
  EXPECT_EQ(ReadAll(named).substr(0, 4), "RIFF");
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"in.qtr", "OUT.CSV", "data.txt"}));
}

// --- a write failure ---

// The file-size limit reached in the middle of each format, in a child process: exit 1, an
// existing OUT keeps its content, a new one is never made, no temporary file stays.
TEST(ExportWriteFailure, TheFileSizeLimitLeavesNoPartialFile) {
  TempFolder dir;
  const std::string in = testing_support::WriteRecording(dir.File("in.qtr"), {.FileSize = 92 + 400'000 + 32});
  for (const char* name : {"new.wav", "new.edf", "new.csv", "old.wav", "old.edf", "old.csv"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.File(name);
    const bool existed = name[0] == 'o';
    if (existed) std::ofstream(out) << "old content";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // as qtr's main does: a failed write, not the end of the process
      const rlimit limit{64 * 1024, 64 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
      ::_exit(Export({in, "-o", out, "--force", "--quiet"}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    if (existed) {
      EXPECT_EQ(ReadAll(out), "old content");
    } else {
      EXPECT_FALSE(fs::exists(out));
    }
  }
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"in.qtr", "old.wav", "old.edf", "old.csv"}));
}

}  // namespace
