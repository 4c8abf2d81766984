// The label the entry points work on: one per process, as the service expects of its label
// SDK. Empty until NewLabel finds a stock.
#pragma once

#include <optional>

#include "labelsvc/labels/label_model.h"

namespace labels {

std::optional<Label>& CurrentLabel();

/// Makes the platform's DrawLabel forget what it kept of its last drawing (a new label).
void ForgetDrawing();

}  // namespace labels
