/*
 * Runs FetchFile against a scripted server and a manual clock, with real files in temporary
 * folders. A test fills the opener's arrivals, calls Fetch, then checks the result code, the lines
 * read back from a pipe and the contents of the two folders. The opener copies its script into a
 * new stream on each successful open, and the stream moves the shared clock on as data arrives, so
 * minutes of waiting pass at once. Lines empties the pipe, so each call returns only what was
 * written since the one before.
 */
#include "fetchsvc/fetch_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>

#include "fetchsvc/result_codes.h"
#include "tests/result_code_assert.h"
#include "tests/test_paths.h"

namespace {

using std::chrono::milliseconds;

// One receive's worth of bytes, arriving after the clock moved on by `after`; a stall is
// the stream's time-out.
struct Arrival {
  // Left empty without a stall, this would read as a close, because Receive then reports 0 bytes.
  std::string bytes;
  // Counted from the receive that reaches this arrival, so the delays of a script add up.
  milliseconds after{0};
  bool stall = false;
};

class ScriptedStream final : public ByteStream {
 public:
  ScriptedStream(std::deque<Arrival> arrivals, ManualClock& clock, std::string* sent)
      : arrivals_(std::move(arrivals)), clock_(clock), sent_(sent) {}

  ResultCode SendAll(std::string_view bytes) override {
    *sent_ += bytes;
    return kSuccess;
  }

  ResultCode Receive(std::span<char> into, Clock::TimePoint deadline,
                     std::size_t* received) override {
    *received = 0;
    if (arrivals_.empty()) return kSuccess;  // the server closed
    Arrival& next = arrivals_.front();
    // The stall stays at the front and the clock stands still, so a further receive would time out
    // again.
    if (next.stall) return fetchsvc::kRecvTimeout;
    // A wait that would outlast the deadline ends there, as the socket's does.
    if (clock_.Now() + next.after > deadline) {
      // Only the rest of the delay is left for a later receive. With the clock at 58 s, a deadline
      // of 60 s and a delay of 29 s, 27 s remain and the clock stops at 60 s. The subtraction must
      // come before the clock moves, or the difference would be 0.
      next.after -= std::chrono::duration_cast<milliseconds>(deadline - clock_.Now());
      clock_.Advance(deadline - clock_.Now());
      return fetchsvc::kRecvTimeout;
    }
    clock_.Advance(next.after);
    // Bytes that do not fit stay queued without a further delay, so a large arrival may take
    // several receives but waits once.
    next.after = milliseconds(0);
    *received = std::min(into.size(), next.bytes.size());
    std::memcpy(into.data(), next.bytes.data(), *received);
    next.bytes.erase(0, *received);
    if (next.bytes.empty()) arrivals_.pop_front();
    return kSuccess;
  }

 private:
  std::deque<Arrival> arrivals_;
  ManualClock& clock_;
  std::string* sent_;
};

class ScriptedOpener final : public StreamOpener {
 public:
  ResultCode Open(const HttpTarget&, std::unique_ptr<ByteStream>* stream) override {
    // Counted before the result is chosen, so a failed open counts too.
    ++opens;
    if (open_result != kSuccess) return open_result;
    *stream = std::make_unique<ScriptedStream>(arrivals, clock, &sent);
    return kSuccess;
  }
  // Streams and the fetch context refer to this one clock; assigning a fresh one resets it in
  // place.
  ManualClock clock;
  // Copied into each stream, so a second fetch replays the same script unless the test sets a new
  // one.
  std::deque<Arrival> arrivals;
  ResultCode open_result = kSuccess;
  int opens = 0;
  std::string sent;
};

class FetchFileTest : public ::testing::Test {
 protected:
  FetchFileTest() {
    // Non-blocking, so Lines can stop at an empty pipe although this process still holds the write
    // end open. The ASSERT macros return from the function and cannot be used in a constructor.
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
    writer_ = std::make_unique<ReplyWriter>(pipe_[1]);
    folders_ = {stream_dir_.path(), save_dir_.path()};
    request_.method = "GET";
    request_.name = "file";
    request_.url = "http://h/f";
    request_.save_as = "f.bin";
  }
  ~FetchFileTest() override {
    close(pipe_[0]);
    close(pipe_[1]);
  }

