/*
 * Turns chunks of request text into transfers and their reply lines. The scanner hands each
 * object's pairs to a handler, which writes folders and request fields straight into the service
 * while the scan is still running. AnswerObject then settles on one result code, runs the folder
 * check or the download, and writes the closing line. Folders and request fields outlast the
 * object that set them, while the mid, the pending parameter name and the result belong to a
 * single object. A stream needs an earlier initialize that succeeded.
 */
#include "fetchsvc/transfer_commands.h"

#include <array>

#include "fetchsvc/percent_encode.h"
#include "fetchsvc/transfer_errors.h"
#include "fetchsvc/transfer_lines.h"
#include "foundation/reply_lines.h"
#include "foundation/request_scanner.h"

namespace {
constexpr ScannerVariant kScannerVariant{kLongValueCapacity, BackslashRule::kQuoteOnly};

enum class ActionState { kNone, kInitialize, kStream };

// A text that names a file, a host or data sent must not be cut: it is refused instead.
ResultCode StoreWhole(std::string_view value, std::size_t capacity, std::string* into) {
  // A value of exactly the capacity still fits; on refusal the target keeps what it held.
  if (value.size() > capacity) return kBadJson;
  *into = value;
  return kSuccess;
}
}  // namespace

// Applies the pairs of one request object as they arrive.
class TransferPairHandler final : public PairHandler {
 public:
  explicit TransferPairHandler(TransferService& service) : service_(service) {}

  void OnPair(std::string_view key, std::string_view value) override {
    // Handled even after a failure, because the action picks the form of the reply:
    // {"method":"PUT","action":"stream"} keeps kBadMethod but is answered with a stream error
    // line, not a status line.
    if (key == "action") {
      OnAction(value);
      return;
    }
    if (result_ != kSuccess) return;  // only a further action still takes effect
    // A key found in no entry is ignored and leaves the result as it was.
    for (const KeyEntry& entry : kKeys) {
      if (key == entry.name) {
        result_ = (this->*entry.apply)(value);
        return;
      }
    }
  }

  ActionState action() const { return action_; }
  ResultCode result() const { return result_; }
  // Also takes kSuccess, since AnswerObject passes in whatever its checks return; it calls this
  // only while no error is held, so the first error stands.
  void Fail(ResultCode code) { result_ = code; }
  const std::string& mid() const { return mid_; }

 private:
  using Apply = ResultCode (TransferPairHandler::*)(std::string_view);
  struct KeyEntry {
    std::string_view name;
    Apply apply;
  };

  // A known action clears the state its fields will fill, so it must come before them: a url
  // placed ahead of "action":"stream" is lost. With two known actions in one object, the later
  // decides what runs.
  void OnAction(std::string_view value) {
    if (value == "initialize") {
      action_ = ActionState::kInitialize;
      service_.folders_ = {};
      // Dropped before the new folders are checked, so a failed initialize leaves streams refused
      // even if an earlier one had succeeded.
      service_.initialized_ = false;
      mid_.clear();
    } else if (value == "stream") {
      action_ = ActionState::kStream;
      service_.request_ = {};
      pending_name_.clear();
    } else if (result_ == kSuccess) {
      result_ = kBadAction;
    }
  }

  ResultCode StreamFolder(std::string_view v) {
    return StoreWhole(v, kFolderCapacity, &service_.folders_.stream);
  }
  ResultCode SaveFolder(std::string_view v) {
    return StoreWhole(v, kFolderCapacity, &service_.folders_.save);
  }
  ResultCode Method(std::string_view v) {
    if (v != "GET" && v != "POST") return kBadMethod;
    service_.request_.method = v;
    return kSuccess;
  }
  ResultCode Progress(std::string_view v) {
    if (v != "true" && v != "false") return kBadProgress;
    service_.request_.progress = v == "true";
    return kSuccess;
  }
  // The name and mid are only shown, so an overlong one is cut rather than refused.
  ResultCode Name(std::string_view v) {
    service_.request_.name = v.substr(0, kNameCapacity);
    return kSuccess;
  }
  ResultCode Mid(std::string_view v) {
    mid_ = v.substr(0, kMidCapacity);
    return kSuccess;
  }
  ResultCode Url(std::string_view v) { return StoreWhole(v, kUrlCapacity, &service_.request_.url); }
  ResultCode SaveAs(std::string_view v) {
    return StoreWhole(v, kSaveAsCapacity, &service_.request_.save_as);
  }
  ResultCode ParamName(std::string_view v) {
    return StoreWhole(v, kParamNameCapacity, &pending_name_);
  }
  // A "v" without its own "n" is sent with an empty name.
  ResultCode ParamValue(std::string_view v) {
    auto& parameters = service_.request_.parameters;
    FormParameter parameter{std::move(pending_name_), PercentEncode(v)};
    // A moved-from string has no specified content, so it is emptied before the next "v" can pick
    // it up.
    pending_name_.clear();
    // The size limit applies to the encoded value, not to the text received. A refused pair has
    // still used up its name.
    if (parameter.value.size() > kParamValueCapacity || parameters.size() == kMaxParameters) {
      return kBadJson;
    }
    parameters.push_back(std::move(parameter));
    return kSuccess;
  }

