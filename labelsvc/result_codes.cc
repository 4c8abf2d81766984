/*
 * Holds the texts for the label service's own result codes and hands them, as one shared table, to
 * the common error formatter.
 */
#include "labelsvc/result_codes.h"

#include <array>

namespace labelsvc {
namespace {
constexpr std::size_t kErrorTextCapacity = 255;

// Each number must equal its constant in the header: SetPaper returns kBadPaperType, 212, and the
// row with 212 supplies the text. A new code needs a row here and a larger array size; a size
// without its row would leave a zero-filled entry.
constexpr std::array<ErrorEntry, 18> kEntries{{
    {200, "Bad JSON format"},
    {201, "Can not allocate memory for file"},
    {202, "Param 'unit' in Template is absent"},
    {203, "Param 'unit' in Template is incorrect, must be 'inch' or 'dot' or 'mm'"},
    {204, "Param 'template' is absent"},
    {205, "Param 'printerName' is absent"},
    {206, "Param 'orientation' in Template is incorrect, must be '0' or '90' or '180' or '270'."},
    {207, "Param 'revedse' in Template is incorrect, must be 'N' or 'R' or 'Y'."},
    {208, "Param 'humen' in Template is incorrect, must be 'N' or 'B' or 'Y'."},
    {209, "Bad XML format"},
    {210, "Param 'width' in Template is absent"},
    {211, "Param 'height' in Template is absent"},
    {212, "Param 'paperType' is incorrect, must be 'continuous' or 'label' or 'blackLine'."},
    {213, "Unknown type of printer"},
    {214, "labels.dll not found"},
    {215, "Pic not found"},
    {216, "Template not found"},
    {217, "Fonts.ini not found"},
}};
}  // namespace

const ServiceErrorTable& ErrorTable() {
  // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
  // callers may hold the reference.
  static const ServiceErrorTable table{kEntries, nullptr};
  return table;
}

std::string ErrorText(ResultCode code) {
  return formatErrorText(code, ErrorTable(), kErrorTextCapacity);
}

}  // namespace labelsvc
