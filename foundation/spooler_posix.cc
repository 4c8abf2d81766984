// The spooler on CUPS: every call speaks IPP to the server libcups names (CUPS_SERVER,
// client.conf, or the local default), each open printer over its own connection.
#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "foundation/printer_status.h"
#include "foundation/spooler.h"

namespace {

constexpr int kServerWaitMs = static_cast<int>(std::chrono::milliseconds(kPrintServerWait).count());
constexpr double kServerWaitSeconds = std::chrono::duration<double>(kPrintServerWait).count();
// A job's requests keep libcups' own wait for an answer.
constexpr double kJobWaitSeconds = 60;
// IPP names (job-name) are at most 255 octets.
constexpr std::size_t kMaxJobNameLength = 255;
// The raw network printer port when a socket:// URI names none (AppSocket, JetDirect).
constexpr std::uint16_t kRawNetworkPort = 9100;

const char* const kPrinterAttributes[] = {
    "printer-name",  "printer-info",          "printer-make-and-model",
    "media-default", "media-col-default",     "printer-resolution-default",
    "printer-state", "printer-state-reasons", "device-uri",
};

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// Connection failures keep the socket errno; anything that is not one reads as refused.
int ConnectionErrno(int saved) {
  switch (saved) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPIPE:
    case EACCES: return saved;
    default: return ECONNREFUSED;
  }
}

// The one place where a CUPS failure becomes an errno. `saved_errno` is errno taken right
// after the failing call.
ResultCode CupsFailure(int saved_errno) {
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND: return OsError(ENODEV);
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return OsError(EACCES);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return OsError(ConnectionErrno(saved_errno));
    default: return OsError(EIO);
  }
}

// Every wait on `http` from now on ends after `seconds`: the request then fails.
void LimitWaits(http_t* http, double seconds) { httpSetTimeout(http, seconds, nullptr, nullptr); }

// libcups reports an ended wait as an internal error; the callback tells it apart.
int NoteTimeout(http_t* /*http*/, void* timed_out) {
  *static_cast<bool*>(timed_out) = true;
  return 0;  // stop waiting: the request fails
}

ResultCode Connect(HttpPtr* http) {
  errno = 0;
  http_t* made = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kServerWaitMs, nullptr);
  if (!made) return OsError(ConnectionErrno(errno));
  http->reset(made);
  return kSuccess;
}

IppPtr NewRequest(ipp_op_t op) {
  IppPtr request(ippNewRequest(op));
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  return request;
}

// Sends the query `request` and keeps the response; an IPP error status is a failure, and
// so is a server that answers nothing within kPrintServerWait.
ResultCode Exchange(http_t* http, IppPtr request, IppPtr* response) {
  bool timed_out = false;
  httpSetTimeout(http, kServerWaitSeconds, &NoteTimeout, &timed_out);
  errno = 0;
  response->reset(cupsDoRequest(http, request.release(), "/"));
  int saved = errno;
  LimitWaits(http, kServerWaitSeconds);  // the flag above goes out of scope
  if (timed_out) {
    response->reset();
    return OsError(ETIMEDOUT);
  }
  if (!*response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return CupsFailure(saved);
  return kSuccess;
}

// Everything the spooler reads about one printer.
struct PrinterRecord {
  PrinterInfo info;
  int state = IPP_PSTATE_IDLE;
  std::vector<std::string> reasons;
  std::string device_uri;
};

std::string Text(ipp_attribute_t* attr) {
  const char* text = ippGetString(attr, 0, nullptr);
  return text ? text : "";
}

int PaperWidthFromMediaCol(ipp_attribute_t* attr) {
  ipp_t* col = ippGetCollection(attr, 0);
  ipp_attribute_t* size =
      col ? ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size_col = size ? ippGetCollection(size, 0) : nullptr;
  ipp_attribute_t* x =
      size_col ? ippFindAttribute(size_col, "x-dimension", IPP_TAG_INTEGER) : nullptr;
  return x ? (ippGetInteger(x, 0) + 5) / 10 : 0;  // hundredths to tenths of a mm
}

int PaperWidthFromMediaName(ipp_attribute_t* attr) {
  const char* name = ippGetString(attr, 0, nullptr);
  pwg_media_t* media = name ? pwgMediaForPWG(name) : nullptr;
  return media ? (media->width + 5) / 10 : 0;
}

int ResolutionDpi(ipp_attribute_t* attr) {
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) return static_cast<int>(std::lround(x * 2.54));
  return x;
}