  ResultCode Fetch() {
    // The progress interval keeps its default of 100 ms, on which the times in the pacing test
    // rest.
    FetchContext context{opener_, opener_.clock, *writer_};
    return FetchFile(folders_, request_, context, &status_text_);
  }

  std::string Lines() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

  // Gives the header alone. The length is only a promise, so a test can send fewer bytes to act
  // out a stall or an early close.
  static std::string Ok(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  }

  TempDir stream_dir_;
  TempDir save_dir_;
  TransferFolders folders_;
  StreamRequest request_;
  ScriptedOpener opener_;
  std::string status_text_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<ReplyWriter> writer_;
};

TEST_F(FetchFileTest, ProgressEventsArePacedAndTheFinalOneAlwaysFollows) {
  request_.progress = true;
  const std::string ten(10, 'x');
  // The file begins at 0 ms. The event for 20 bytes at 150 ms moves the tick there, so 200 and 250
  // ms stay silent and 251 ms reports 50. The last ten bytes complete the body, which ends the
  // loop before another paced check; the unconditional event then reports 60.
  opener_.arrivals = {
      {Ok(60) + ten},          {ten, milliseconds(150)},  // 150 ms after the file began: event
      {ten, milliseconds(50)}, {ten, milliseconds(50)},   // exactly 100 ms: not yet
      {ten, milliseconds(1)},                             // 101 ms: event
      {ten, milliseconds(500)}};                          // body complete: the final event
  ASSERT_RESULT_EQ(Fetch(), kSuccess);
  EXPECT_EQ(
      Lines(),
      "{\"status\":\"begin\",\"name\":\"file\"}\r\n"
      "{\"event\":\"progress\",\"name\":\"file\",\"bytesLoaded\":\"20\",\"bytesTotal\":\"60\"}\r\n"
      "{\"event\":\"progress\",\"name\":\"file\",\"bytesLoaded\":\"50\",\"bytesTotal\":\"60\"}\r\n"
      "{\"event\":\"progress\",\"name\":\"file\",\"bytesLoaded\":\"60\",\"bytesTotal\":\"60\"}"
      "\r\n");
  EXPECT_EQ(ReadFileOrEmpty(save_dir_.File("f.bin")), std::string(60, 'x'));
  // Placement moves the file, so nothing may remain in the stream folder.
  EXPECT_FALSE(std::filesystem::exists(stream_dir_.File("f.bin")));
}

TEST_F(FetchFileTest, WithoutProgressOnlyTheFinalEventIsWritten) {
  opener_.arrivals = {{Ok(6) + "abc"}, {"def", milliseconds(5000)}};
  ASSERT_RESULT_EQ(Fetch(), kSuccess);
  EXPECT_EQ(
      Lines(),
      "{\"status\":\"begin\",\"name\":\"file\"}\r\n"
      "{\"event\":\"progress\",\"name\":\"file\",\"bytesLoaded\":\"6\",\"bytesTotal\":\"6\"}\r\n");
}

TEST_F(FetchFileTest, AStallEndsWithTimeOutAndLeavesThePartialStreamFile) {
  // The header and three body bytes arrive together, so the stream file exists before the stall.
  opener_.arrivals = {{Ok(100) + "abc"}, {"", milliseconds(0), /*stall=*/true}};
  EXPECT_RESULT_EQ(Fetch(), fetchsvc::kRecvTimeout);
  EXPECT_EQ(ReadFileOrEmpty(stream_dir_.File("f.bin")), "abc");
  EXPECT_FALSE(std::filesystem::exists(save_dir_.File("f.bin")));
}

TEST_F(FetchFileTest, AnEarlyCloseIsAFailureNotACompleteFile) {
  // The script runs out after 3 of 100 bytes, which Receive reports as a close.
  opener_.arrivals = {{Ok(100) + "abc"}};
  EXPECT_RESULT_EQ(Fetch(), fetchsvc::kRecvFailed);
  EXPECT_FALSE(std::filesystem::exists(save_dir_.File("f.bin")));
  EXPECT_EQ(Lines(), "{\"status\":\"begin\",\"name\":\"file\"}\r\n");
}

// A server that keeps the connection alive with a byte now and then, each just within the
// receive time-out, must not hold the service: a minute that brings less than one 64 KiB
// buffer ends the transfer.
TEST_F(FetchFileTest, TooLittleDataWithinAMinuteEndsWithTimeOut) {
  using std::chrono::seconds;
  // Header bytes count as well. In the second case the header has 43, so 43 + 65436 = 65479 bytes
  // are in by 30 s, 57 short of a buffer. The next data is due at 61 s, after the window has
  // ended.
  const std::string buffer(kProgressBytes, 'b');
  struct Case {
    const char* what;
    std::deque<Arrival> arrivals;
    ResultCode rc;
    // The clock's reading when Fetch returns. In the last case the windows opened at 59 and 118 s
    // run to 119 and 178 s, so the data at 118 and 177 s is in time.
    milliseconds ends_at;
  } cases[] = {
      {"a byte every 29 s",
       {{Ok(100)}, {"x", seconds(29)}, {"x", seconds(29)}, {"x", seconds(29)}},
       fetchsvc::kRecvTimeout,
       seconds(60)},
      {"just short of a buffer in the first minute",
       {{Ok(2 * kProgressBytes)},
        {std::string(kProgressBytes - 100, 'b'), seconds(30)},
        {std::string(kProgressBytes + 100, 'b'), seconds(31)}},
       fetchsvc::kRecvTimeout,
       seconds(60)},
      // Each full buffer opens a new minute, however long the whole transfer takes.
      {"a buffer every 59 s",
       {{Ok(3 * kProgressBytes)},
        {buffer, seconds(59)},
        {buffer, seconds(59)},
        {buffer, seconds(59)}},
       kSuccess,
       seconds(177)},
  };
  for (Case& c : cases) {
    // Without a fresh clock the time spent in earlier cases would add to this one.
    opener_.clock = ManualClock();
    opener_.arrivals = c.arrivals;
    EXPECT_EQ(Fetch(), c.rc) << c.what;
    EXPECT_EQ(opener_.clock.Now().time_since_epoch(), c.ends_at) << c.what;
    EXPECT_EQ(std::filesystem::exists(save_dir_.File("f.bin")), c.rc == kSuccess) << c.what;
    // After a failed case there is nothing to remove, and remove then just returns false.
    std::filesystem::remove(save_dir_.File("f.bin"));
  }
}

// Framing the decoder cannot undo would be saved as if it were the file.
TEST_F(FetchFileTest, AmbiguousBodyFramingIsRefusedAndLeavesNoFile) {
  struct Case {
    const char* what;
    std::string headers;
    ResultCode rc;
  } cases[] = {
      {"two different lengths", "Content-Length: 3\r\nContent-Length: 5\r\n",
       fetchsvc::kRecvFailed},
      {"gzip, then chunked", "Transfer-Encoding: gzip, chunked\r\n", fetchsvc::kRecvFailed},
      {"gzip and chunked in two headers",
       "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", fetchsvc::kRecvFailed},
      {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
       fetchsvc::kRecvFailed},
      {"identity", "Transfer-Encoding: identity\r\nContent-Length: 3\r\n", fetchsvc::kRecvFailed},
      {"the same length twice", "Content-Length: 3\r\nContent-Length: 3\r\n", kSuccess},
  };
  for (const Case& c : cases) {
    // The same body serves all cases. Read by a length of 3 it yields the chunk-size line, read as
    // chunks it would yield abc, so the saved contents tell which framing was applied.
    opener_.arrivals = {{"HTTP/1.1 200 OK\r\n" + c.headers + "\r\n3\r\nabc\r\n0\r\n\r\n"}};
    EXPECT_EQ(Fetch(), c.rc) << c.what;
    if (c.rc == kSuccess) {
      EXPECT_EQ(ReadFileOrEmpty(save_dir_.File("f.bin")), "3\r\n") << c.what;
      std::filesystem::remove(save_dir_.File("f.bin"));
    } else {
      // The request was sent before the header was refused, hence the begin line. Reading it also
      // empties the pipe for the next case.
      EXPECT_EQ(Lines(), "{\"status\":\"begin\",\"name\":\"file\"}\r\n") << c.what;
    }
    // The sink creates the stream file when the body starts, so an empty folder shows that the
    // refusal came earlier.
    EXPECT_TRUE(std::filesystem::is_empty(stream_dir_.path())) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(save_dir_.path())) << c.what;
  }
}

