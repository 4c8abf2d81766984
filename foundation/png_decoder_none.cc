// Builds without cairo (Windows for now) read no PNG pictures: such a picture is refused
// like an unreadable one.
#include "foundation/grey_picture.h"

bool DecodePng(std::string_view, GreyPicture*) { return false; }
