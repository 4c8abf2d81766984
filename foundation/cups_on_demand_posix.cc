// The CUPS client library bound at its first call instead of at start. A program linking
// this file in place of libcups does not map libcups and the thirty libraries it pulls (TLS,
// Kerberos, DNS-SD, D-Bus) before its first reply, only when it first talks to the print
// server. Each CUPS call the spooler makes is defined here and forwards to the library's own,
// looked up once; the library is loaded on the first call and kept. A program that is
// missing libcups then ends at that call, as it would have ended at start.
#include <cups/cups.h>
#include <cups/pwg.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name carries the ABI version, so the loader picks the library whose interface matches these
// declarations.
constexpr char kCupsLibrary[] = "libcups.so.2";

void* CupsLibrary() {
  // The static is initialised once, even when several threads arrive together. RTLD_NOW resolves
  // the library's function references during loading, so an unresolved one shows up here and not
  // in the middle of a print job. RTLD_LOCAL keeps its symbols out of the global scope. The handle
  // is never closed, which keeps the function pointers cached below valid.
  static void* const library = dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
  return library;
}

// The spooler reads errno after a failed call, so binding leaves it as the caller set it.
template <typename Function>
Function Bind(const char* name) {
  const int saved_errno = errno;
  void* library = CupsLibrary();
  // Looking up through the library's handle searches that library and its dependencies, not the
  // program, so a wrapper finds the real function and does not call itself.
  void* symbol = library ? dlsym(library, name) : nullptr;
  if (!symbol) {
    // When loading failed, dlsym was not called, so dlerror still describes the load; otherwise it
    // describes the missing symbol. Null never reaches the wrappers, which therefore call without
    // checking.
    std::fprintf(stderr, "%s: %s\n", kCupsLibrary, dlerror());
    std::abort();
  }
  // Restored before the wrapper makes the real call, so any errno that call sets still reaches the
  // caller.
  errno = saved_errno;
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

const char* cupsServer() {
  // The pattern used by all the wrappers: the static binds on the first call, and later calls go
  // straight through the pointer. The type comes from the CUPS header but the symbol comes from
  // the string, and the compiler does not compare them. A string naming another function would
  // still build and then be called with the wrong signature.
  static const auto call = Bind<decltype(&cupsServer)>("cupsServer");
  return call();
}

int ippPort() {
  static const auto call = Bind<decltype(&ippPort)>("ippPort");
  return call();
}

http_encryption_t cupsEncryption() {
  static const auto call = Bind<decltype(&cupsEncryption)>("cupsEncryption");
  return call();
}

// The status lives inside the library. It describes the preceding request because all wrappers
// share the one handle from CupsLibrary.
ipp_status_t cupsLastError() {
  static const auto call = Bind<decltype(&cupsLastError)>("cupsLastError");
  return call();
}

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addresses, int family,
                     http_encryption_t encryption, int blocking, int msec, int* cancel) {
  static const auto call = Bind<decltype(&httpConnect2)>("httpConnect2");
  // cancel goes on as a pointer, not a value, so the library can see the caller change it while
  // the connection is being made.
  return call(host, port, addresses, family, encryption, blocking, msec, cancel);
}

// The library keeps cb and user_data with the connection and uses them in later calls, so both
// must stay valid for as long as the connection can time out.
void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t cb, void* user_data) {
  static const auto call = Bind<decltype(&httpSetTimeout)>("httpSetTimeout");
  call(http, timeout, cb, user_data);
}

void httpClose(http_t* http) {
  static const auto call = Bind<decltype(&httpClose)>("httpClose");
  call(http);
}

http_uri_status_t httpSeparateURI(http_uri_coding_t decoding, const char* uri, char* scheme,
                                  int schemelen, char* username, int usernamelen, char* host,
                                  int hostlen, int* port, char* resource, int resourcelen) {
  static const auto call = Bind<decltype(&httpSeparateURI)>("httpSeparateURI");
  return call(decoding, uri, scheme, schemelen, username, usernamelen, host, hostlen, port,
              resource, resourcelen);
}

// A variadic call cannot be forwarded as it is: the resource is formatted here in full and
// handed on as "%s", so the library's own checks (its length limit among them) still apply.
http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char* uri, int urilen,
                                   const char* scheme, const char* username, const char* host,
                                   int port, const char* resourcef, ...) {
  // The bound type is itself variadic, so the call below follows the calling convention the
  // library expects.
  static const auto call = Bind<decltype(&httpAssembleURIf)>("httpAssembleURIf");
  std::string resource;
  if (resourcef) {
    va_list args;
    va_start(args, resourcef);
    va_list again;
    // Measuring the length uses up args, so the second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, resourcef, args);
    va_end(args);
    // A zero length or a formatting error leaves resource empty, and the empty text is still
    // handed on.
    if (length > 0) {
      // vsnprintf also writes a terminator, so one extra character is reserved and then removed.
      // For "/printers/%s" with "lab", length is 13, the buffer is 14, and the string ends at 13.
      resource.resize(static_cast<std::size_t>(length) + 1);
      std::vsnprintf(resource.data(), resource.size(), resourcef, again);
      resource.pop_back();
    }
    va_end(again);
  }
  // Passing the finished text as the format would expand it twice: a resource containing "%20"
  // would be read as a conversion. A null resourcef stays null, so the library still sees that no
  // resource was given.
  return call(encoding, uri, urilen, scheme, username, host, port, resourcef ? "%s" : nullptr,
              resource.c_str());
}

