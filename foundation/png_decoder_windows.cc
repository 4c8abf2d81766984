// PNG pixels through the Windows Imaging Component, fed from memory. They come out as
// straight BGRA and are premultiplied with cairo's rounding, so a PNG gives the same grey
// levels, and so the same printed dots, as on Linux.
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "foundation/png_pixels.h"

namespace {

// Owns one COM interface pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() { return &p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread while decoding; a thread that already has it keeps its model.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  [[nodiscard]] bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// cairo's premultiplication: alpha * colour / 255, rounded.
std::uint32_t Premultiply(std::uint32_t alpha, std::uint32_t colour) {
  const std::uint32_t t = alpha * colour + 0x80;
  return ((t >> 8) + t) >> 8;
}

bool DecodeBgra(std::string_view b, std::uint32_t width, std::uint32_t height,
                std::vector<BYTE>* bgra) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())))) {
    return false;
  }
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(b.data())),
                                          static_cast<DWORD>(b.size())))) {
    return false;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), &GUID_ContainerFormatPng,
                                              WICDecodeMetadataCacheOnDemand, decoder.out()))) {
    return false;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
  UINT w = 0, h = 0;
  if (FAILED(frame->GetSize(&w, &h)) || w != width || h != height) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  const std::size_t stride = std::size_t{width} * 4;
  bgra->resize(stride * height);
  return SUCCEEDED(converter->CopyPixels(nullptr, static_cast<UINT>(stride),
                                         static_cast<UINT>(bgra->size()), bgra->data()));
}

}  // namespace

bool DecodePngPixels(std::string_view png, const PngSize& size, std::vector<std::uint32_t>* argb) {
  if (png.size() > MAXDWORD) return false;
  const ComScope com;
  if (!com.usable()) return false;
  std::vector<BYTE> bgra;
  if (!DecodeBgra(png, size.width, size.height, &bgra)) return false;
  argb->resize(std::size_t{size.width} * size.height);
  for (std::size_t i = 0; i < argb->size(); ++i) {
    const BYTE* p = &bgra[i * 4];
    const std::uint32_t a = p[3];
    (*argb)[i] =
        a << 24 | Premultiply(a, p[2]) << 16 | Premultiply(a, p[1]) << 8 | Premultiply(a, p[0]);
  }
  return true;
}
