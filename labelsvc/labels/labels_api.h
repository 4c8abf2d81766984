// The C interface of the label rendering library liblabels.so, the component labelsvc loads
// at run time from its own folder and binds by name (dlopen + dlsym of the 29 names below).
//
// Only seven entry points do work: SetShadow, NewLabel, AddObject, FindObject,
// DeleteLabelObject, DrawLabel and PrintLabel. The other 22 exist so that every name the
// service looks up resolves; they take no arguments, do nothing and return
// kLabelsNotSupported.
//
// Lengths are twips (1/1440 inch). Angles are degrees counter-clockwise (0, 90, 180, 270).
// Colours are 0x00BBGGRR values; a background whose top byte is nonzero is transparent.
// Not thread-safe: one thread drives the library.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Result codes of the entry points.
enum {
  kLabelsOk = 0,
  kLabelsNotSupported = -1,   // the entry point exists but does nothing
  kLabelsNoLabel = -2,        // NewLabel has not made a label (or its stock was not found)
  kLabelsBadArgument = -3,    // unknown object kind, angle, barcode type, null pointer
  kLabelsNotFound = -4,       // no object with that name / handle
  kLabelsPrintFailed = -5,    // rendering or the CUPS submission failed
  kLabelsNoSuchPrinter = -6,  // the print server does not know the printer
};

/// Object position {x, y, width, height} in twips, passed by value. A width or height of
/// 100000 or more means "as large as the content": the object takes its natural size.
typedef struct LabelsRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} LabelsRect;

/// TEXT: the record AddObject receives is a LabelsTextRef pointing at this.
typedef struct LabelsTextRecord {
  const char* text;        // UTF-8, NUL-terminated
  char font[64];           // pango font description, e.g. "DejaVu Sans Bold 10"; "" = default
  char reserved_text[64];  // always empty
  uint32_t flags;          // 0x80000000, | 0x2 when turned upside down or sideways (informative)
  uint32_t mode;           // 2 for 180 degrees, else 0 (informative; the angle decides)
  uint32_t reserved1[2];
  uint32_t foreground;  // text colour
  uint32_t background;  // box colour behind the text; top byte nonzero = none
  uint32_t reserved2[2];
} LabelsTextRecord;

typedef struct LabelsTextRef {
  const LabelsTextRecord* record;
  uint32_t reserved;
} LabelsTextRef;

/// BARCODE record. type is the DYMO barcode type number (see BarcodeTypes in the README):
/// 0 Code 39, 1 Code 39 with check digit, 2 Code 128 auto, 3 Code 128 A, 4 Code 128 B,
/// 5 Code 128 C, 7 UPC-A, 8 UPC-E, 9 EAN-8, 10 EAN-13, 11 Codabar, 12 POSTNET,
/// 18 Japanese Post, 19 PLANET. Other numbers are refused with kLabelsBadArgument.
typedef struct LabelsBarcodeRecord {
  char text[256];
  char reserved_text[64];
  uint32_t text_position;  // human-readable line: 0 none, 1 above the bars, 2 below
  uint32_t type;
  uint32_t bar_width_step;  // narrow bar = 14 + 7 * step twips
  uint32_t rotation;        // 2 for 90 and 180 degrees (informative; the angle decides)
  uint32_t reserved;
} LabelsBarcodeRecord;

/// RECTANGLE record {fill, line width class, 0, 0}: fill 0 draws the outline only.
typedef struct LabelsRectangleRecord {
  uint32_t fill;
  uint32_t width_class;  // 1..5, see LINE
  uint32_t reserved[2];
} LabelsRectangleRecord;

/// LINE record: a line of `length` twips from the position's (x, y), rightwards or (vertical
/// 1) downwards, as thick as its width class: 1 = 15, 2 = 30, 3 = 50, 4 = 80, 5 = 120 twips.
typedef struct LabelsLineRecord {
  uint32_t length;
  uint32_t vertical;
  uint32_t width_class;
  uint32_t reserved;
} LabelsLineRecord;

/// GRAPHIC record: a BMP or PNG file, scaled to the position's width and height.
typedef struct LabelsGraphicRecord {
  uint32_t reserved0;
  char path[260];
  uint32_t reserved[5];
} LabelsGraphicRecord;

/// The off-screen pixel buffer DrawLabel draws into on Linux: 32-bit pixels 0xAARRGGBB, row by row.
/// DrawLabel paints the label's area white and its objects on top, from the origin, at
/// kLabelsScreenDpi (less if the label would not fit), and leaves other pixels unchanged.
/// Every pixel it paints has the top byte 0xFF, so black ink inside the label is nonzero
/// and a buffer that starts at 0 shows the label's extent.
typedef struct LabelsDrawTarget {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t stride_bytes;
} LabelsDrawTarget;

enum { kLabelsScreenDpi = 288 };  // 5 twips per pixel

/// What DrawLabel draws into: on Windows a device context (HDC), elsewhere a pixel buffer.
/// labelsvc measures objects by drawing the label into two black 2000 x 2000 memory bitmaps
/// (before and after adding one) and comparing them, so DrawLabel paints the label's area
/// and its objects from the context's origin, at any resolution up to 2000 pixels a side,
/// and leaves other pixels unchanged. A row or column of the label that comes out all black
/// (0x000000) reads as the label's end: ink drawn as a nonzero near-black avoids that.
#ifdef _WIN32
typedef struct HDC__* LabelsDrawContext;  // the HDC of <windows.h> (STRICT handles)
#else
typedef const LabelsDrawTarget* LabelsDrawContext;
#endif

/// Labels.def lines (the current directory's) describe the stocks; makes a new, empty
/// current label of the named stock.
int SetShadow(int on);
int NewLabel(const char* stock_name);
/// kind: "TEXT", "BARCODE", "RECTANGLE", "LINE", "GRAPHIC"; record as above (copied).
int AddObject(const char* kind, const char* name, LabelsRect position, int angle,
              const void* record);
/// The handle of the first object with that name, or 0.
intptr_t FindObject(const char* name);
int DeleteLabelObject(intptr_t object);
int DrawLabel(LabelsDrawContext target);
/// Renders the label at the printer's resolution (printer-resolution-default, else 300 dpi)
/// and submits it to CUPS (the server named by CUPS_SERVER) as a job of the label's page
/// size in the printer's feed direction, one page per copy: CUPS raster of the label's dots
/// when the queue takes it (its driver then prints it as it is), else PDF.
int PrintLabel(const char* printer, int reserved1, int copies, int reserved2);

int ReadLabelFile(void);
int WriteLabelFile(void);
int Output(void);
int OutputXY(void);
int SetZoom(void);
int GetLabelInfo(void);
int GetLabelNames(void);
int IsModified(void);
int SetModified(void);
int EnumLabelObjects(void);
int EnumVariableObjects(void);
int WhichObject(void);
int ObjectsAt(void);
int CopyToClipboard(void);
int PasteFromClipboard(void);
int BringObjectToFront(void);
int SendObjectToBack(void);
int SetAttributesEx(void);
int GetAttributesEx(void);
int GetInfo(void);
int SetInfo(void);
int ValidateBarCode(void);

#ifdef __cplusplus
}
#endif
