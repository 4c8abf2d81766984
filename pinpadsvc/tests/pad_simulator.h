// A PIN pad played on the master side of a pseudo-terminal. It reads frames as they
// arrive (a pty keeps 8 bits without parity, so bytes are taken as they come), checks each
// frame's LRC, answers as the test asks (ACK, NAK, EOT, a garbage byte or nothing), sends
// the reply a real pad sends after its ACK, and records every byte it received.
//
// Threading: one serving thread per simulator; the public calls may come from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class PadAnswer : std::uint8_t { kAck, kNak, kEot, kGarbage, kSilence };

struct SimFrame {
  std::string bytes;  // start byte to LRC
  bool lrc_ok = false;
};

class PadSimulator {
 public:
  /// Serves the pty whose master is `master_fd` (not owned; must outlive the simulator).
  explicit PadSimulator(int master_fd);
  ~PadSimulator();
  PadSimulator(const PadSimulator&) = delete;
  PadSimulator& operator=(const PadSimulator&) = delete;

  /// The answer to every frame from now on (ACK at first). A frame whose LRC is wrong is
  /// always answered with NAK.
  void SetAnswer(PadAnswer answer);
  /// The answers to the next frames, one each, before SetAnswer's applies again.
  void QueueAnswers(std::vector<PadAnswer> answers);
  /// Bytes sent after the ACK of a frame whose payload starts with `payload_prefix`
  /// (replaces the default for that prefix; empty bytes: no reply).
  void SetReply(const std::string& payload_prefix, const std::string& bytes);
  /// The PIN data of the default PIN reply (key serial number, then the PIN block).
  void SetPinData(const std::string& pin_data);
  /// The result byte of the default key load reply ('0' = saved).
  void SetKeyResult(char result);
  /// Answers only while the line runs at `baud` (as the slave side set it); frames sent at
  /// another rate are noise to the pad and get no answer. 0 (the default): any rate.
  void SetLineSpeed(std::uint32_t baud);

  /// Everything received so far, in order.
  [[nodiscard]] std::string Received() const;
  [[nodiscard]] std::vector<SimFrame> Frames() const;
  /// Waits until Received() ends with `tail`; false after `timeout`.
  bool WaitForTail(std::string_view tail,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void ClearReceived();

  /// A frame as a pad sends it: start byte, payload, end byte, LRC. `si` picks SI/SO.
  static std::string Frame(std::string_view payload, bool si = false);

 private:
  void Serve();
  void OnByte(char byte);
  void OnFrame(const std::string& frame, bool lrc_ok);
  std::string ReplyFor(std::string_view payload) const;  // REQUIRES: mutex_ held
  void Send(const std::string& bytes);
  bool LineSpeedMatches(std::uint32_t baud) const;

  const int master_fd_;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  PadAnswer answer_ = PadAnswer::kAck;
  std::deque<PadAnswer> queued_;
  std::map<std::string, std::string> replies_;
  std::string pin_data_;
  char key_result_ = '0';
  std::uint32_t line_speed_ = 0;
  std::string received_;
  std::vector<SimFrame> frames_;

  // Frame assembly, serving thread only.
  std::string partial_;
  bool lrc_next_ = false;
};
