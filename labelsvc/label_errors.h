// The former names of the label service's result codes (labelsvc/result_codes.h), for the
// template, picture and DYMO sources that still use them.
#pragma once

#include <string>

#include "labelsvc/result_codes.h"

namespace label_error = labelsvc;

[[nodiscard]] inline std::string LabelErrorText(ResultCode code) {
  return labelsvc::ErrorText(code);
}