ipp_t* ippNewRequest(ipp_op_t op) {
  static const auto call = Bind<decltype(&ippNewRequest)>("ippNewRequest");
  return call(op);
}

void ippDelete(ipp_t* ipp) {
  static const auto call = Bind<decltype(&ippDelete)>("ippDelete");
  call(ipp);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                              const char* language, const char* value) {
  static const auto call = Bind<decltype(&ippAddString)>("ippAddString");
  return call(ipp, group, value_tag, name, language, value);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int num_values, const char* language, const char* const* values) {
  static const auto call = Bind<decltype(&ippAddStrings)>("ippAddStrings");
  return call(ipp, group, value_tag, name, num_values, language, values);
}

// The library frees request whether or not the exchange succeeds, so the caller must not delete it
// afterwards. The returned response belongs to the caller, who releases it with ippDelete.
ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource) {
  static const auto call = Bind<decltype(&cupsDoRequest)>("cupsDoRequest");
  return call(http, request, resource);
}

// The position is stored in the message itself and shared with ippNextAttribute and the two find
// calls, so a search in the middle of a walk moves the walk.
ipp_attribute_t* ippFirstAttribute(ipp_t* ipp) {
  static const auto call = Bind<decltype(&ippFirstAttribute)>("ippFirstAttribute");
  return call(ipp);
}

ipp_attribute_t* ippNextAttribute(ipp_t* ipp) {
  static const auto call = Bind<decltype(&ippNextAttribute)>("ippNextAttribute");
  return call(ipp);
}

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t value_tag) {
  static const auto call = Bind<decltype(&ippFindAttribute)>("ippFindAttribute");
  return call(ipp, name, value_tag);
}

ipp_attribute_t* ippFindNextAttribute(ipp_t* ipp, const char* name, ipp_tag_t value_tag) {
  static const auto call = Bind<decltype(&ippFindNextAttribute)>("ippFindNextAttribute");
  return call(ipp, name, value_tag);
}

// The result is null for the separators between attribute groups, so a walk over a response must
// allow for that.
const char* ippGetName(ipp_attribute_t* attr) {
  static const auto call = Bind<decltype(&ippGetName)>("ippGetName");
  return call(attr);
}

ipp_tag_t ippGetGroupTag(ipp_attribute_t* attr) {
  static const auto call = Bind<decltype(&ippGetGroupTag)>("ippGetGroupTag");
  return call(attr);
}

ipp_tag_t ippGetValueTag(ipp_attribute_t* attr) {
  static const auto call = Bind<decltype(&ippGetValueTag)>("ippGetValueTag");
  return call(attr);
}

int ippGetCount(ipp_attribute_t* attr) {
  static const auto call = Bind<decltype(&ippGetCount)>("ippGetCount");
  return call(attr);
}

// The text belongs to the message and must be copied if it is needed after ippDelete.
const char* ippGetString(ipp_attribute_t* attr, int element, const char** language) {
  static const auto call = Bind<decltype(&ippGetString)>("ippGetString");
  return call(attr, element, language);
}

int ippGetInteger(ipp_attribute_t* attr, int element) {
  static const auto call = Bind<decltype(&ippGetInteger)>("ippGetInteger");
  return call(attr, element);
}

int ippGetResolution(ipp_attribute_t* attr, int element, int* yres, ipp_res_t* units) {
  static const auto call = Bind<decltype(&ippGetResolution)>("ippGetResolution");
  return call(attr, element, yres, units);
}

// The collection remains part of its parent message and must not be deleted separately.
ipp_t* ippGetCollection(ipp_attribute_t* attr, int element) {
  static const auto call = Bind<decltype(&ippGetCollection)>("ippGetCollection");
  return call(attr, element);
}

// The result points into memory the library manages, so the caller does not free it.
pwg_media_t* pwgMediaForPWG(const char* pwg) {
  static const auto call = Bind<decltype(&pwgMediaForPWG)>("pwgMediaForPWG");
  return call(pwg);
}

// Begins the job sequence: the id returned here goes to cupsStartDocument, the data follows
// through cupsWriteRequestData, and cupsFinishDocument closes the document. An id of 0 means that
// no job was created.
int cupsCreateJob(http_t* http, const char* name, const char* title, int num_options,
                  cups_option_t* options) {
  static const auto call = Bind<decltype(&cupsCreateJob)>("cupsCreateJob");
  return call(http, name, title, num_options, options);
}

http_status_t cupsStartDocument(http_t* http, const char* name, int job_id, const char* docname,
                                const char* format, int last_document) {
  static const auto call = Bind<decltype(&cupsStartDocument)>("cupsStartDocument");
  return call(http, name, job_id, docname, format, last_document);
}

// Success is reported as HTTP_STATUS_CONTINUE, not as HTTP_STATUS_OK.
http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length) {
  static const auto call = Bind<decltype(&cupsWriteRequestData)>("cupsWriteRequestData");
  return call(http, buffer, length);
}

// Reads the server's answer to the document, so a rejection may only become visible here, after
// all the writes succeeded.
ipp_status_t cupsFinishDocument(http_t* http, const char* name) {
  static const auto call = Bind<decltype(&cupsFinishDocument)>("cupsFinishDocument");
  return call(http, name);
}

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int job_id, int purge) {
  static const auto call = Bind<decltype(&cupsCancelJob2)>("cupsCancelJob2");
  return call(http, name, job_id, purge);
}