  static constexpr std::array<KeyEntry, 10> kKeys{{
      {"streamFolder", &TransferPairHandler::StreamFolder},
      {"saveFolder", &TransferPairHandler::SaveFolder},
      {"method", &TransferPairHandler::Method},
      {"progress", &TransferPairHandler::Progress},
      {"name", &TransferPairHandler::Name},
      {"url", &TransferPairHandler::Url},
      {"saveAs", &TransferPairHandler::SaveAs},
      {"n", &TransferPairHandler::ParamName},
      {"v", &TransferPairHandler::ParamValue},
      {"mid", &TransferPairHandler::Mid},
  }};

  TransferService& service_;
  ActionState action_ = ActionState::kNone;
  ResultCode result_ = kSuccess;
  std::string mid_;
  // The latest "n" waiting for its "v"; a second "n" in a row replaces it.
  std::string pending_name_;
};

// The error table and FetchFile are given the address of the same status_text_.
TransferService::TransferService(FetchContext& context)
    : context_(context), errors_(TransferErrorTable(&status_text_)) {}

void TransferService::HandleChunk(char* chunk) {
  ForEachRequestObject(chunk, [&](std::size_t start) { return AnswerObject(chunk, start); });
}

// Returns the position after the scanned object, from which the search for the next one continues.
std::size_t TransferService::AnswerObject(char* chunk, std::size_t start) {
  TransferPairHandler pairs(*this);
  ScanResult scan = ScanObject(chunk, start, kScannerVariant, pairs);
  // An error from a pair outranks the scan's own findings. Braces left open give a nonzero depth
  // and so kBadJson, though pairs already read have changed the service by then.
  if (pairs.result() == kSuccess) {
    if (scan.empty) {
      pairs.Fail(kNoAction);
    } else if (scan.overflow || scan.depth != 0) {
      pairs.Fail(kBadJson);
    } else if (pairs.action() == ActionState::kNone) {
      pairs.Fail(kNoAction);
    }
  }
  if (pairs.result() == kSuccess && pairs.action() == ActionState::kInitialize) {
    pairs.Fail(CheckInitialize(pairs.mid()));
    initialized_ = pairs.result() == kSuccess;
  } else if (pairs.result() == kSuccess && pairs.action() == ActionState::kStream) {
    pairs.Fail(RunStream());
  }

  const ResultCode rc = pairs.result();
  // An object without a known action is answered here too, always with an error text.
  if (pairs.action() != ActionState::kStream) {
    context_.writer.WriteLine(
        StatusMidReply(rc == kSuccess ? "success" : formatErrorText(rc, errors_), pairs.mid()));
  } else if (rc == kSuccess) {
    context_.writer.WriteLine(CompleteLine(request_.name));
  } else {
    context_.writer.WriteLine(StreamErrorLine(request_.name, formatErrorText(rc, errors_)));
  }
  return scan.next;
}

ResultCode TransferService::CheckInitialize(const std::string& mid) const {
  if (folders_.stream.empty()) return kNoStreamFolder;
  if (folders_.save.empty()) return kNoSaveFolder;
  if (mid.empty()) return kNoMid;
  return kSuccess;
}

// The first missing field decides the code, so a request lacking both method and url reports
// kNoMethod.
ResultCode TransferService::RunStream() {
  if (request_.method.empty()) return kNoMethod;
  if (request_.name.empty()) return kNoName;
  if (request_.url.empty()) return kNoUrl;
  // Without folders the paths would name the file system's root.
  if (!initialized_) return kNoStreamFolder;
  return FetchFile(folders_, request_, context_, &status_text_);
}
