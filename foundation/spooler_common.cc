/*
 * Runs a RAW job as a chain of Printer calls in which each step goes ahead only if the one before
 * it succeeded.
 */
#include "foundation/spooler.h"

ResultCode StartRawJob(Printer& printer, std::string_view document_name) {
  ResultCode rc = printer.StartDoc(document_name);
  if (rc == kSuccess) rc = printer.StartPage();
  return rc;
}

ResultCode EndRawJob(Printer& printer) {
  ResultCode rc = printer.EndPage();
  if (rc == kSuccess) rc = printer.EndDoc();
  return rc;
}

ResultCode SendRawJobOn(Printer& printer, std::string_view document_name, std::string_view bytes) {
  ResultCode rc = StartRawJob(printer, document_name);
  if (rc == kSuccess) rc = printer.Write(bytes);
  // After a failed Write neither EndPage nor EndDoc runs; the job stays open until the Printer is
  // destroyed.
  if (rc == kSuccess) rc = EndRawJob(printer);
  return rc;
}

ResultCode SendRawJob(Spooler& spooler, std::string_view name, std::string_view document_name,
                      std::string_view bytes) {
  std::unique_ptr<Printer> printer;
  ResultCode rc = spooler.OpenPrinter(name, &printer);
  if (rc != kSuccess) return rc;
  return SendRawJobOn(*printer, document_name, bytes);
}