void ApplyAttribute(ipp_attribute_t* attr, PrinterRecord* record) {
  std::string_view name = ippGetName(attr);
  ipp_tag_t tag = ippGetValueTag(attr);
  if (name == "printer-name") {
    record->info.name = Text(attr);
  } else if (name == "printer-info") {
    record->info.description = Text(attr);
  } else if (name == "printer-make-and-model") {
    record->info.driver_name = Text(attr);
  } else if (name == "media-col-default" && tag == IPP_TAG_BEGIN_COLLECTION) {
    // The collection is exact; it wins over the media name whatever the order.
    if (int width = PaperWidthFromMediaCol(attr)) record->info.paper_width_tenth_mm = width;
  } else if (name == "media-default" && record->info.paper_width_tenth_mm == 0) {
    record->info.paper_width_tenth_mm = PaperWidthFromMediaName(attr);
  } else if (name == "printer-resolution-default" && tag == IPP_TAG_RESOLUTION) {
    record->info.resolution_dpi = ResolutionDpi(attr);
  } else if (name == "printer-state" && tag == IPP_TAG_ENUM) {
    record->state = ippGetInteger(attr, 0);
  } else if (name == "printer-state-reasons") {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      if (const char* reason = ippGetString(attr, i, nullptr)) record->reasons.push_back(reason);
    }
  } else if (name == "device-uri") {
    record->device_uri = Text(attr);
  }
}

// The printer groups of a response, in the order the server sent them.
std::vector<PrinterRecord> ReadRecords(ipp_t* response) {
  std::vector<PrinterRecord> records;
  bool open = false;
  for (ipp_attribute_t* attr = ippFirstAttribute(response); attr;
       attr = ippNextAttribute(response)) {
    if (ippGetGroupTag(attr) != IPP_TAG_PRINTER || !ippGetName(attr)) {
      open = false;  // a separator ends the group
      continue;
    }
    if (!open) {
      records.emplace_back();
      open = true;
    }
    ApplyAttribute(attr, &records.back());
  }
  return records;
}

// The reason keyword without its severity ("media-empty-error" is "media-empty").
std::string_view BaseReason(std::string_view reason) {
  for (std::string_view suffix : {"-error", "-warning", "-report"}) {
    if (reason.size() > suffix.size() && reason.ends_with(suffix)) {
      return reason.substr(0, reason.size() - suffix.size());
    }
  }
  return reason;
}

struct ReasonBit {
  std::string_view reason;
  std::uint32_t bit;
};

constexpr ReasonBit kReasonBits[] = {
    {"media-empty", printer_status::kPaperOut},
    {"media-needed", printer_status::kPaperOut},
    {"media-jam", printer_status::kPaperJam},
    {"media-low", printer_status::kPaperProblem},
    {"input-tray-missing", printer_status::kPaperProblem},
    {"door-open", printer_status::kDoorOpen},
    {"cover-open", printer_status::kDoorOpen},
    {"offline", printer_status::kOffline},
    {"toner-low", printer_status::kTonerLow},
    {"marker-supply-low", printer_status::kTonerLow},
    {"toner-empty", printer_status::kNoToner},
    {"marker-supply-empty", printer_status::kNoToner},
    {"paused", printer_status::kPaused},
    {"moving-to-paused", printer_status::kPaused},
    {"output-area-full", printer_status::kOutputBinFull},
    {"spool-area-full", printer_status::kOutOfMemory},
    {"shutdown", printer_status::kNotAvailable},
    {"timed-out", printer_status::kNotAvailable},
    {"connecting-to-device", printer_status::kWaiting},
    {"other", printer_status::kError},
};

