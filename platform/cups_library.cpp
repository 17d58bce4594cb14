// Loading libcups and taking its calls by name.
#include "platform/cups_library.h"

#include <dlfcn.h>

namespace folimatic {

namespace {

// What the single load attempt left behind. Unless `ok` is set, `calls` may be filled only in part
// and must not be handed out.
struct Loaded {
  CupsLibrary calls{};
  bool ok = false;
  std::string why;
};

// `Call` is deduced from the slot, so the address found takes the type libcups's header declares.
// On failure the slot stays untouched and `why` gets the reason.
template <typename Call>
bool Take(void* library, const char* name, Call& call, std::string& why) {
  // Clears an older loader error, so that the text read after a failed dlsym belongs to this
  // lookup.
  dlerror();
  void* found = dlsym(library, name);
  if (found == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : std::string(name) + " is not in libcups.so.2";
    return false;
  }
  call = reinterpret_cast<Call>(found);
  return true;
}

Loaded Load() {
  Loaded loaded;
  // (never closed: the library stays for the rest of the run)
  void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    loaded.why = error != nullptr ? error : "libcups.so.2 cannot be loaded";
    return loaded;
  }
  CupsLibrary& c = loaded.calls;
  std::string& why = loaded.why;
  // The chain stops at the first name not found, which keeps its reason in `why`; the slots after
  // it stay null.
  loaded.ok = Take(library, "cupsServer", c.server, why) && Take(library, "ippPort", c.port, why) &&
              Take(library, "cupsEncryption", c.encryption, why) && Take(library, "httpConnect2", c.connect, why) &&
              Take(library, "httpSetTimeout", c.setTimeout, why) && Take(library, "httpClose", c.close, why) &&
              Take(library, "httpStatus", c.statusText, why) &&
              Take(library, "cupsLastErrorString", c.lastErrorString, why) &&
              Take(library, "cupsGetNamedDest", c.getNamedDest, why) &&
              Take(library, "cupsGetDefault2", c.getDefault, why) && Take(library, "cupsFreeDests", c.freeDests, why) &&
              Take(library, "cupsGetOption", c.getOption, why) && Take(library, "cupsAddOption", c.addOption, why) &&
              Take(library, "cupsFreeOptions", c.freeOptions, why) && Take(library, "cupsCreateJob", c.createJob, why) &&
              Take(library, "cupsStartDocument", c.startDocument, why) &&
              Take(library, "cupsWriteRequestData", c.writeRequestData, why) &&
              Take(library, "cupsFinishDocument", c.finishDocument, why) &&
              Take(library, "cupsCancelJob2", c.cancelJob, why);
  return loaded;
}

}  // namespace

const CupsLibrary* LoadCups(std::string& why) {
  // Load runs on the first call only, and a failure is kept as well: later calls repeat its reason
  // without trying again.
  static const Loaded loaded = Load();
  // Overwritten on every call, and left empty on success.
  why = loaded.why;
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace folimatic