TEST_F(FetchFileTest, ASaveAsThatIsNoPlainFileNameFailsBeforeConnecting) {
  // A backslash or colon leads out of the folder on Windows, so neither build takes one.
  for (const char* save_as :
       {"", ".", "..", "a/b", "../x", "/etc/passwd", "..\\x", "a\\b", "C:x", "x:stream"}) {
    request_.save_as = save_as;
    EXPECT_RESULT_EQ(Fetch(), OsError(EINVAL)) << save_as;
  }
  // The rest of the request is valid and the opener would succeed, so a count of 0 shows that the
  // name is checked first.
  EXPECT_EQ(opener_.opens, 0);
  EXPECT_EQ(Lines(), "");
}

TEST_F(FetchFileTest, ARefusedResponseKeepsItsStatusTextAndCreatesNoFile) {
  opener_.arrivals = {{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}};
  EXPECT_RESULT_EQ(Fetch(), fetchsvc::kHttpRefused);
  // The text begins after the HTTP version and keeps the space before the code.
  EXPECT_EQ(status_text_, " 404 Not Found");
  EXPECT_TRUE(std::filesystem::is_empty(stream_dir_.path()));
}

TEST_F(FetchFileTest, AFailedConnectWritesNoLineAndNoFile) {
  opener_.open_result = fetchsvc::kTlsFailed;
  EXPECT_RESULT_EQ(Fetch(), fetchsvc::kTlsFailed);
  // The begin line waits until the request has been sent, so a failed open writes nothing.
  EXPECT_EQ(Lines(), "");
  EXPECT_TRUE(std::filesystem::is_empty(stream_dir_.path()));
}

