// Display documents: the access-code rule and the line-length limit.
#include "app/display_controller.h"
#include "infra/log/app_log.h"
#include "infra/text/code_page.h"
#include "infra/text/text_util.h"

bool AccessCodeAccepted(std::string_view carried, std::string_view configured,
                        std::string_view serviceCodes) {
  if (AsciiIEquals(carried, configured)) return true;
  // The service codes: a comma-separated setting; blanks around an entry are not part of it.
  size_t start = 0;
  while (start <= serviceCodes.size()) {
    size_t end = serviceCodes.find(',', start);
    if (end == std::string_view::npos) end = serviceCodes.size();
    std::string_view code = TrimControl(serviceCodes.substr(start, end - start));
    if (!code.empty() && AsciiIEquals(carried, code)) return true;
    start = end + 1;
  }
  return false;
}

int ClampDocumentLineLength(int32_t len, const char* what) {
  if (len <= kMaxCharsPerLine) return len;
  AppLog(nullptr, 0,
         std::string("Document ") + what + " line length " + std::to_string(len) + " limited to " +
             std::to_string(kMaxCharsPerLine));
  return kMaxCharsPerLine;
}
