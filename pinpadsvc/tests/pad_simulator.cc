/*
 * A serving thread polls the pty master, feeds what it reads byte by byte into a frame assembler,
 * and answers each finished frame on the same descriptor. Control runs from Serve to OnByte, to
 * OnFrame once the LRC byte is in, and then to Send. The scripted answers and the records are
 * shared with the test's threads under one mutex, while the assembly state belongs to the serving
 * thread alone. Each recording step signals a condition variable, on which WaitForTail sleeps.
 */
#include "pinpadsvc/tests/pad_simulator.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {
constexpr char kStx = 0x02, kEtx = 0x03, kSi = 0x0F, kSo = 0x0E;
constexpr char kAck = 0x06, kNak = 0x15, kEot = 0x04, kGarbage = 0x7F;

char LrcOf(std::string_view bytes) {
  char lrc = 0;
  for (char c : bytes) lrc ^= c;
  return lrc;
}

char AnswerByte(PadAnswer answer) {
  switch (answer) {
    case PadAnswer::kAck: return kAck;
    case PadAnswer::kNak: return kNak;
    case PadAnswer::kEot: return kEot;
    case PadAnswer::kGarbage:
    case PadAnswer::kSilence: break;
  }
  return kGarbage;
}
}  // namespace

// The LRC covers all that follows the start byte, end byte included. An empty payload gives 02 03
// 03: the end byte 03 is the only one summed.
std::string PadSimulator::Frame(std::string_view payload, bool si) {
  std::string frame(1, si ? kSi : kStx);
  frame += payload;
  frame += si ? kSo : kEtx;
  frame += LrcOf(std::string_view(frame).substr(1));
  return frame;
}

PadSimulator::PadSimulator(int master_fd) : master_fd_(master_fd) {
  pin_data_ =
      "FFFF9876543210E00001"
      "0123456789ABCDEF";
  if (pipe(stop_pipe_) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
  // Started in the body, after pin_data_ is set: the thread uses members declared after thread_,
  // which an initializer-list start would find not yet constructed.
  thread_ = std::thread([this] { Serve(); });
}

PadSimulator::~PadSimulator() {
  // The byte wakes poll at once instead of after its one-second time-out; the pipe is closed only
  // after the join, as Serve still polls it until then.
  if (stop_pipe_[1] >= 0) (void)!write(stop_pipe_[1], "x", 1);
  thread_.join();
  for (int fd : stop_pipe_) {
    if (fd >= 0) close(fd);
  }
}

void PadSimulator::Serve() {
  for (;;) {
    pollfd fds[2] = {{master_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    int n = poll(fds, 2, 1000);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) {
      // No slave side open for the moment: wait for the next opener without spinning.
      if (fds[0].revents != 0) usleep(10000);
      continue;
    }
    char buffer[256];
    ssize_t got = read(master_fd_, buffer, sizeof buffer);
    if (got <= 0) continue;  // EIO while no slave is open: wait for the next opener
    for (ssize_t i = 0; i < got; ++i) OnByte(buffer[i]);
  }
}

void PadSimulator::OnByte(char byte) {
  {
    // The lock ends with this block because OnFrame takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += byte;
  }
  changed_.notify_all();
  // The LRC is taken by position, before any look at its value, since it may well equal a start or
  // end byte.
  if (lrc_next_) {
    partial_ += byte;
    // Start byte and LRC are left out of the sum: for 02 03 03 that is substr(1, 1), the single
    // byte 03.
    bool ok = LrcOf(std::string_view(partial_).substr(1, partial_.size() - 2)) == byte;
    std::string frame = std::move(partial_);
    partial_.clear();
    lrc_next_ = false;
    OnFrame(frame, ok);
    return;
  }
  if (partial_.empty()) {
    // Loose bytes (the ACK of a reply, the 0C after a failed check) are only recorded.
    if (byte == kStx || byte == kSi) partial_ += byte;
    return;
  }
  partial_ += byte;
  // The end byte must match the start byte, so an ETX inside an SI frame counts as payload.
  char end = partial_.front() == kSi ? kSo : kEtx;
  if (byte == end) lrc_next_ = true;
}

void PadSimulator::OnFrame(const std::string& frame, bool lrc_ok) {
  PadAnswer answer;
  std::string reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back({frame, lrc_ok});
    answer = answer_;
    // A queued answer is used up by this frame even when one of the two checks below overrides it.
    if (!queued_.empty()) {
      answer = queued_.front();
      queued_.pop_front();
    }
    if (!lrc_ok) answer = PadAnswer::kNak;
    // Tested last, so a wrong line speed silences even the NAK of a bad LRC.
    if (!LineSpeedMatches(line_speed_)) answer = PadAnswer::kSilence;
    // Dropping start byte, end byte and LRC leaves the payload: a 6-byte frame gives 3 bytes. The
    // reply is built under the lock, as ReplyFor requires, and sent after its release.
    if (answer == PadAnswer::kAck)
      reply = ReplyFor(std::string_view(frame).substr(1, frame.size() - 3));
  }
  changed_.notify_all();
  if (answer == PadAnswer::kSilence) return;
  Send(std::string(1, AnswerByte(answer)) + reply);
}

std::string PadSimulator::ReplyFor(std::string_view payload) const {
  // Prefixes are tried in map order, so of two that match the shorter wins: "7" is found before
  // "70".
  for (const auto& [prefix, bytes] : replies_) {
    if (payload.substr(0, prefix.size()) == prefix) return bytes;
  }
  if (payload.substr(0, 2) == "19") return Frame("20", true);
  if (payload.substr(0, 2) == "70") return Frame("710" + pin_data_);
  if (payload.substr(0, 2) == "90") return Frame(std::string("91") + key_result_);
  return "";
}

void PadSimulator::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// On Linux, tcgetattr on a pty master reports the settings made on the slave side. A rate not in
// the table never matches, so the pad then stays silent.
bool PadSimulator::LineSpeedMatches(std::uint32_t baud) const {
  if (baud == 0) return true;
  termios line{};
  if (tcgetattr(master_fd_, &line) != 0) return false;
  static constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
      {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}};
  for (const auto& [rate, speed] : kSpeeds) {
    if (rate == baud) return cfgetospeed(&line) == speed;
  }
  return false;
}

void PadSimulator::SetLineSpeed(std::uint32_t baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  line_speed_ = baud;
}

void PadSimulator::SetAnswer(PadAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = answer;
}

void PadSimulator::QueueAnswers(std::vector<PadAnswer> answers) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.insert(queued_.end(), answers.begin(), answers.end());
}

void PadSimulator::SetReply(const std::string& payload_prefix, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[payload_prefix] = bytes;
}

void PadSimulator::SetPinData(const std::string& pin_data) {
  std::lock_guard<std::mutex> lock(mutex_);
  pin_data_ = pin_data;
}

void PadSimulator::SetKeyResult(char result) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_result_ = result;
}

std::string PadSimulator::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<SimFrame> PadSimulator::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

// The condition is tested before the first sleep, so a tail that came in before the call returns
// true at once.
bool PadSimulator::WaitForTail(std::string_view tail, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return received_.size() >= tail.size() &&
           std::string_view(received_).substr(received_.size() - tail.size()) == tail;
  });
}

// partial_ is left alone, as it belongs to the serving thread; a frame half received now is still
// recorded whole in frames_ later.
void PadSimulator::ClearReceived() {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
  frames_.clear();
}