TEST_F(FetchFileTest, AFailedMoveIsReportedAndTheStreamFileStays) {
  // This folder does not exist, so the download succeeds and only the placement fails.
  folders_.save = save_dir_.File("missing");
  opener_.arrivals = {{Ok(3) + "abc"}};
  EXPECT_RESULT_EQ(Fetch(), OsError(ENOENT));
  EXPECT_EQ(ReadFileOrEmpty(stream_dir_.File("f.bin")), "abc");
}

TEST_F(FetchFileTest, OneFolderForBothLeavesTheFileInPlace) {
  // Stream file and saved file are now one path; placement must neither fail nor remove it.
  folders_.save = folders_.stream;
  opener_.arrivals = {{Ok(3) + "abc"}};
  ASSERT_RESULT_EQ(Fetch(), kSuccess);
  EXPECT_EQ(ReadFileOrEmpty(stream_dir_.File("f.bin")), "abc");
}

TEST_F(FetchFileTest, AFinishedFileReplacesAnOlderOne) {
  // Longer than the new contents, so writing over it without truncation would leave a visible
  // tail.
  WriteFileOrDie(save_dir_.File("f.bin"), "old contents");
  opener_.arrivals = {{Ok(3) + "new"}};
  ASSERT_RESULT_EQ(Fetch(), kSuccess);
  EXPECT_EQ(ReadFileOrEmpty(save_dir_.File("f.bin")), "new");
}

