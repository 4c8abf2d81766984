// PNG pixels through cairo's PNG reader, fed from memory.
//
// cairo is loaded when the first PNG arrives, not linked: it pulls some twenty libraries
// (X11, fontconfig, freetype, pixman) that every start of a service would otherwise map
// and relocate before reading its first request. Without it PNG pictures are refused.
#include <cairo.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <optional>

#include "foundation/png_pixels.h"

namespace {

struct Cursor {
  std::string_view rest;
};

cairo_status_t ReadChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<Cursor*>(closure);
  if (length > cursor->rest.size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->rest.data(), length);
  cursor->rest.remove_prefix(length);
  return CAIRO_STATUS_SUCCESS;
}

// The cairo calls the decoder makes, bound from the library loaded at first use.
struct CairoPngCalls {
  decltype(&cairo_image_surface_create_from_png_stream) create_from_png_stream = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_flush) surface_flush = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_image_surface_get_format) get_format = nullptr;
  decltype(&cairo_image_surface_get_width) get_width = nullptr;
  decltype(&cairo_image_surface_get_height) get_height = nullptr;
  decltype(&cairo_image_surface_get_stride) get_stride = nullptr;
  decltype(&cairo_image_surface_get_data) get_data = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

std::optional<CairoPngCalls> BindCairo() {
  // Kept for the life of the process, like every library the services load.
  void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return std::nullopt;
  CairoPngCalls calls;
  const bool bound =
      Bind(library, "cairo_image_surface_create_from_png_stream", &calls.create_from_png_stream) &&
      Bind(library, "cairo_surface_status", &calls.surface_status) &&
      Bind(library, "cairo_surface_flush", &calls.surface_flush) &&
      Bind(library, "cairo_surface_destroy", &calls.surface_destroy) &&
      Bind(library, "cairo_image_surface_get_format", &calls.get_format) &&
      Bind(library, "cairo_image_surface_get_width", &calls.get_width) &&
      Bind(library, "cairo_image_surface_get_height", &calls.get_height) &&
      Bind(library, "cairo_image_surface_get_stride", &calls.get_stride) &&
      Bind(library, "cairo_image_surface_get_data", &calls.get_data);
  if (!bound) return std::nullopt;
  return calls;
}

// Null when cairo cannot be loaded.
const CairoPngCalls* Cairo() {
  static const std::optional<CairoPngCalls> calls = BindCairo();
  return calls ? &*calls : nullptr;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { Cairo()->surface_destroy(s); }
};

}  // namespace

bool DecodePngPixels(std::string_view png, const PngSize& size, std::vector<std::uint32_t>* argb) {
  const CairoPngCalls* cairo = Cairo();
  if (!cairo) return false;
  Cursor cursor{png};
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo->create_from_png_stream(ReadChunk, &cursor));
  if (cairo->surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  const cairo_format_t format = cairo->get_format(surface.get());
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  cairo->surface_flush(surface.get());
  const int w = cairo->get_width(surface.get());
  const int h = cairo->get_height(surface.get());
  if (static_cast<std::uint64_t>(w) != size.width || static_cast<std::uint64_t>(h) != size.height)
    return false;
  const int stride = cairo->get_stride(surface.get());
  const unsigned char* data = cairo->get_data(surface.get());
  // RGB24 leaves the top byte undefined: such a picture is opaque.
  const std::uint32_t opaque = format == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0;
  argb->resize(std::size_t{size.width} * size.height);
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) (*argb)[static_cast<std::size_t>(y) * w + x] = row[x] | opaque;
  }
  return true;
}
