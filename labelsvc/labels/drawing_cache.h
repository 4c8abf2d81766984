// DrawLabel's memory of its last drawing. The service measures a turned text by drawing the
// label before and after adding the text at the origin, so consecutive drawings share every
// object but the last one or two; drawing them all each time made a label of n turned texts
// cost n^2 objects. The cache keeps the pixels of the paper and of every object but the last
// as they were drawn onto a target that was zero there, and a later drawing of a label whose
// objects begin with the same ones, at the same size, starts from those pixels and draws
// only the rest.
//
// The pixels are exactly those of drawing every object: the same operations on the same
// pixel values. Only pixels some cached object may have touched are taken from the cache,
// and only where the paper, which is opaque, covers them or the target is zero as it was
// when they were cached; elsewhere the label is drawn in full.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "labelsvc/labels/label_model.h"
#include "labelsvc/labels/labels_api.h"

namespace labels {

/// A rectangle of device pixels, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  void Add(const PixelBox& other);
  PixelBox Within(int width, int height) const;
};

/// The device pixels painting `object` at `dpi` may change: its ink extents, rounded out by
/// a margin for antialiasing and glyph placement. Empty when it draws nothing.
PixelBox ObjectPixelBox(const LabelObject& object, double dpi);

class DrawingCache {
 public:
  /// Draws `label` at `dpi` into `target` as RenderLabel does onto a surface over its
  /// pixels. REQUIRES: a target DrawLabel accepts.
  void Draw(const Label& label, double dpi, const LabelsDrawTarget& target);
  /// Objects the last Draw painted (the rest came from the cache).
  std::size_t objects_painted() const { return objects_painted_; }
  /// Forgets the cached drawing and gives its memory back (a new label, a printed one).
  void Clear();

 private:
  bool Matches(const Label& label, double dpi, const LabelsDrawTarget& target) const;
  void Store(const Label& label, std::size_t objects, double dpi, const PixelBox& box,
             const LabelsDrawTarget& target);
  void Restore(const LabelsDrawTarget& target) const;

  // What the pixels show: the paper of this size at this dpi with these objects on it, as
  // drawn onto a target of this geometry.
  int width_ = 0, height_ = 0, stride_bytes_ = 0;
  double dpi_ = 0;
  int stock_width_ = 0, stock_height_ = 0;
  std::vector<intptr_t> handles_;
  PixelBox box_;                  // every pixel those may have changed
  std::vector<uint32_t> pixels_;  // box_'s pixels, row by row; empty when nothing is cached
  bool valid_ = false;
  std::size_t objects_painted_ = 0;
};

}  // namespace labels
