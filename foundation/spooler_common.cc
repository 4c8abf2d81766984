#include "foundation/spooler.h"

ResultCode SendRawJob(Spooler& spooler, std::string_view name, std::string_view document_name,
                      std::string_view bytes) {
  std::unique_ptr<Printer> printer;
  ResultCode rc = spooler.OpenPrinter(name, &printer);
  if (rc != kSuccess) return rc;
  rc = printer->StartDoc(document_name);
  if (rc != kSuccess) return rc;
  rc = printer->StartPage();
  if (rc == kSuccess) rc = printer->Write(bytes);
  if (rc == kSuccess) rc = printer->EndPage();
  if (rc == kSuccess) rc = printer->EndDoc();
  return rc;
}