std::uint32_t StatusWord(const PrinterRecord& record) {
  std::uint32_t status = 0;
  if (record.state == IPP_PSTATE_STOPPED) status |= printer_status::kPaused;
  if (record.state == IPP_PSTATE_PROCESSING) status |= printer_status::kPrinting;
  for (const std::string& reason : record.reasons) {
    std::string_view base = BaseReason(reason);
    auto known = std::find_if(std::begin(kReasonBits), std::end(kReasonBits),
                              [base](const ReasonBit& entry) { return entry.reason == base; });
    if (known != std::end(kReasonBits)) {
      status |= known->bit;
    } else if (std::string_view(reason).ends_with("-error")) {
      status |= printer_status::kError;  // an error we have no bit for is still an error
    }
  }
  return status;
}

bool ReportsOffline(const PrinterRecord& record) {
  return std::any_of(record.reasons.begin(), record.reasons.end(),
                     [](const std::string& reason) { return BaseReason(reason) == "offline"; });
}

PrinterPort PortFromUri(const std::string& uri) {
  PrinterPort port;
  port.uri = uri;
  std::string_view view = uri;
  if (view.starts_with("usb:")) {
    port.kind = PortKind::kUsb;
  } else if (view.starts_with("parallel:")) {
    port.kind = PortKind::kLpt;
  } else if (view.starts_with("serial:")) {
    port.kind = PortKind::kCom;
    std::string_view device = view.substr(std::string_view("serial:").size());
    if (device.starts_with("//")) device.remove_prefix(2);
    port.device = std::string(device.substr(0, device.find('?')));  // options such as ?baud=
  } else if (view.starts_with("socket://")) {
    char scheme[32], user[256], host[256], resource[1024];
    int number = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof(scheme), user,
                        sizeof(user), host, sizeof(host), &number, resource,
                        sizeof(resource)) >= HTTP_URI_STATUS_OK &&
        host[0] != '\0' && number >= 0 && number <= 0xFFFF) {
      port.network_host = host;
      port.network_port = number ? static_cast<std::uint16_t>(number) : kRawNetworkPort;
    }
  }
  return port;
}

// Any job of the printer that the scheduler is sending or will send next.
ResultCode ReadDelivering(http_t* http, const std::string& name, bool* delivering) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                       ippPort(), "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK) {
    return OsError(ENODEV);
  }
  IppPtr request(ippNewRequest(IPP_OP_GET_JOBS));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
               "not-completed");
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "job-state");
  IppPtr response;
  ResultCode rc = Exchange(http, std::move(request), &response);
  if (rc != kSuccess) return rc;
  *delivering = false;
  for (ipp_attribute_t* attr = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM); attr;
       attr = ippFindNextAttribute(response.get(), "job-state", IPP_TAG_ENUM)) {
    int state = ippGetInteger(attr, 0);
    if (state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING) *delivering = true;
  }
  return kSuccess;
}

// IPP wants a job name of valid UTF-8 within 255 octets; a document name is only a label,
// so anything outside printable ASCII shows as '?'.
std::string JobName(std::string_view document_name) {
  std::string name;
  for (char c : document_name.substr(0, kMaxJobNameLength)) {
    unsigned char byte = static_cast<unsigned char>(c);
    name += (byte >= 0x20 && byte < 0x7F) ? c : '?';
  }
  return name.empty() ? "Untitled" : name;
}

