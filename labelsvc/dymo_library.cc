#include "labelsvc/dymo_library.h"

const std::array<const char*, kDymoEntryPointCount> kDymoEntryPointNames = {"ReadLabelFile",
                                                                            "WriteLabelFile",
                                                                            "PrintLabel",
                                                                            "Output",
                                                                            "OutputXY",
                                                                            "DrawLabel",
                                                                            "SetZoom",
                                                                            "SetShadow",
                                                                            "GetLabelInfo",
                                                                            "GetLabelNames",
                                                                            "NewLabel",
                                                                            "IsModified",
                                                                            "SetModified",
                                                                            "AddObject",
                                                                            "EnumLabelObjects",
                                                                            "EnumVariableObjects",
                                                                            "WhichObject",
                                                                            "ObjectsAt",
                                                                            "CopyToClipboard",
                                                                            "PasteFromClipboard",
                                                                            "FindObject",
                                                                            "DeleteLabelObject",
                                                                            "BringObjectToFront",
                                                                            "SendObjectToBack",
                                                                            "SetAttributesEx",
                                                                            "GetAttributesEx",
                                                                            "GetInfo",
                                                                            "SetInfo",
                                                                            "ValidateBarCode"};

namespace {

template <typename F>
void Bind(const DymoSdk& sdk, std::string_view name, F* slot) {
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    if (name == kDymoEntryPointNames[i]) *slot = reinterpret_cast<F>(sdk.addresses[i]);
  }
}

}  // namespace

ResultCode BindDymoLibrary(const std::string& path, DymoSdk* sdk) {
  void* library = LoadDymoLibrary(path);
  if (library == nullptr) return kDymoLibraryMissing;
  *sdk = DymoSdk{};
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    sdk->addresses[i] = DymoLibrarySymbol(library, kDymoEntryPointNames[i]);
  }
  Bind(*sdk, "SetShadow", &sdk->SetShadow);
  Bind(*sdk, "NewLabel", &sdk->NewLabel);
  Bind(*sdk, "AddObject", &sdk->AddObject);
  Bind(*sdk, "FindObject", &sdk->FindObject);
  Bind(*sdk, "DeleteLabelObject", &sdk->DeleteLabelObject);
  Bind(*sdk, "DrawLabel", &sdk->DrawLabel);
  Bind(*sdk, "PrintLabel", &sdk->PrintLabel);
  const bool complete = sdk->SetShadow && sdk->NewLabel && sdk->AddObject && sdk->FindObject &&
                        sdk->DeleteLabelObject && sdk->DrawLabel && sdk->PrintLabel;
  return complete ? kSuccess : kDymoLibraryMissing;
}
