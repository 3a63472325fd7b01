/*
 * Keeps one process-wide translator function, which TavTr reads on each call and falls back from
 * to the source text, and fills %n templates in a single left-to-right pass.
 */
#include "infra/text/translation.h"

#include <atomic>

namespace {

std::atomic<TTranslateFn> gTranslator{nullptr};

}  // namespace

void SetTranslator(TTranslateFn translator) {
  gTranslator.store(translator);
}

std::string TavTr(const char* context, const char* source) {
  if (!source) return {};
  TTranslateFn fn = gTranslator.load();
  return fn ? fn(context, source) : std::string(source);
}

std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char next = text[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '1' && next <= '9' && static_cast<size_t>(next - '1') < args.size()) {
      out += *(args.begin() + (next - '1'));
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}
