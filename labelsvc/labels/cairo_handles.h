// Owning handles for the cairo objects the painters and the print path make.
#pragma once

#include <cairo.h>

#include <memory>

namespace labels {

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

/// A surface, destroyed with its owner.
using Surface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
/// A drawing context, destroyed with its owner.
using Context = std::unique_ptr<cairo_t, CairoContextDeleter>;

}  // namespace labels