// A folder on another file system than $TMPDIR: /dev/shm is its own on these machines.
// path() stays empty where it is not, and the case is skipped.
class OtherFileSystemDir {
 public:
  explicit OtherFileSystemDir(const std::string& beside) {
    char tmpl[] = "/dev/shm/fetchsvc-test-XXXXXX";
    // mkdtemp puts the name it made into the template itself, so the path is taken from there, and
    // only after success.
    if (!mkdtemp(tmpl)) return;
    struct stat shm {};
    struct stat near {};
    path_ = tmpl;
    // Equal device numbers mean one file system, where a plain rename would do and the copy would
    // go untested.
    if (stat(tmpl, &shm) == 0 && stat(beside.c_str(), &near) == 0 && shm.st_dev == near.st_dev) {
      std::filesystem::remove_all(path_);
      path_.clear();
    }
  }
  ~OtherFileSystemDir() {
    // This overload reports a failed removal through the error code; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST_F(FetchFileTest, AcrossFileSystemsTheFileIsCopiedThenRenamed) {
  OtherFileSystemDir other(save_dir_.path());
  if (other.path().empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  folders_.stream = other.path();
  // More than four 64 KiB buffers (4 * 65536 = 262144), so the body cannot pass as a single
  // buffer's worth.
  std::string body(300000, 'z');
  opener_.arrivals = {{Ok(body.size()) + body}};
  ASSERT_RESULT_EQ(Fetch(), kSuccess);
  EXPECT_EQ(ReadFileOrEmpty(save_dir_.File("f.bin")), body);
  // A rename cannot cross file systems, so the source has to be deleted separately once the copy
  // is in place.
  EXPECT_FALSE(std::filesystem::exists(other.path() + "/f.bin"));
  EXPECT_FALSE(std::filesystem::exists(save_dir_.File("~f.bin")));
}

// Someone who may write in the save folder plants the copy's temporary name as a link: the
// download must land under its own name, and the link's target stay as it was.
TEST_F(FetchFileTest, ALinkPlantedAtTheTemporaryNameIsNotWrittenThrough) {
  OtherFileSystemDir other(save_dir_.path());
  if (other.path().empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  folders_.stream = other.path();
  TempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  const std::string unborn = elsewhere.File("unborn");
  // One link leads to an existing file, which a write through it would overwrite, the other to a
  // missing one, which a create through it would bring into being.
  for (const std::string& target : {victim, unborn}) {
    WriteFileOrDie(victim, "precious");
    ASSERT_EQ(symlink(target.c_str(), save_dir_.File("~f.bin").c_str()), 0) << strerror(errno);
    opener_.arrivals = {{Ok(3) + "new"}};
    ASSERT_RESULT_EQ(Fetch(), kSuccess) << target;
    EXPECT_EQ(ReadFileOrEmpty(victim), "precious") << target;
    EXPECT_FALSE(std::filesystem::exists(unborn)) << target;
    // Reading the file follows links, so its contents alone would not show that the planted link
    // had been renamed into place.
    EXPECT_FALSE(std::filesystem::is_symlink(save_dir_.File("f.bin"))) << target;
    EXPECT_EQ(ReadFileOrEmpty(save_dir_.File("f.bin")), "new") << target;
    // symlink_status looks at the link itself. A plain exists follows it and would report false
    // for a leftover link to the missing file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(save_dir_.File("~f.bin"))))
        << target;
    // Clears the name, so the second round cannot pass on the first round's file.
    std::filesystem::remove(save_dir_.File("f.bin"));
  }
}

}  // namespace
