/*
 * Picks the timer's media step: hide while covered, otherwise show or hide by items text,
 * switching only on change.
 */
#include "app/media/media_page_rule.h"

#include "infra/text/text_util.h"

TMediaStep MediaPageStep(bool pageCovered, std::string_view itemsText, TTriggerState last) {
  if (pageCovered) return TMediaStep::msHide;
  if (!TrimControl(itemsText).empty())
    return last != tsFalse ? TMediaStep::msHide : TMediaStep::msNone;
  return last != tsTrue ? TMediaStep::msShow : TMediaStep::msNone;
}
