// A stand-in Labels.dll for the Windows tests only (never shipped): a library written to the
// label SDK's interface that draws into the device context it is given. It logs each call it
// does work for, one line each, to the file LABELS_RECORDER_LOG names, with what DrawLabel
// found in the context (a memory context, its bitmap's size, whether it was still black).
//
// Its drawing, 5 twips per pixel for the 2700 x 720 twips stock: the label's 540 x 144
// pixels white, each object of the label a 20 x 20 black square at (300, 100), and the
// temporary object "Temp123" a red box at (2, 3) of 50 x 10 pixels for a text, 10 x 50 for
// a barcode. So a text measures 54 x 16 pixels (270 x 80 twips) and a barcode 14 x 56
// (70 x 280 twips).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "labelsvc/labels/labels_api.h"

namespace {

struct Object {
  std::string kind;
  std::string name;
};
std::vector<Object> g_objects;  // the current label's; a deleted one keeps its slot, unnamed

void Log(const std::string& line) {
  const char* path = std::getenv("LABELS_RECORDER_LOG");
  if (path == nullptr) return;
  FILE* file = std::fopen(path, "ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void Fill(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  const RECT rect{x, y, x + width, y + height};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

std::string Describe(HDC dc) {
  const DWORD type = GetObjectType(dc);
  std::string text = type == OBJ_MEMDC ? "memory context" : "context type " + std::to_string(type);
  BITMAP bitmap{};
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
  if (selected != nullptr && GetObject(selected, sizeof bitmap, &bitmap) == sizeof bitmap) {
    text += ", bitmap " + std::to_string(bitmap.bmWidth) + " x " + std::to_string(bitmap.bmHeight);
  }
  const bool black =
      GetPixel(dc, 0, 0) == 0 && GetPixel(dc, 600, 200) == 0 && GetPixel(dc, 1999, 1999) == 0;
  return text + (black ? ", black" : ", not black");
}

}  // namespace

extern "C" {

int SetShadow(int on) {
  Log("SetShadow " + std::to_string(on));
  return kLabelsOk;
}

int NewLabel(const char* stock_name) {
  g_objects.clear();
  Log(std::string("NewLabel ") + stock_name);
  return kLabelsOk;
}

int AddObject(const char* kind, const char* name, LabelsRect position, int angle,
              const void* record) {
  std::string line = std::string("AddObject ") + kind + " " + name + " {" +
                     std::to_string(position.x) + ", " + std::to_string(position.y) + ", " +
                     std::to_string(position.width) + ", " + std::to_string(position.height) +
                     "} " + std::to_string(angle);
  if (std::string(kind) == "TEXT") {
    const LabelsTextRecord* text = static_cast<const LabelsTextRef*>(record)->record;
    char colours[40];
    std::snprintf(colours, sizeof colours, " %06lX/%08lX",
                  static_cast<unsigned long>(text->foreground),
                  static_cast<unsigned long>(text->background));
    line += std::string(" \"") + text->text + "\"" + colours;
  } else if (std::string(kind) == "BARCODE") {
    line += std::string(" \"") + static_cast<const LabelsBarcodeRecord*>(record)->text + "\"";
  }
  Log(line);
  g_objects.push_back({kind, name});
  return kLabelsOk;
}

intptr_t FindObject(const char* name) {
  for (size_t i = 0; i < g_objects.size(); ++i) {
    if (g_objects[i].name == name) {
      Log(std::string("FindObject ") + name + " = " + std::to_string(i + 1));
      return static_cast<intptr_t>(i + 1);
    }
  }
  Log(std::string("FindObject ") + name + " = 0");
  return 0;
}

int DeleteLabelObject(intptr_t object) {
  Log("DeleteLabelObject " + std::to_string(object));
  if (object < 1 || static_cast<size_t>(object) > g_objects.size()) return kLabelsNotFound;
  g_objects[static_cast<size_t>(object) - 1] = Object{};
  return kLabelsOk;
}

int DrawLabel(LabelsDrawContext target) {
  HDC dc = reinterpret_cast<HDC>(target);
  Log("DrawLabel " + Describe(dc));
  Fill(dc, 0, 0, 540, 144, RGB(255, 255, 255));
  for (const Object& object : g_objects) {
    if (object.name == "Temp123") {
      const bool text = object.kind == "TEXT";
      Fill(dc, 2, 3, text ? 50 : 10, text ? 10 : 50, RGB(255, 0, 0));
    } else if (!object.name.empty()) {
      Fill(dc, 300, 100, 20, 20, RGB(0, 0, 0));
    }
  }
  return kLabelsOk;
}

int PrintLabel(const char* printer, int reserved1, int copies, int reserved2) {
  Log(std::string("PrintLabel ") + printer + " " + std::to_string(reserved1) + " " +
      std::to_string(copies) + " " + std::to_string(reserved2));
  return kLabelsOk;
}

#define LABELS_UNUSED_ENTRY(name) \
  int name(void) { return kLabelsNotSupported; }
LABELS_UNUSED_ENTRY(ReadLabelFile)
LABELS_UNUSED_ENTRY(WriteLabelFile)
LABELS_UNUSED_ENTRY(Output)
LABELS_UNUSED_ENTRY(OutputXY)
LABELS_UNUSED_ENTRY(SetZoom)
LABELS_UNUSED_ENTRY(GetLabelInfo)
LABELS_UNUSED_ENTRY(GetLabelNames)
LABELS_UNUSED_ENTRY(IsModified)
LABELS_UNUSED_ENTRY(SetModified)
LABELS_UNUSED_ENTRY(EnumLabelObjects)
LABELS_UNUSED_ENTRY(EnumVariableObjects)
LABELS_UNUSED_ENTRY(WhichObject)
LABELS_UNUSED_ENTRY(ObjectsAt)
LABELS_UNUSED_ENTRY(CopyToClipboard)
LABELS_UNUSED_ENTRY(PasteFromClipboard)
LABELS_UNUSED_ENTRY(BringObjectToFront)
LABELS_UNUSED_ENTRY(SendObjectToBack)
LABELS_UNUSED_ENTRY(SetAttributesEx)
LABELS_UNUSED_ENTRY(GetAttributesEx)
LABELS_UNUSED_ENTRY(GetInfo)
LABELS_UNUSED_ENTRY(SetInfo)
LABELS_UNUSED_ENTRY(ValidateBarCode)

}  // extern "C"
