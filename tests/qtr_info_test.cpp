// qtr info, run as the built program: a table of recordings around every size and signature that
// changes what a viewer accepts, through --json (values and key names); the aligned text of two
// files; a bad file among good ones (reported, the others listed, exit 1); usage errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestRecordings.h"

using testing_support::TempFolder;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using testing_support::ReadAll;

constexpr unsigned HangGuardSeconds = 60;

struct Ran {
  int Status = -1;  // the exit status; -1 when the program did not exit
  std::string Out;
  std::string Err;
};

// Runs qtr with `args`, its standard output and error caught in files of `dir`. A run that
// blocks is ended by an alarm and fails.
Ran RunQtrProgram(const TempFolder& dir, const std::vector<std::string>& args) {
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    ::alarm(HangGuardSeconds);
    std::vector<char*> argv{const_cast<char*>(QTR_BIN)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(QTR_BIN, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {};
  Ran ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
  fs::remove(out);
  fs::remove(err);
  return ran;
}

// A recording of `size` bytes whose header holds these texts (raw bytes, NUL-padded; a text as
// long as its field has no NUL). Only the header is written; the rest is a hole of zeros.
struct Header {
  std::string Title = "Test recording";
  std::string Info1 = "test info";
  std::string Info2 = {};
  std::string Signature = "Quentral(tm)";
  std::string Info3 = {};
};

std::string WriteHeaderOnly(const std::string& path, int64_t size, const Header& h) {
  std::string bytes(92, '\0');
  auto put = [&](std::size_t at, std::size_t width, const std::string& text) { bytes.replace(at, std::min(width, text.size()), text, 0, width); };
  put(0, 24, h.Title);
  put(24, 16, h.Info1);
  put(40, 4, h.Info2);
  put(44, 14, h.Signature);
  put(58, 34, h.Info3);
  bytes.resize(static_cast<std::size_t>(std::min<int64_t>(size, 92)));
  std::ofstream(path, std::ios::binary) << bytes;
  fs::resize_file(path, static_cast<std::uintmax_t>(size));
  return path;
}

struct Case {
  const char* Name;
  int64_t Size;
  Header Texts;
  // Expected, as qtr info shows them.
  std::string Title;
  std::string Signature;
  bool SignatureAccepted;
  int64_t DataEnd;
  int64_t SampleWords;
  const char* Duration;
  int64_t DataBytes;  // duration_seconds = DataBytes / 88,200
  int Minutes;
  int Seconds;
  const char* Accepted;  // program:time=0|1,... for each program
};

const Case Cases[] = {
    {"Empty", 0, {}, "", "", false, -32, 0, "00:00:00.000", 0, 0, 0, "calvora:60=0,2=0,0.131=0,0.013=0;vespira:4=0"},
    // The header cut inside the signature: its first byte is there and passes; too short for any frame.
    {"CutInsideTheSignature", 50, {}, "Test recording", "Quentr", true, 18, 0, "00:00:00.000", 0, 0, 0,
     "calvora:60=0,2=0,0.131=0,0.013=0;vespira:4=0"},
    {"SmallestAt0_013", 1274, {.Title = "ABCDEFGHIJKLMNOPQRSTUVWX"}, "ABCDEFGHIJKLMNOPQRSTUVWX", "Quentral(tm)", true, 1242, 575,
     "00:00:00.013", 1150, 0, 0, "calvora:60=0,2=0,0.131=0,0.013=1;vespira:4=0"},
    {"OneByteShortAt2", 176073, {.Title = std::string("ab\0cd", 5)}, "ab", "Quentral(tm)", true, 176041, 87974, "00:00:01.994",
     175949, 0, 1, "calvora:60=0,2=0,0.131=1,0.013=1;vespira:4=0"},
    {"SmallestAt2", 176074, {.Title = "\xC9t\xE9 \xFF"}, "\xC3\x89t\xC3\xA9 \xC3\xBF", "Quentral(tm)", true, 176042, 87975,
     "00:00:01.994", 175950, 0, 1, "calvora:60=0,2=1,0.131=1,0.013=1;vespira:4=0"},
    {"SmallestForVespira", 353174, {}, "Test recording", "Quentral(tm)", true, 353142, 176525, "00:00:04.002", 353050, 0, 4,
     "calvora:60=0,2=1,0.131=1,0.013=1;vespira:4=1"},
    {"SmallestAt60", 5282074, {}, "Test recording", "Quentral(tm)", true, 5282042, 2640975, "00:00:59.886", 5281950, 0, 59,
     "calvora:60=1,2=1,0.131=1,0.013=1;vespira:4=1"},
    {"OverAnHour", 92 + 328'589'100 + 32, {}, "Test recording", "Quentral(tm)", true, 92 + 328'589'100, 164'294'550, "01:02:05.500",
     328'589'100, 62, 5, "calvora:60=1,2=1,0.131=1,0.013=1;vespira:4=1"},
    {"SignatureRightAtItsTwelfthByteOnly", 176074, {.Signature = "Xuentral(tm)"}, "Test recording", "Xuentral(tm)", true, 176042,
     87975, "00:00:01.994", 175950, 0, 1, "calvora:60=0,2=1,0.131=1,0.013=1;vespira:4=0"},
    // Byte 11 is right but comes after the text's first NUL, so it counts as NUL.
    {"SignatureAfterANul", 353174, {.Signature = std::string("\0uentral(tm)", 12)}, "Test recording", "", false, 353142, 176525,
     "00:00:04.002", 353050, 0, 4, "calvora:60=0,2=0,0.131=0,0.013=0;vespira:4=0"},
    {"WrongSignature", 5282074, {.Signature = "Xuentral(tm]"}, "Test recording", "Xuentral(tm]", false, 5282042, 2640975,
     "00:00:59.886", 5281950, 0, 59, "calvora:60=0,2=0,0.131=0,0.013=0;vespira:4=0"},
    // Odd sample data: the last byte is no word.
    {"OddData", 92 + 88201 + 32, {}, "Test recording", "Quentral(tm)", true, 92 + 88201, 44100, "00:00:01.000", 88201, 0, 1,
     "calvora:60=0,2=0,0.131=1,0.013=1;vespira:4=0"},
};

std::string AcceptedOf(const Json& accepted) {
  std::string text;
  for (const auto& [program, times] : accepted.items()) {
    text += (text.empty() ? "" : ";") + program + ":";
    bool first = true;
    for (const auto& [time, yes] : times.items()) {
      text += (first ? "" : ",") + time + "=" + (yes.get<bool>() ? "1" : "0");
      first = false;
    }
  }
  return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class InfoValues : public testing::TestWithParam<Case> {};

TEST_P(InfoValues, JsonHoldsWhatTheHeaderAndSizeSay) {
  const Case& c = GetParam();
  TempFolder dir;
  const std::string path = WriteHeaderOnly(dir.File("r.qtr"), c.Size, c.Texts);
  const Ran ran = RunQtrProgram(dir, {"info", "--json", path});
  ASSERT_EQ(ran.Status, 0) << ran.Err;
  EXPECT_EQ(ran.Err, "");
  const Json document = Json::parse(ran.Out);
  ASSERT_EQ(document.size(), 1u);
  ASSERT_EQ(document.at("files").size(), 1u);
  const Json& f = document["files"][0];
  std::vector<std::string> keys;
  for (const auto& item : f.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "size", "title", "info_text_1", "info_text_2", "info_text_3", "signature",
                                            "signature_accepted", "data_end", "sample_words", "duration", "duration_seconds",
                                            "length_estimate", "accepted"}));
  EXPECT_EQ(f["path"], path);
  EXPECT_EQ(f["size"], c.Size);
  EXPECT_EQ(f["title"], c.Title);
  EXPECT_EQ(f["info_text_1"], c.Size >= 40 ? "test info" : "");
  EXPECT_EQ(f["signature"], c.Signature);
  EXPECT_EQ(f["signature_accepted"], c.SignatureAccepted);
  EXPECT_EQ(f["data_end"], c.DataEnd);
  EXPECT_EQ(f["sample_words"], c.SampleWords);
  EXPECT_EQ(f["duration"], c.Duration);
  EXPECT_DOUBLE_EQ(f["duration_seconds"].get<double>(), static_cast<double>(c.DataBytes) / 88200);
  EXPECT_EQ(f["length_estimate"], (Json{{"minutes", c.Minutes}, {"seconds", c.Seconds}}));
  EXPECT_EQ(AcceptedOf(f["accepted"]), c.Accepted);
}

INSTANTIATE_TEST_SUITE_P(Recordings, InfoValues, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// The text: aligned labels, every field, Latin-1 shown as UTF-8, and control characters escaped
// so that no title can break a line or move the cursor.
TEST(InfoText, TwoFilesAlignedWithEveryField) {
  TempFolder dir;
  const std::string a = WriteHeaderOnly(dir.File("a.qtr"), 176074,
                                        {.Title = "Caf\xE9\n\x1b[2J", .Info1 = "0123456789abcdef", .Info2 = std::string("v2\0x", 4),
                                         .Info3 = "0123456789012345678901234567890123"});
  const std::string b = WriteHeaderOnly(dir.File("b.qtr"), 124, {.Signature = "Xuentral(tm]"});
  const Ran ran = RunQtrProgram(dir, {"info", a, b});
  EXPECT_EQ(ran.Status, 0);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Out, a + "\n"
                         "  size             176074 bytes\n"
                         "  title            Caf\xC3\xA9\\x0a\\x1b[2J\n"
                         "  info text 1      0123456789abcdef\n"
                         "  info text 2      v2\n"
                         "  info text 3      0123456789012345678901234567890123\n"
                         "  signature        Quentral(tm)\n"
                         "  signature test   passes\n"
                         "  DataEnd          176042\n"
                         "  sample words     87975\n"
                         "  duration         00:00:01.994\n"
                         "  length estimate  0 min 1 s\n"
                         "  calvora 60 s     rejected\n"
                         "  calvora 2 s      accepted\n"
                         "  calvora 0.131 s  accepted\n"
                         "  calvora 0.013 s  accepted\n"
                         "  vespira 4 s      rejected\n"
                         "\n" +
                         b +
                         "\n"
                         "  size             124 bytes\n"
                         "  title            Test recording\n"
                         "  info text 1      test info\n"
                         "  info text 2      \n"
                         "  info text 3      \n"
                         "  signature        Xuentral(tm]\n"
                         "  signature test   fails\n"
                         "  DataEnd          92\n"
                         "  sample words     0\n"
                         "  duration         00:00:00.000\n"
                         "  length estimate  0 min 0 s\n"
                         "  calvora 60 s     rejected\n"
                         "  calvora 2 s      rejected\n"
                         "  calvora 0.131 s  rejected\n"
                         "  calvora 0.013 s  rejected\n"
                         "  vespira 4 s      rejected\n"
                         "\n");
}

// Files that cannot be read, among good ones: each is reported on standard error with the
// reason, the others are still listed in order, nothing blocks on a FIFO, and the exit status is 1.
TEST(InfoBadFiles, ReportedAndTheOthersStillListed) {
  TempFolder dir;
  const std::string good1 = WriteHeaderOnly(dir.File("good1.qtr"), 176074, {});
  const std::string good2 = WriteHeaderOnly(dir.File("good2.qtr"), 1274, {});
  const std::string missing = dir.File("missing.qtr");
  const std::string fifo = dir.File("fifo.qtr");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.Path().string();
  const std::vector<std::string> files{good1, missing, fifo, folder, "/dev/null", good2};
  const std::string expectedErr = "qtr: " + missing + ": No such file or directory\n" + "qtr: " + fifo +
                                  ": is not a regular file\n" + "qtr: " + folder + ": is not a regular file\n" +
                                  "qtr: /dev/null: is not a regular file\n";

  std::vector<std::string> args{"info", "--json"};
  args.insert(args.end(), files.begin(), files.end());
  const Ran json = RunQtrProgram(dir, args);
  EXPECT_EQ(json.Status, 1);
  EXPECT_EQ(json.Err, expectedErr);
  const Json listed = Json::parse(json.Out).at("files");
  ASSERT_EQ(listed.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(listed[i]["path"], files[i]);
    const bool bad = i >= 1 && i <= 4;
    EXPECT_EQ(listed[i].contains("error"), bad) << files[i];
    EXPECT_EQ(listed[i].contains("size"), !bad) << files[i];
  }
  EXPECT_EQ(listed[2]["error"], "is not a regular file");

  args.erase(args.begin() + 1);  // the text
  const Ran text = RunQtrProgram(dir, args);
  EXPECT_EQ(text.Status, 1);
  EXPECT_EQ(text.Err, expectedErr);
  EXPECT_EQ(text.Out.rfind(good1 + "\n", 0), 0u);
  EXPECT_NE(text.Out.find("\n\n" + good2 + "\n"), std::string::npos);
  EXPECT_EQ(text.Out.find(missing), std::string::npos);
}

TEST(InfoUsage, NoFileOrAnUnknownOptionIsAUsageError) {
  TempFolder dir;
  const std::string good = WriteHeaderOnly(dir.File("good.qtr"), 1274, {});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info"}, {"info", "--jsn", good}, {"info", "--json"}}) {
    const Ran ran = RunQtrProgram(dir, args);
    EXPECT_EQ(ran.Status, 2) << args.back();
    EXPECT_EQ(ran.Out, "");
    EXPECT_NE(ran.Err, "");
  }
}

}  // namespace
