// libcups, loaded the first time a CUPS job opens: a run that never prints
// through CUPS never maps it. The calls keep libcups's own declarations.
#pragma once

#include <cups/cups.h>

#include <string>

namespace folimatic {

struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) setTimeout;
  decltype(&::httpClose) close;
  decltype(&::httpStatus) statusText;
  decltype(&::cupsLastErrorString) lastErrorString;
  decltype(&::cupsGetNamedDest) getNamedDest;
  decltype(&::cupsGetDefault2) getDefault;
  decltype(&::cupsFreeDests) freeDests;
  decltype(&::cupsGetOption) getOption;
  decltype(&::cupsAddOption) addOption;
  decltype(&::cupsFreeOptions) freeOptions;
  decltype(&::cupsCreateJob) createJob;
  decltype(&::cupsStartDocument) startDocument;
  decltype(&::cupsWriteRequestData) writeRequestData;
  decltype(&::cupsFinishDocument) finishDocument;
  decltype(&::cupsCancelJob2) cancelJob;
};

// libcups's calls, loaded once; null when it cannot be loaded, with the
// loader's reason in `why`.
const CupsLibrary* LoadCups(std::string& why);

}  // namespace folimatic
