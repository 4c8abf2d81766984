/*
 * Loads the label library on demand and fills a DymoSdk with its entry points. Bind first resolves
 * the whole name table into an address array, then picks seven of those addresses by name for the
 * typed slots that callers use. A library lacking one of the seven is reported like one that
 * cannot be loaded, while the other names may stay unresolved.
 */
#include "labelsvc/dymo_library.h"

// An entry's index here is also its index in DymoSdk::addresses, so "NewLabel" lands in
// addresses[10]. Keep the number of names equal to kDymoEntryPointCount: a shorter list still
// compiles, but ends in null pointers that the name comparison below must not meet.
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

// F is deduced from the slot, so the slot's declared type alone decides how the address is called;
// nothing compares it with the exported function. A name that is not in the table leaves the slot
// unchanged.
template <typename F>
void BindEntryPoint(const DymoSdk& sdk, std::string_view name, F* slot) {
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    if (name == kDymoEntryPointNames[i]) *slot = reinterpret_cast<F>(sdk.addresses[i]);
  }
}

}  // namespace

// The loaded library is kept, so a second Bind resolves the names again without loading, and a
// failed load is tried again on the next call. When loading fails, *sdk is left untouched.
ResultCode DymoLibrary::Bind(DymoSdk* sdk) {
  if (library_ == nullptr) library_ = LoadDymoLibrary(path_);
  if (library_ == nullptr) return kDymoLibraryMissing;
  *sdk = DymoSdk{};
  for (int i = 0; i < kDymoEntryPointCount; ++i) {
    sdk->addresses[i] = DymoLibrarySymbol(library_, kDymoEntryPointNames[i]);
  }
  // These lookups read sdk->addresses, so they must follow the loop that fills it.
  BindEntryPoint(*sdk, "SetShadow", &sdk->SetShadow);
  BindEntryPoint(*sdk, "NewLabel", &sdk->NewLabel);
  BindEntryPoint(*sdk, "AddObject", &sdk->AddObject);
  BindEntryPoint(*sdk, "FindObject", &sdk->FindObject);
  BindEntryPoint(*sdk, "DeleteLabelObject", &sdk->DeleteLabelObject);
  BindEntryPoint(*sdk, "DrawLabel", &sdk->DrawLabel);
  BindEntryPoint(*sdk, "PrintLabel", &sdk->PrintLabel);
  const bool complete = sdk->SetShadow && sdk->NewLabel && sdk->AddObject && sdk->FindObject &&
                        sdk->DeleteLabelObject && sdk->DrawLabel && sdk->PrintLabel;
  // An incomplete library still leaves the slots that were found filled in, so the return value
  // has to be checked before using them.
  return complete ? kSuccess : kDymoLibraryMissing;
}
