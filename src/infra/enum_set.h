#pragma once
// A small set over an enumeration with at most 32 members (bit n for the member of value n),
// the form every option set of the program takes.
#include <cstdint>
#include <initializer_list>

template <typename E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  static constexpr TEnumSet FromBits(uint32_t bits) {
    TEnumSet s;
    s.fBits = bits;
    return s;
  }
  constexpr bool Has(E m) const { return (fBits >> static_cast<unsigned>(m)) & 1u; }
  constexpr TEnumSet& Include(E m) {
    fBits |= 1u << static_cast<unsigned>(m);
    return *this;
  }
  constexpr TEnumSet& Exclude(E m) {
    fBits &= ~(1u << static_cast<unsigned>(m));
    return *this;
  }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr void Clear() { fBits = 0; }
  constexpr uint32_t Bits() const { return fBits; }
  constexpr bool operator==(const TEnumSet&) const = default;
  constexpr TEnumSet operator|(TEnumSet o) const { return FromBits(fBits | o.fBits); }

 private:
  uint32_t fBits = 0;
};
