# The process tests once more against the Windows programs, under wine: configure the Linux
# build with -DPOS_WINDOWS_BIN_DIR=<build-windows/bin> (scripts/test.sh does unless
# POS_WINE_TESTS=0). One prefix for the run, made fresh by the first test and removed by the
# last; the cases run one at a time, as the prefix's COM port links are shared.
set(POS_WINDOWS_BIN_DIR "" CACHE PATH "Folder of the Windows programs to test under wine")
if(NOT POS_WINDOWS_BIN_DIR)
  return()
endif()

set(POS_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME wine_prefix_start
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh start ${POS_WINE_PREFIX}
    ${POS_WINDOWS_BIN_DIR})
add_test(NAME wine_prefix_stop
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh stop ${POS_WINE_PREFIX})
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)

# Device discovery under wine (Wine 8.0): EnumPrinters lists the print server's queues,
# but each with the queue name as its description and as its driver name, the port
# "CUPS:<queue>", 300 dpi and status 0; the COM ports present are listed through the Setup
# API only once the harness registers them as Ports-class devices (MapWinePort: wine's own
# Setup API lists none). The description and driver cases run on Linux only, below.
#
# Each suite with the cases wine cannot show left out; every one of them runs against the
# Linux build. Why each is left out:
# - DisplayProcessTest.ClaimedDisplayIsExclusive: wine does not refuse a second open of a
#   COM port.
# - PeriphsvcOutput.*: spawns the program itself rather than through the harness.
# - ReceiptProcessTest.AnUnknownDriverTakesTheDefaultProfile: wine's winspool gives the queue
#   name as the driver name, so a queue's profile comes from its name or the default only
#   (the suite's default profile holds the Epson init bytes under wine for that reason).
# - ReceiptProcessTest.ImagesAreScaledToThePrintableWidth: wine's default device mode reports
#   300 dpi, not the queue's 180, so the printable width in dots differs.
# - ReceiptProcessTest.PrinterStates, StatusQueriesNeverTouchAReceipt: wine's winspool gives
#   status 0 for a stopped queue and passes on none of the printer's state reasons.
# - ReceiptProcessTest.NetworkPrinterReportsDrawerAndPaper, SilentOrGarbledPrinterChangesNothing:
#   wine's winspool gives every CUPS queue the port "CUPS:<queue>", never the printer's
#   network address, so no status is asked of the printer. TcpIpPortTest (in the same
#   suite) registers Standard TCP/IP port entries itself and asks through them instead.
# - ReceiptProcessTest.AHungPrintServerHoldsNothingForLong: the wait it checks is the CUPS
#   spooler's; wine's winspool waits on the print server as libcups does by default.
# - ReceiptProcessTest.TheDeviceListFollowsThePrintServer: wine's winspool gives the queue name
#   as the description, and keeps listing queues removed from the print server.
# - LabelProcessTest.RequestSplitAcrossWritesIsAnsweredOnce: after the other suites, the
#   program's start (the suite's first) takes about 12 s under wine: it launches wine's
#   explorer.exe /desktop and waits about 10 s on it before it first reads its input, so the
#   reply cannot come within the case's 10 s. No request is lost and the joining is not at
#   fault: that first read returns both writes and the following "\r\n" at once, and each
#   is answered. The suite's other cases, started once the desktop is up, hold.
# - LabelCupsTest.MillimetreLabelReachesThePrinter, ThreeLabelRequestSendsTwoJobsInOrder:
#   wine's default device mode reports 300 dpi, not the queue's resolution; and it submits
#   a RAW document to a queue made from a PPD without the raw option, so CUPS filters it.
# - LabelCupsTest.ControlBytesAndBareQuotesInDataSendNothing: its closing label's dimensions
#   come from the queue's resolution, which wine's default device mode gives as 300 dpi.
# - ImportTest.ANewerFileRenamedOverTheNameIsNeverRemovedUnread: the test's producer holds
#   the file with flock, which Windows programs do not see (their exclusion is the open
#   without sharing: the held-file case drives a Windows producer, hold_file.exe, instead).
# - ImportTest.ACopyIntoAFullErrorFolderLeavesNothingThere: the case plants a dangling Unix
#   link as the copy's temporary name; wine's DeleteFile reports such a link as not found and
#   leaves it, so the copy is refused on every scan (Windows has no such links to plant).
# - LabelCupsTest.SerialPrinterStatus, UsbPrinterStatus: wine's winspool gives every CUPS
#   queue the port "CUPS:<queue>", never a COM or USB port.
# - dymo_output_cups_tests stays a Linux suite: it holds the barcode's first dot to the exact
#   dot; dymo_process_tests holds both builds to the template's places within a named
#   tolerance (GDI and cairo glyph edges, measurement at 288 dpi printed at 300).
# - NginxTransferTest.DownloadsOverHttpsCheckingTheAddress: wine's SSL chain policy matches
#   the server name against the certificate's DNS names only, never an address against its
#   IP entries, so https://127.0.0.1 is refused with 215.
set(POS_WINE_SUITES
  "periphsvc_display_tests|-DisplayProcessTest.ClaimedDisplayIsExclusive:PeriphsvcOutput.*"
  "pinpadsvc_pty_tests|*"
  "periphsvc_receipt_tests|-ReceiptProcessTest.AnUnknownDriverTakesTheDefaultProfile:ReceiptProcessTest.ImagesAreScaledToThePrintableWidth:ReceiptProcessTest.PrinterStates:ReceiptProcessTest.StatusQueriesNeverTouchAReceipt:ReceiptProcessTest.NetworkPrinterReportsDrawerAndPaper:ReceiptProcessTest.SilentOrGarbledPrinterChangesNothing:ReceiptProcessTest.TheDeviceListFollowsThePrintServer:ReceiptProcessTest.AHungPrintServerHoldsNothingForLong"
  "labelsvc_process_tests|-LabelProcessTest.RequestSplitAcrossWritesIsAnsweredOnce"
  "fetchsvc_service_tests|-NginxTransferTest.DownloadsOverHttpsCheckingTheAddress"
  "dbfeeder_service_tests|-ImportTest.ANewerFileRenamedOverTheNameIsNeverRemovedUnread:ImportTest.ACopyIntoAFullErrorFolderLeavesNothingThere"
  "dymo_process_tests|*"
  "labelsvc_cups_tests|-LabelCupsTest.MillimetreLabelReachesThePrinter:LabelCupsTest.ThreeLabelRequestSendsTwoJobsInOrder:LabelCupsTest.ControlBytesAndBareQuotesInDataSendNothing:LabelCupsTest.SerialPrinterStatus:LabelCupsTest.UsbPrinterStatus"
)
foreach(suite ${POS_WINE_SUITES})
  string(REPLACE "|" ";" parts "${suite}")
  list(GET parts 0 target)
  list(GET parts 1 filter)
  if(TARGET ${target})
    add_test(NAME wine_${target} COMMAND ${target} --gtest_filter=${filter})
    set_tests_properties(wine_${target} PROPERTIES
      ENVIRONMENT "POS_WINDOWS_BIN_DIR=${POS_WINDOWS_BIN_DIR};WINEPREFIX=${POS_WINE_PREFIX};WINEDEBUG=-all;DISPLAY="
      FIXTURES_REQUIRED wine_prefix
      RESOURCE_LOCK wine_prefix
      TIMEOUT 600)
  endif()
endforeach()