ResultCode ReadPrinter(http_t* http, const std::string& name, PrinterRecord* record) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost",
                       ippPort(), "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK) {
    return OsError(ENODEV);
  }
  IppPtr request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  IppPtr response;
  ResultCode rc = Exchange(http, std::move(request), &response);
  if (rc != kSuccess) return rc;
  std::vector<PrinterRecord> records = ReadRecords(response.get());
  if (records.empty()) return OsError(ENODEV);
  *record = std::move(records.front());
  return kSuccess;
}

class CupsPrinter final : public Printer {
 public:
  CupsPrinter(std::string name, HttpPtr http) : name_(std::move(name)), http_(std::move(http)) {}
  ~CupsPrinter() override { CancelOpenJob(); }

  ResultCode GetInfo(PrinterInfo* info) override {
    PrinterRecord record;
    ResultCode rc = Read(&record);
    if (rc == kSuccess) *info = std::move(record.info);
    return rc;
  }

  ResultCode GetStatus(std::uint32_t* status) override {
    PrinterRecord record;
    ResultCode rc = Read(&record);
    if (rc == kSuccess) *status = StatusWord(record);
    return rc;
  }

  ResultCode GetOnline(bool* online) override {
    PrinterRecord record;
    ResultCode rc = Read(&record);
    if (rc == kSuccess) *online = !ReportsOffline(record);
    return rc;
  }

  ResultCode GetPort(PrinterPort* port) override {
    PrinterRecord record;
    ResultCode rc = Read(&record);
    if (rc == kSuccess) *port = PortFromUri(record.device_uri);
    return rc;
  }

  ResultCode GetDelivering(bool* delivering) override {
    return Ask([&](http_t* http) { return ReadDelivering(http, name_, delivering); });
  }

  ResultCode StartDoc(std::string_view document_name) override {
    if (job_id_ != 0) return OsError(EBUSY);
    if (stalled_at_) {
      if (ResultCode rc = Reconnect(); rc != kSuccess) return rc;
    }
    std::string title = JobName(document_name);
    LimitWaits(http_.get(), kJobWaitSeconds);
    errno = 0;
    int job_id = cupsCreateJob(http_.get(), name_.c_str(), title.c_str(), 0, nullptr);
    if (job_id == 0) return CreateJobFailure(errno);
    job_id_ = job_id;
    errno = 0;
    if (cupsStartDocument(http_.get(), name_.c_str(), job_id_, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
      ResultCode rc = CupsFailure(errno);
      CancelOpenJob();
      return rc;
    }
    return kSuccess;
  }

  ResultCode StartPage() override {
    if (job_id_ == 0 || in_page_) return OsError(EINVAL);
    in_page_ = true;
    return kSuccess;
  }

  ResultCode Write(std::string_view bytes) override {
    if (job_id_ == 0) return OsError(EINVAL);
    if (bytes.empty()) return kSuccess;
    errno = 0;
    if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      return CupsFailure(errno);
    }
    return kSuccess;
  }

  ResultCode EndPage() override {
    if (job_id_ == 0 || !in_page_) return OsError(EINVAL);
    in_page_ = false;
    return kSuccess;
  }

  ResultCode EndDoc() override {
    if (job_id_ == 0) return OsError(EINVAL);
    errno = 0;
    ipp_status_t status = cupsFinishDocument(http_.get(), name_.c_str());
    int saved = errno;
    job_id_ = 0;
    in_page_ = false;
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return CupsFailure(saved);
    return kSuccess;
  }

 private:
  ResultCode Read(PrinterRecord* record) {
    return Ask([&](http_t* http) { return ReadPrinter(http, name_, record); });
  }

  // Runs `query` (ResultCode from an http_t*) over our connection, or over another one while
  // ours carries the open document.
  template <typename Query>
  ResultCode Ask(const Query& query) {
    if (job_id_ == 0) {
      ResultCode rc = UsableConnection();
      return rc == kSuccess ? NoteStall(query(http_.get())) : rc;
    }
    HttpPtr http;
    ResultCode rc = Connect(&http);
    return rc == kSuccess ? query(http.get()) : rc;
  }

