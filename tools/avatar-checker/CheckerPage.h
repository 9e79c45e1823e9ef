#pragma once

namespace avs {

// The checker's one page (HTML, style and script in one text): nothing is fetched from elsewhere.
const char* CheckerPage();

}  // namespace avs
