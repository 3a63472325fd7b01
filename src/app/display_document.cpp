// Display documents: access check, display lines and item lines.
#include <pugixml.hpp>

#include "app/display_controller.h"
#include "infra/app_log.h"
#include "infra/code_page.h"

bool TDisplayController::ProcessDisplayDocument(std::string_view payload) {
  if (!IsValidUtf8(payload)) {
    ShowDisplayText(kDisplayDataError);
    return true;
  }
  return false;
}
