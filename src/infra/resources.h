#pragma once
// Files compiled into the program (see resources/embed.cmake).
#include <string_view>

extern const std::string_view kRqErrorsResource;     // RQERRORS, Windows-1250 text
extern const std::string_view kRqAppErrorsResource;  // RQAPPERRORS, Windows-1250 text
extern const std::string_view kTitlePageTemplate;  // HTML_TITLEPAGE, UTF-8 (linked into tavro_app)