  // A query that found the server silent leaves our connection in the middle of its
  // exchange. The queries right after it (the rest of one state query) fail at once, so a
  // state query waits for a hung server once; a later one starts on a fresh connection.
  ResultCode NoteStall(ResultCode query_result) {
    if (query_result == OsError(ETIMEDOUT)) stalled_at_ = std::chrono::steady_clock::now();
    return query_result;
  }

  ResultCode UsableConnection() {
    if (!stalled_at_) return kSuccess;
    if (std::chrono::steady_clock::now() - *stalled_at_ < kPrintServerWait) {
      return OsError(ETIMEDOUT);
    }
    return Reconnect();
  }

  ResultCode Reconnect() {
    HttpPtr fresh;
    ResultCode rc = Connect(&fresh);
    if (rc != kSuccess) return rc;
    http_ = std::move(fresh);
    stalled_at_.reset();
    return kSuccess;
  }

  // libcups looks the destination up before it creates the job and reports a vanished
  // printer as an internal error; ask the server whether the printer is still there.
  ResultCode CreateJobFailure(int saved_errno) {
    ResultCode rc = CupsFailure(saved_errno);
    if (rc != OsError(EIO)) return rc;
    PrinterRecord record;
    ResultCode lookup = ReadPrinter(http_.get(), name_, &record);
    return lookup == OsError(ENODEV) ? lookup : rc;
  }

  // The document request is still open on our connection, so the cancel goes over a fresh
  // one after dropping it; the server then discards the partial document.
  void CancelOpenJob() {
    if (job_id_ == 0) return;
    int job_id = std::exchange(job_id_, 0);
    in_page_ = false;
    http_.reset();
    if (Connect(&http_) == kSuccess) {
      (void)cupsCancelJob2(http_.get(), name_.c_str(), job_id, 0);
    }
  }

  std::string name_;
  HttpPtr http_;
  int job_id_ = 0;  // 0 while no job is open
  bool in_page_ = false;
  std::optional<std::chrono::steady_clock::time_point> stalled_at_;  // see NoteStall
};

class CupsSpooler final : public Spooler {
 public:
  ResultCode ListPrinters(std::vector<PrinterInfo>* printers) override {
    HttpPtr http;
    ResultCode rc = Connect(&http);
    if (rc != kSuccess) return rc;
    IppPtr response;
    rc = Exchange(http.get(), NewRequest(IPP_OP_CUPS_GET_PRINTERS), &response);
    printers->clear();
    if (rc == OsError(ENODEV)) return kSuccess;  // a server without printers says not-found
    if (rc != kSuccess) return rc;
    for (PrinterRecord& record : ReadRecords(response.get())) {
      printers->push_back(std::move(record.info));
    }
    std::sort(printers->begin(), printers->end(),
              [](const PrinterInfo& a, const PrinterInfo& b) { return a.name < b.name; });
    return kSuccess;
  }

  ResultCode OpenPrinter(std::string_view name, std::unique_ptr<Printer>* printer) override {
    if (name.empty()) return OsError(ENODEV);
    HttpPtr http;
    ResultCode rc = Connect(&http);
    if (rc != kSuccess) return rc;
    std::string printer_name(name);
    PrinterRecord record;
    rc = ReadPrinter(http.get(), printer_name, &record);
    if (rc != kSuccess) return rc;
    // Keep the server's spelling: CUPS matches names without regard to case.
    if (!record.info.name.empty()) printer_name = record.info.name;
    *printer = std::make_unique<CupsPrinter>(std::move(printer_name), std::move(http));
    return kSuccess;
  }
};

}  // namespace

std::unique_ptr<Spooler> CreateCupsSpooler() { return std::make_unique<CupsSpooler>(); }

std::unique_ptr<Spooler> CreateSystemSpooler() { return CreateCupsSpooler(); }
