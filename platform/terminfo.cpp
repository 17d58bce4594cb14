// Kept apart: the terminal database's header defines many short macros.
#include "platform/terminfo.h"

#include <term.h>

#include <array>
#include <string>

namespace folimatic {

namespace {

struct Capability {
  const char* name;
  SpecialKey key;
};

// The size must match the rows: a spare element would have a null name, from which LookUpTerminal
// builds a std::string. The twelve function keys share one key value, so it does not tell them
// apart.
constexpr std::array<Capability, 22> kCapabilities = {{
    {"kcuu1", SpecialKey::Up},     {"kcud1", SpecialKey::Down},     {"kcub1", SpecialKey::Left},
    {"kcuf1", SpecialKey::Right},  {"khome", SpecialKey::Home},     {"kend", SpecialKey::End},
    {"kich1", SpecialKey::Insert}, {"kdch1", SpecialKey::Delete},   {"kpp", SpecialKey::PageUp},
    {"knp", SpecialKey::PageDown}, {"kf1", SpecialKey::Function},   {"kf2", SpecialKey::Function},
    {"kf3", SpecialKey::Function}, {"kf4", SpecialKey::Function},   {"kf5", SpecialKey::Function},
    {"kf6", SpecialKey::Function}, {"kf7", SpecialKey::Function},   {"kf8", SpecialKey::Function},
    {"kf9", SpecialKey::Function}, {"kf10", SpecialKey::Function},  {"kf11", SpecialKey::Function},
    {"kf12", SpecialKey::Function},
}};

}  // namespace

TerminfoEntry LookUpTerminal(int outputDescriptor) {
  TerminfoEntry entry;
  int status = 0;
  // With a status pointer setupterm returns an error instead of ending the program; the entry then
  // goes back with placesCursor true and no keys.
  if (setupterm(nullptr, outputDescriptor, &status) != 0) return entry;
  std::string cursorAddress = "cup";
  std::string hardcopy = "hc";
  const char* cup = tigetstr(cursorAddress.data());
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
  // capability; tigetflag gives 0 or -1 likewise, hence the <= 0.
  entry.placesCursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1) && tigetflag(hardcopy.data()) <= 0;
  for (const Capability& capability : kCapabilities) {
    std::string name = capability.name;
    const char* value = tigetstr(name.data());
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    entry.keys.push_back(KeySequence{value, capability.key});
  }
  return entry;
}

}  // namespace folimatic
