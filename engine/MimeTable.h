// The content types the seed server announces, by file extension.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

// Makes the table ready; done once at start-up before the server runs.
// Lookups build it on first use too, so calling it is never required.
void BuildMimeTable();

// The type for a file name's extension, compared without regard to case; the
// first row of an extension wins. "application/octet-stream" when none fits.
std::string_view MimeTypeFor(std::string_view fileName);

}  // namespace mirvanel
