// The EPL2 label job: a template, its substitutions and a copies count turned into the
// command text a Zebra printer takes. Pure: no printer, no spooler; pictures are read from
// their files.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/result_code.h"
#include "labelsvc/epl2_job.h"
#include "labelsvc/substitutions.h"

/// Header, one command per text, barcode, rect, line and pic element in template order,
/// then "P<copies>". `dpi` is the printer's resolution (positive). Returns 0, an error of
/// the root (202, 203, 209, 210, 211), the deferred error of the first failing element
/// (206, 207, 208, 209, 215, picture read errors: the walk stops there), 200 for text or
/// barcode data that cannot stand inside an EPL2 quoted field (a control byte, a bare
/// double quote, a trailing unpaired backslash), or
/// os_error::kNoBufferSpace when the job would outgrow its buffer. On failure the job must not be
/// sent.
[[nodiscard]] ResultCode RenderEpl2Label(std::string_view template_text,
                                         const SubstitutionList& substitutions,
                                         std::uint32_t copies, int dpi, Epl2Job* job);
